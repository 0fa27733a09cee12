#!/usr/bin/env python3
"""Check that every trace kind gives the verdict of the search without a trace, at about its cost, with
a trace that replays.

Each random network has 2-4 processes of 2-4 locations, 1-2 local clocks per process, sometimes a
global clock array, two int[0,3] variables and binary and broadcast channels. Most locations have a
self-loop, which often resets a clock and often has no guard (a cycle that takes no time); there are
invariants, committed and urgent locations, clock differences in guards and queries, clock copies,
stopwatches (`x' == 0` in an invariant), and now and then channel priorities and broadcast receivers
guarded by clocks, on which the robust forms and the deadlock predicate are refused.

The queries are `E<>*`, `A[]*`, `E[]`, `A<>`, leads-to (`-->`), an `E<>` or an `A[]`, `A[] not
deadlock`, and a `sup` or an `inf`. Each is asked under every `extrapolation` (0 to 4) and `order` (0,
1, 2), and under `reduction 3`, `representation 2` and `representation 3`, first with `trace 0`, the
reference, then with `trace 1`, `2` and `3`, one server process per run, each sending getSystemInfo
first, so that progress lines are on. With `--files`, the given models are asked `E[] true`, `A<>
false`, `E<>* false` and `A[]* true` under the same options instead.

A run with a trace fails when its verdict (and for sup/inf its bounds), or its error, is not the
reference's ("disagree"), when it takes more than three times the reference's processor time plus one
second ("slow"; the processor time is the one the last progress block gives, and a run that gets no
reply within that time plus a margin is a "timeout"), when its trace does not replay ("trace": its first
state must be the initial state and each transition must be among those getTransitions lists for the
state before, with the next state as the target), or when a server crashes or a model does not load
("broken"). Over convex hulls a search for a state counts a goal only once its trace replays, so a
maybe of the reference may become a definite verdict with a trace: that is counted apart, and so is,
under `order 2` on a model with stopwatches, a maybe on one side against the definite verdict it leaves
open on the other (each search takes its own random order, and only a search that let time pass while a
clock stood still answers a maybe), and a fastest trace refused on a model with clock differences, as
designed;
so is a reference that gives no reply within the timeout or whose model does not load, whose runs with
a trace are not made.

Every generated model is kept in OUT/models/, every run written as one JSON line to OUT/results.jsonl,
and the model of each failure is kept in OUT/failures/ with a note. A summary goes to standard output
and OUT/summary.txt.

Usage:
  python3 random_trace_kinds.py --server SERVER [--models 30] [--seed 1] [--jobs 3] [--timeout 20]
                                [--out DIR] [--files MODEL...]
(eight queries per model; OUT defaults to kalvex-trace-kinds in the temporary directory)
"""

import argparse
import os
import random
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from xml.sax.saxutils import escape

from comparison_records import (Recorder, draw_networks, feature_lines, kind_lines, location_xml, summary_tail,
                                transition_xml, write_summary)
from server_replies import run_server, trace_replays

# Every extrapolation under every order, then the extreme reduction, bit-state hashing and convex hulls.
OPTION_SETS = [[f"extrapolation {e}", f"order {o}"] for e in range(5) for o in range(3)] + [
    ["reduction 3"], ["representation 2"], ["representation 3"]]
TRACES = (1, 2, 3)
FILE_QUERIES = ["E[] true", "A<> false", "E<>* false", "A[]* true"]
FASTEST_REFUSED = "$Cannot_find_slowest_or_fastest_trace_for_models_with_difference_constraints"
FAILING = ("disagree", "slow", "timeout", "trace", "broken")
CLOCK_OPS = ["<", "<=", "==", ">=", ">"]
# The margin past the allowed processor time before a run with a trace counts as a timeout.
MARGIN = 2.0


class Network:
    def __init__(self, xml, processes, clocks, features):
        self.xml = xml
        self.processes = processes  # [(name, [location names], [local clocks])]
        self.clocks = clocks  # query names of every clock
        self.features = features


