#!/usr/bin/env python3
"""Compare two kalvex-server binaries on Pr(φ) formula queries over small random networks.

Each random network has two processes P and Q of 2-4 locations over one clock each and two global
int[0,4] variables. A location either waits at an exponential rate (1 to 3) or between two bounds
(guard x >= a, invariant x <= b, a < b, with fractional bounds now and then), so every delay of a
run is drawn from a continuous distribution and lands on a window bound with probability 0. Edges
move to a random location, change the variables and reset the clock.

Each network gets a few random formulas of depth up to 3 over location and variable atoms: until and
release with windows (whole bounds, first read at the fractional instants of the runs), eventually,
always, next, and, or. Each query runs once on each binary at the default options (738 runs,
ε = 0.05), one server process per query and binary. The two processes are started together: the
server seeds its random draws from the clock's second, so both usually draw the same runs and give
the same estimate. A case whose answers differ is run once more, since the two may have been
started in different seconds; there the estimates differ by sampling noise alone (the difference of
two estimates over 738 runs each has a standard deviation of at most 0.026).

A summary goes to standard output: how many answers are equal, how many differ and by how much, and
every query whose answers differ by more than `--noise` (0.1 by default, about four standard
deviations) with its model.

Usage:
  python3 random_formulas.py --old OLD_SERVER --new NEW_SERVER [--models 40] [--formulas 7]
                             [--seed 1] [--jobs 2] [--timeout 60] [--noise 0.1]
"""

import argparse
import random
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# Window bounds are whole numbers; the instants where windows are first read are the run's times.
LOWER_BOUNDS = [0, 0, 1, 1, 2]
WIDTHS = [0, 1, 1, 2, 3]


def location(rng, process, index):
    name = f"L{index}"
    if rng.random() < 0.5:
        labels = f'<label kind="exponentialrate">{rng.randint(1, 3)}</label>'
        return f'<location id="{process}{index}"><name>{name}</name>{labels}</location>', None
    lower = rng.choice(["0", "0.5", "1", "1", "2"])
    upper = str(float(lower) + rng.choice([0.5, 1, 1.5, 2]))
    invariant = f'<label kind="invariant">x &lt;= {upper}</label>'
    return f'<location id="{process}{index}"><name>{name}</name>{invariant}</location>', lower


def assignment(rng):
    parts = []
    for variable in ("v", "w"):
        if rng.random() < 0.5:
            choices = [f"{variable} = ({variable} + 1) % 5", f"{variable} = {rng.randint(0, 4)}"]
            parts.append(rng.choice(choices))
    # Every location is entered with x at 0, so a bounded wait is never entered past its invariant.
    parts.append("x = 0")
    return ", ".join(parts)


def template(rng, process, count):
    locations = [location(rng, process, index) for index in range(count)]
    text = f"<template><name>{process}</name><declaration>clock x;</declaration>"
    text += "".join(xml for xml, _ in locations)
    text += f'<init ref="{process}0"/>'
    for index, (_, lower) in enumerate(locations):
        for _ in range(rng.randint(1, 2)):
            target = rng.randrange(count)
            labels = ""
            if lower is not None:
                labels += f'<label kind="guard">x &gt;= {lower}</label>'
            labels += f'<label kind="assignment">{assignment(rng)}</label>'
            text += (f'<transition><source ref="{process}{index}"/><target ref="{process}{target}"/>'
                     f"{labels}</transition>")
    return text + "</template>"


def network(rng):
    counts = {"P": rng.randint(2, 4), "Q": rng.randint(2, 4)}
    xml = "<nta><declaration>int[0,4] v; int[0,4] w;</declaration>"
    xml += "".join(template(rng, process, count) for process, count in counts.items())
    xml += "<system>system P, Q;</system></nta>"
    return xml, counts


def atom(rng, counts):
    choice = rng.random()
    if choice < 0.4:
        process = rng.choice(list(counts))
        return f"{process}.L{rng.randrange(counts[process])}"
    variable = rng.choice(["v", "w"])
    return f"({variable} {rng.choice(['==', '>=', '<', '!='])} {rng.randint(0, 4)})"


def window(rng):
    lower = rng.choice(LOWER_BOUNDS)
    return f"[{lower};{lower + rng.choice(WIDTHS)}]"