class Generator:
    def __init__(self, rng):
        self.rng = rng

    def constraint(self, clocks, features):
        rng = self.rng
        if len(clocks) > 1 and rng.random() < 0.1:
            a, b = rng.sample(clocks, 2)
            features.add("difference")
            return f"{a} - {b} {rng.choice(['<', '<=', '>=', '>'])} {rng.randint(-2, 3)}"
        return f"{rng.choice(clocks)} {rng.choice(CLOCK_OPS)} {rng.randint(0, 4)}"

    def edge(self, name, src, dst, clocks, channels, features, loop):
        rng = self.rng
        guard, assign, sync = [], [], None
        # A self-loop without a guard is a cycle that takes no time.
        for _ in range(rng.choice([0, 0, 1] if loop else [0, 1, 1, 2])):
            guard.append(self.constraint(clocks, features))
        if rng.random() < 0.15:
            guard.append(f"v{rng.randint(0, 1)} {rng.choice(['==', '!=', '<'])} {rng.randint(0, 3)}")
        pick = rng.random()
        if channels["binary"] and pick < 0.2:
            sync = f"{rng.choice(channels['binary'])}{rng.choice('!?')}"
        elif channels["broadcast"] and pick < 0.35:
            sent = rng.random() < 0.5
            sync = f"{rng.choice(channels['broadcast'])}{'!' if sent else '?'}"
            if not sent and channels["guarded"] and rng.random() < 0.5:
                guard.append(f"{rng.choice(clocks)} {rng.choice(['<=', '>='])} {rng.randint(0, 3)}")
                features.add("guarded-receiver")
        for clock in clocks:
            if rng.random() < (0.5 if loop else 0.2):
                assign.append(f"{clock} = 0")
        if rng.random() < 0.1 and len(clocks) > 1:
            target, source = rng.sample(clocks, 2)
            assign.append(f"{target} = {source}")
            features.add("copy")
        if rng.random() < 0.25:
            v = f"v{rng.randint(0, 1)}"
            assign.append(f"{v} = ({v} + 1) % 4" if rng.random() < 0.5 else f"{v} = {rng.randint(0, 3)}")
        return transition_xml(name, src, dst, guard, sync, assign)

    def template(self, name, globals_, channels, features):
        rng = self.rng
        locals_ = [f"x{i}" for i in range(rng.randint(1, 2))]
        clocks = locals_ + globals_
        locations = [f"l{i}" for i in range(rng.randint(2, 4))]
        out = [f"<template><name>{name}</name><declaration>clock {', '.join(locals_)};</declaration>"]
        for i, loc in enumerate(locations):
            inv = []
            if rng.random() < 0.5:
                inv.append(f"{rng.choice(clocks)} <= {rng.randint(1, 5)}")
            if rng.random() < 0.06:
                inv.append(f"{rng.choice(locals_)}' == 0")
                features.add("stopwatch")
            out.append(location_xml(rng, name, loc, inv, features, i == 0))
        out.append(f'<init ref="{name}{locations[0]}"/>')
        arcs = [(rng.choice(locations[:i]), locations[i]) for i in range(1, len(locations))]
        arcs += [(rng.choice(locations), rng.choice(locations)) for _ in range(rng.randint(0, len(locations)))]
        arcs += [(loc, loc) for loc in locations if rng.random() < 0.6]
        for src, dst in arcs:
            out.append(self.edge(name, src, dst, clocks, channels, features, src == dst))
        out.append("</template>")
        return "\n".join(out), locations, [f"{name}.{c}" for c in locals_]

    def network(self):
        rng = self.rng
        features = set()
        globals_ = []
        decl = "int[0,3] v0 = 0;\nint[0,3] v1 = 0;\n"
        if rng.random() < 0.35:
            decl += "clock ca[2];\n"
            globals_ = ["ca[0]", "ca[1]"]
            features.add("clock-array")
        channels = {
            "binary": ["a0"] if rng.random() < 0.5 else [],
            "broadcast": ["b0"] if rng.random() < 0.4 else [],
            "guarded": rng.random() < 0.3,
        }
        decl += "".join(f"chan {c};\n" for c in channels["binary"])
        decl += "".join(f"broadcast chan {c};\n" for c in channels["broadcast"])
        named = channels["binary"] + channels["broadcast"]
        if len(named) == 2 and rng.random() < 0.3:
            decl += f"chan priority {named[0]} < {named[1]};\n"
            features.add("channel-priority")
        templates, processes, clocks = [], [], list(globals_)
        for p in range(rng.choice([2, 2, 3, 3, 4])):
            name = f"P{p}"
            text, locations, locals_ = self.template(name, globals_, channels, features)
            templates.append(text)
            processes.append((name, locations, locals_))
            clocks += locals_
        xml = ('<?xml version="1.0" encoding="utf-8"?>\n<nta>\n'
               f"<declaration>{escape(decl)}</declaration>\n" + "\n".join(templates)
               + f"\n<system>system {', '.join(p[0] for p in processes)};</system>\n</nta>\n")
        return Network(xml, processes, clocks, sorted(features))

    # ------------------------------------------------------------ queries

    def location(self, net):
        name, locations, _ = self.rng.choice(net.processes)
        return f"{name}.{self.rng.choice(locations)}"

    def atom(self, net):
        rng = self.rng
        pick = rng.random()
        if pick < 0.45:
            return self.location(net)
        if pick < 0.55 and len(net.clocks) > 1:
            a, b = rng.sample(net.clocks, 2)
            return f"{a} - {b} {rng.choice(['<', '>'])} {rng.randint(-1, 2)}"
        if pick < 0.85:
            return f"{rng.choice(net.clocks)} {rng.choice(CLOCK_OPS)} {rng.randint(0, 5)}"
        return f"v{rng.randint(0, 1)} == {rng.randint(0, 3)}"

    def condition(self, net):
        return " && ".join(self.atom(net) for _ in range(self.rng.choice([1, 1, 2])))

    def queries(self, net):
        rng = self.rng
        clock = rng.choice(net.clocks)
        return [
            f"E<>* {self.condition(net)}",
            f"A[]* not ({self.condition(net)})",
            f"E[] {self.condition(net)}" if rng.random() < 0.5 else f"E[] not {self.location(net)}",
            f"A<> {self.condition(net)}" if rng.random() < 0.5 else f"A<> not {self.location(net)}",
            f"{self.condition(net)} --> {self.condition(net)}",
            rng.choice([f"E<> {self.condition(net)}", f"A[] not ({self.condition(net)})"]),
            "A[] not deadlock",
            f"{rng.choice(['sup', 'inf'])}{{{self.condition(net)}}}: {clock}",
        ]


class FileModel:
    def __init__(self, path):
        with open(path) as f:
            self.xml = f.read()
        self.features = []


# ---------------------------------------------------------------- comparing


def processor_time(run):
    """The processor time of the server, or the wall time where no progress block gave it."""
    return run["cpu"] if run.get("cpu") is not None else run["seconds"]


# A definite verdict and the maybe that leaves it open.
MAYBE_OF = {"T": "M", "F": "N"}
# The outcomes whose trace, where there is one, is replayed.
HOLDING = ("agree", "sharpened", "order-maybe")


def compare(trace, ref, got, hulls, random_stopwatches):
    """The outcome of a run with a trace against the reference without one."""
    if "model" in (ref["kind"], got["kind"]) or "crash" in (ref["kind"], got["kind"]):
        return "broken"
    if got["kind"] == "timeout":
        return "timeout"
    # Refused for the fastest trace where the reference answers, or is refused for another reason
    # (a clock comparison under the local extrapolations) that the fastest trace's refusal comes before.
    if trace == 3 and got["kind"] == "error" and got["text"] == FASTEST_REFUSED:
        return "refused-fastest"
    # Over convex hulls a search for a state replays the trace of each goal it finds: a maybe without a
    # trace may become a definite verdict with one.
    sharpened = (hulls and ref["kind"] == got["kind"] == "answer" and ref["verdict"] in ("M", "N")
                 and got["verdict"] in ("T", "F"))
    # Under order 2 each search takes its own order, and on a model with stopwatches a search that ends
    # at its goal may or may not have let time pass while a clock stood still on the way: a maybe on one
    # side and the definite verdict it leaves open on the other both hold.
    verdicts = {ref.get("verdict"), got.get("verdict")}
    order_maybe = (random_stopwatches and ref["kind"] == got["kind"] == "answer" and ref["text"] == got["text"]
                   and any(verdicts == {definite, maybe} for definite, maybe in MAYBE_OF.items()))
    if sharpened:
        outcome = "sharpened"
    elif order_maybe:
        outcome = "order-maybe"
    elif ref["kind"] != got["kind"] or ref["text"] != got["text"] or ref.get("verdict") != got.get("verdict"):
        return "disagree"
    else:
        outcome = "agree"
    if processor_time(got) > 3 * processor_time(ref) + 1:
        return "slow"
    return outcome