def formula(rng, counts, depth):
    if depth == 0 or rng.random() < 0.2:
        return atom(rng, counts)
    left = formula(rng, counts, depth - 1)
    kind = rng.choice(["U", "R", "<>", "[]", "and", "or", "X"])
    if kind in ("U", "R"):
        return f"({left} {kind}{window(rng)} {formula(rng, counts, depth - 1)})"
    if kind in ("<>", "[]"):
        return f"({kind}{window(rng)} {left})"
    if kind == "X":
        return f"(X {left})"
    operator = "/\\" if kind == "and" else "\\/"
    return f"({left} {operator} {formula(rng, counts, depth - 1)})"


def start(server):
    return subprocess.Popen([server], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)


def answer(process, request, timeout):
    try:
        out, _ = process.communicate(request, timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        return "timeout"
    match = re.search(r"R \[([0-9.e+-]+),([0-9.e+-]+)\]", out)
    if match is None:
        lines = [line for line in out.splitlines() if line.startswith(("F", "M ", "E "))]
        return "no estimate: " + " | ".join(lines[:3])
    lower, upper = (float(group.replace("..", ".")) for group in match.groups())
    return (lower, upper)


def estimate(interval):
    # The interval is the estimate ± ε cut to [0, 1]; ε is 0.05 at the defaults.
    lower, upper = interval
    if lower == 0:
        return upper - 0.05
    return lower + 0.05


def run_case(case, old, new, timeout):
    xml, query = case
    request = f"newXMLSystem3\n{xml}\n.\nmodelCheck\n{query}\n.\n"
    # Both started before either is fed, so both read the clock in the same second as a rule.
    processes = [start(old), start(new)]
    return [answer(process, request, timeout) for process in processes]


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--old", required=True)
    parser.add_argument("--new", required=True)
    parser.add_argument("--models", type=int, default=40)
    parser.add_argument("--formulas", type=int, default=7)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--noise", type=float, default=0.1)
    options = parser.parse_args()

    rng = random.Random(options.seed)
    cases = []
    for _ in range(options.models):
        xml, counts = network(rng)
        for _ in range(options.formulas):
            cases.append((xml, "Pr " + formula(rng, counts, rng.randint(1, 3))))

    with ThreadPoolExecutor(max_workers=options.jobs) as pool:
        results = list(pool.map(lambda case: run_case(case, options.old, options.new, options.timeout),
                                cases))
    # A pair started across a second boundary drew different runs: a case whose answers differ is run
    # once more, and kept as it was only when they differ again.
    reseeded = 0
    for index, (case, (before, after)) in enumerate(zip(cases, results)):
        if before != after:
            again = run_case(case, options.old, options.new, options.timeout)
            if again[0] == again[1]:
                reseeded += 1
                results[index] = again

    equal = differing = failed = 0
    kinds = {"between 0 and 1": 0, "0 or 1": 0, "no estimate": 0}
    differences = []
    beyond = []
    for case, (before, after) in zip(cases, results):
        if not isinstance(before, tuple) or not isinstance(after, tuple):
            if before != after:
                failed += 1
                beyond.append((case, before, after))
            else:
                equal += 1
                kinds["no estimate"] += 1
            continue
        if before == after:
            equal += 1
            kinds["0 or 1" if estimate(before) in (0, 1) else "between 0 and 1"] += 1
            continue
        differing += 1
        difference = abs(estimate(before) - estimate(after))
        differences.append(difference)
        if difference > options.noise:
            beyond.append((case, before, after))

    print(f"{len(cases)} queries on {options.models} networks: {equal} equal answers, {differing} estimates "
          f"that differ, {failed} answers of another kind that differ")
    print(f"{reseeded} of the equal answers differed on a first run and were equal on a second")
    print("equal answers: " + ", ".join(f"{count} {kind}" for kind, count in kinds.items()))
    if differences:
        mean = sum(differences) / len(differences)
        print(f"differing estimates: mean |difference| {mean:.4f}, largest {max(differences):.4f}")
    for (xml, query), before, after in beyond:
        print(f"beyond noise: {query}\n  old {before}\n  new {after}\n  {xml}")
    return 1 if beyond else 0


if __name__ == "__main__":
    sys.exit(main())