def check_query(server, xml, query, options, timeout):
    """The reference run, then the runs with each trace kind; [(trace, answer, outcome, replay)]."""
    ref = run_server(server, xml, options + ["trace 0"], query, timeout)
    if ref["kind"] in ("timeout", "model"):
        return ref, []
    allowed = 3 * processor_time(ref) + 1
    runs = []
    for trace in TRACES:
        got = run_server(server, xml, options + [f"trace {trace}"], query, allowed + MARGIN)
        outcome = compare(trace, ref, got, "representation 3" in options,
                          "order 2" in options and "' == 0" in xml)
        replay = None
        if outcome in HOLDING and got.get("trace"):
            replay = trace_replays(server, xml, got["trace"], timeout)
            if replay is not None:
                outcome = "trace"
        runs.append((trace, got, outcome, replay))
    return ref, runs


# ---------------------------------------------------------------- the run


def summarize(records, models, queries, references, out, seconds):
    def count(pred, rs=records):
        return sum(1 for r in rs if pred(r))

    def outcome(name):
        return lambda r: r["outcome"] == name

    lines = [
        f"models: {models}",
        f"queries: {queries}",
        f"references (trace 0): {len(references)}, of which no reply within the timeout:"
        f" {sum(1 for ref in references if ref['kind'] == 'timeout')}, on a model that does not load:"
        f" {sum(1 for ref in references if ref['kind'] == 'model')}",
        f"comparisons: {len(records)}",
        f"  agree: {count(outcome('agree'))} (with a trace that replays: {count(lambda r: r['replayed'])})",
        f"  a maybe over convex hulls made definite by a trace: {count(outcome('sharpened'))}",
        f"  a maybe against the definite verdict it leaves open, under order 2 beside stopwatches:"
        f" {count(outcome('order-maybe'))}",
        f"  definite disagreements: {count(outcome('disagree'))}",
        f"  slower than 3x + 1 s: {count(outcome('slow'))}",
        f"  timeouts: {count(outcome('timeout'))}",
        f"  traces that do not replay: {count(outcome('trace'))}",
        f"  broken (crash or model not loaded): {count(outcome('broken'))}",
        f"  fastest trace refused beside clock differences (as designed): {count(outcome('refused-fastest'))}",
        f"  error replies on both sides: {count(lambda r: r['answer']['kind'] == 'error' and r['outcome'] == 'agree')}",
        f"wall time: {seconds:.1f} s",
        "by query kind (failures / traces replayed / comparisons):",
    ]
    lines += kind_lines(records, FAILING, lambda r: r["replayed"])
    lines.append("by trace (failures / comparisons):")
    for trace in TRACES:
        rs = [r for r in records if r["trace"] == trace]
        lines.append(f"  trace {trace} {count(lambda r: r['outcome'] in FAILING, rs)} / {len(rs)}")
    return write_summary(out, lines + feature_lines(records) + summary_tail(records, FAILING))


def query_kind(query):
    for kind in ("E<>*", "A[]*", "E<>", "A[] not deadlock", "A[]", "E[]", "A<>", "sup", "inf"):
        if query.startswith(kind):
            return kind
    return "-->"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--server", required=True)
    parser.add_argument("--models", type=int, default=30)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("--out", default=os.path.join(tempfile.gettempdir(), "kalvex-trace-kinds"))
    parser.add_argument("--files", nargs="*", help="models to ask the fixed queries instead of random ones")
    args = parser.parse_args()

    rec = Recorder(args.out, FAILING, lambda r: f"  replay:    {r['replay']}\n" if r["replay"] else "")
    started = time.monotonic()
    if args.files:
        nets = [(os.path.splitext(os.path.basename(p))[0], FileModel(p), FILE_QUERIES) for p in args.files]
    else:
        nets = draw_networks(Generator(random.Random(args.seed)), args.models, f"s{args.seed}", args.out)

    references = []
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        pending = [(name, net, q, query, k, pool.submit(check_query, args.server, net.xml, query, options,
                                                        args.timeout))
                   for name, net, queries in nets for q, query in enumerate(queries)
                   for k, options in enumerate(OPTION_SETS)]
        for name, net, q, query, k, future in pending:
            ref, runs = future.result()
            references.append(ref)
            for trace, got, outcome, replay in runs:
                rec.add({"id": f"{name}-q{q}-o{k}-t{trace}", "model": name, "query": query,
                         "kind": query_kind(query), "trace": trace, "options": OPTION_SETS[k] + [f"trace {trace}"],
                         "features": net.features, "size": len(net.xml), "answer": got, "reference": ref,
                         "outcome": outcome, "replay": replay,
                         "replayed": outcome in HOLDING and bool(got.get("trace"))}, net)

    queries = sum(len(n[2]) for n in nets)
    print(summarize(rec.records, len(nets), queries, references, args.out, time.monotonic() - started))


if __name__ == "__main__":
    main()
