#!/usr/bin/env python3
"""Check the extrapolating searches against exact exploration on random networks that copy clocks.

Each random network has 2-3 processes of 3-5 locations, 1-2 local clocks per process, 1-2 global
clocks besides `g` (below), two int[0,3] variables and now and then channels, with invariants, clock
and integer guards, clock resets, integer assignments and some urgent and committed locations. On top of that its edges
copy clocks (`y = x`): local and global clocks, chains (`y = x, z = y`), both directions on different
edges, from clocks that no guard or invariant names, beside a reset of another clock or of the source,
through a function with reference parameters (`cp(y, x)` with `void cp(clock &a, clock &b)`), and
into or out of the elements of a clock array, by a bounded int index or a constant one. A clock is
never set to another plus an integer, which would leave the symbolic engine.

Every run is bounded in time: a global clock `g` is never reset and `g <= H` (H from 10 to 24) is part
of every location's invariant, so the search without extrapolation (`extrapolation 1`) ends and is
exact. It is the reference: each query is also run under the default options (automatic
extrapolation), `extrapolation 2`, `extrapolation 3`, `extrapolation 4`, `order 1`, `trace 1` (some
trace) and `trace 3` (fastest trace), one server process per query and option set with a timeout, and
every verdict and every sup/inf bound must be the reference's. A sup/inf verdict M under `extrapolation
4` with the reference's bound counts as equal, and so does any maybe (M or N) there for a deadlock:
that extrapolation decides no deadlock for sure. An error reply on one side and an answer on the other
is a disagreement, except the refusal of a clock difference in the query under `extrapolation 3` and
`4` and under `trace 3`, which those options make by design and which is counted apart. A fastest trace lost where some trace is given (`trace 3` answers the error
"$Cannot_generate_trace", or no trace, where `trace 1` answers with a trace) is a failure of its own,
a lost trace. Since no clock outgrows `g`, an answer that puts a clock above H (a supremum beyond it,
`< inf`, or the error that a supremum lies beyond what zones hold) is wrong whatever the reference says;
the summary counts such disagreements, and any reference answer of that kind.

The queries mostly name copied clocks: `E<> phi` and `A[] phi` over locations, clock bounds and clock
differences, `sup{phi}: clock` and `inf{phi}: clock`, with and without a condition; the last query of
every network is `A[] not deadlock`, which the horizon makes false wherever no edge is enabled once `g`
reaches H. `--no-copies`
generates the same kind of networks without any copy, on which no disagreement is expected.

Every generated model is kept in OUT/models/. Every run is written as one JSON line to
OUT/results.jsonl with the reference's answer beside it; the model of each disagreement and lost trace is kept in
OUT/failures/ with a note of the query, the options and both answers. A summary goes to standard output
and OUT/summary.txt.

Usage:
  python3 random_clock_copies.py --server SERVER [--models 50] [--seed 1] [--jobs 3] [--timeout 10]
                                 [--out DIR] [--no-copies]
(seven queries per model; OUT defaults to kalvex-clock-copies in the temporary directory)
"""

import argparse
import os
import random
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from xml.sax.saxutils import escape

from comparison_records import Recorder, draw_networks, shown, start_runs, summary_tail, write_summary

REFERENCE = ["extrapolation 1"]
OPTION_SETS = [
    [],
    ["extrapolation 2"],
    ["extrapolation 3"],
    ["extrapolation 4"],
    ["order 1"],
    ["trace 1"],
    ["trace 3"],
]

CLOCK_OPS = ["<", "<=", "==", ">=", ">"]
INT_OPS = ["==", "!=", "<", "<=", ">=", ">"]


# ---------------------------------------------------------------- random networks


class Clock:
    """A clock as a template writes it (`decl`) and as a query names it (`query`)."""

    def __init__(self, decl, query, constrained, assignable):
        self.decl = decl
        self.query = query
        # A clock left out of every guard and invariant has no constant of its own: the case the
        # extrapolations must still get right when it is copied.
        self.constrained = constrained
        self.assignable = assignable


class Network:
    def __init__(self, xml, processes, clocks, copied, features, horizon):
        self.xml = xml
        self.processes = processes  # [(name, [location names])]
        self.clocks = clocks  # query names of every clock
        self.copied = copied  # query names of clocks some edge copies into
        self.features = features  # the kinds of copy the network has
        self.horizon = horizon


class Generator:
    def __init__(self, rng, copies):
        self.rng = rng
        self.copies = copies

    def clock_constraint(self, clock):
        return f"{clock} {self.rng.choice(CLOCK_OPS)} {self.rng.randint(0, 6)}"

    def int_constraint(self):
        return f"v{self.rng.randint(0, 1)} {self.rng.choice(INT_OPS)} {self.rng.randint(0, 3)}"

    def int_assignment(self):
        v = f"v{self.rng.randint(0, 1)}"
        if self.rng.random() < 0.2:
            return f"{v} = ({v} + 1) % 4"
        return f"{v} = {self.rng.randint(0, 3)}"

    def copy_update(self, visible, pairs, features, copied, has_function, has_array):
        """One group of updates that copies clocks; notes what it did."""
        rng = self.rng
        targets = [c for c in visible if c.assignable and not c.decl.startswith("ca[")]
        # Sources without constants of their own are favoured: that is where extrapolation goes wrong.
        free = [c for c in visible if not c.constrained]
        sources = visible + free + free

        def pick_pair():
            t = rng.choice(targets)
            s = rng.choice([c for c in sources if c is not t])
            return t, s

        kinds = ["plain", "chain", "reset-other", "reset-source", "reset-before"]
        if pairs:
            kinds += ["reverse", "reverse"]
        if has_function:
            kinds += ["function", "function"]
        if has_array:
            kinds += ["array-into", "array-into", "array-from", "array-from"]
        kind = rng.choice(kinds)
        features.add(kind)
        if kind == "reverse":
            t, s = rng.choice(pairs)
            t, s = s, t
            if not t.assignable:
                t, s = s, t
            parts = [f"{t.decl} = {s.decl}"]
        elif kind == "chain":
            t, s = pick_pair()
            u = rng.choice([c for c in targets if c is not t and c is not s] or [t])
            parts = [f"{t.decl} = {s.decl}", f"{u.decl} = {t.decl}"]
            copied.add(u.query)
            pairs.append((u, t))
        elif kind in ("reset-other", "reset-before"):
            t, s = pick_pair()
            others = [c for c in targets if c is not t and c is not s]
            r = rng.choice(others) if others else t
            if kind == "reset-other":
                parts = [f"{t.decl} = {s.decl}", f"{r.decl} = 0"]
            else:
                parts = [f"{r.decl} = 0", f"{t.decl} = {s.decl}"]
        elif kind == "reset-source":
            t, s = pick_pair()
            if s.assignable:
                parts = [f"{t.decl} = {s.decl}", f"{s.decl} = 0"]
            else:
                parts = [f"{t.decl} = {s.decl}"]
        elif kind == "function":
            t, s = pick_pair()
            parts = [f"cp({t.decl}, {s.decl})"]
        elif kind == "array-into":
            s = rng.choice(sources)
            if rng.random() < 0.5:
                parts = [f"ca[i0] = {s.decl}"]
                copied.update(["ca[0]", "ca[1]"])
            else:
                k = rng.randint(0, 1)
                parts = [f"ca[{k}] = {s.decl}"]
                copied.add(f"ca[{k}]")
            return parts
        elif kind == "array-from":
            t = rng.choice(targets)
            parts = [f"{t.decl} = ca[{rng.choice(['i0', '0', '1'])}]"]
            copied.add(t.query)
            return parts
        else:
            t, s = pick_pair()
            parts = [f"{t.decl} = {s.decl}"]
        if kind != "reverse":
            pairs.append((t, s))
        copied.add(t.query)
        return parts

    def template(self, name, channels, globals_, horizon, features, copied, has_function, has_array):
        rng = self.rng
        locals_ = [Clock(f"x{i}", f"{name}.x{i}", rng.random() < 0.7, True) for i in range(rng.randint(1, 2))]
        visible = locals_ + globals_
        constrained = [c for c in visible if c.constrained]
        locations = [f"l{i}" for i in range(rng.randint(3, 5))]
        out = [f"<template><name>{name}</name><declaration>clock {', '.join(c.decl for c in locals_)};\n"
               "</declaration>"]
        for i, loc in enumerate(locations):
            out.append(f'<location id="{name}{loc}"><name>{loc}</name>')
            inv = [f"g <= {horizon}"]
            if rng.random() < 0.4:
                inv.append(f"{rng.choice(constrained).decl} {rng.choice(['<=', '<=', '<'])} {rng.randint(1, 6)}")
            rng.shuffle(inv)
            out.append(f'<label kind="invariant">{escape(" && ".join(inv))}</label>')
            kind = rng.random()
            if i > 0 and kind < 0.1:
                out.append("<committed/>")
            elif i > 0 and kind < 0.22:
                out.append("<urgent/>")
            out.append("</location>")
        out.append(f'<init ref="{name}{locations[0]}"/>')
        # Each location but the first gets one arc from an earlier one, so that most are reachable.
        arcs = [(rng.choice(locations[:i]), locations[i]) for i in range(1, len(locations))]
        arcs += [(rng.choice(locations), rng.choice(locations)) for _ in range(rng.randint(1, len(locations) + 2))]
        pairs = []
        for src, dst in arcs:
            guard = [self.clock_constraint(rng.choice(constrained).decl) for _ in range(rng.choice([0, 1, 1, 2]))]
            if rng.random() < 0.25:
                guard.append(self.int_constraint())
            assign = [f"{c.decl} = 0" for c in visible if c.assignable and rng.random() < 0.2]
            if self.copies and rng.random() < 0.5:
                assign += self.copy_update(visible, pairs, features, copied, has_function, has_array)
            if rng.random() < 0.25:
                assign.append(self.int_assignment())
            if has_array and rng.random() < 0.2:
                assign.insert(rng.randint(0, len(assign)), f"i0 = {rng.randint(0, 1)}")
            out.append(f'<transition><source ref="{name}{src}"/><target ref="{name}{dst}"/>')
            if guard:
                out.append(f'<label kind="guard">{escape(" && ".join(guard))}</label>')
            if channels and rng.random() < 0.3:
                out.append(f'<label kind="synchronisation">{rng.choice(channels)}{rng.choice("!?")}</label>')
            if assign:
                out.append(f'<label kind="assignment">{escape(", ".join(assign))}</label>')
            out.append("</transition>")
        out.append("</template>")
        return "\n".join(out), locations, locals_

    def network(self):
        rng = self.rng
        horizon = rng.randint(10, 24)
        has_array = rng.random() < 0.35
        has_function = self.copies and rng.random() < 0.35
        channels = [f"a{i}" for i in range(rng.choice([0, 0, 1, 2]))]
        # g bounds every run and is never assigned: it keeps the exact search finite.
        globals_ = [Clock("g", "g", True, False)]
        globals_ += [Clock(f"h{i}", f"h{i}", rng.random() < 0.6, True) for i in range(rng.randint(1, 2))]
        decl = "clock " + ", ".join(c.decl for c in globals_) + ";\n"
        if has_array:
            decl += "clock ca[2];\nint[0,1] i0 = 0;\n"
            globals_ += [Clock(f"ca[{k}]", f"ca[{k}]", rng.random() < 0.5, True) for k in range(2)]
        decl += "int[0,3] v0 = 0;\nint[0,3] v1 = 0;\n" + "".join(f"chan {c};\n" for c in channels)
        if has_function:
            decl += "void cp(clock &a, clock &b) { a = b; }\n"
        features = set()
        copied = set()
        templates = []
        processes = []
        clocks = [c.query for c in globals_]
        for p in range(rng.randint(2, 3)):
            name = f"P{p}"
            text, locations, locals_ = self.template(name, channels, globals_, horizon, features, copied,
                                                     has_function, has_array)
            templates.append(text)
            processes.append((name, locations))
            clocks += [c.query for c in locals_]
        names = ", ".join(p[0] for p in processes)
        xml = (
            '<?xml version="1.0" encoding="utf-8"?>\n<nta>\n'
            f"<declaration>{escape(decl)}</declaration>\n" + "\n".join(templates)
            + f"\n<system>system {names};</system>\n</nta>\n"
        )
        return Network(xml, processes, clocks, sorted(copied), sorted(features), horizon)

    # ------------------------------------------------------------ queries

    def some_clock(self, net):
        if net.copied and self.rng.random() < 0.75:
            return self.rng.choice(net.copied)
        return self.rng.choice(net.clocks)

    def location(self, net):
        name, locations = self.rng.choice(net.processes)
        return f"{name}.{self.rng.choice(locations)}"

    def clock_atom(self, net):
        rng = self.rng
        if rng.random() < 0.2:
            a = self.some_clock(net)
            b = rng.choice([c for c in net.clocks if c != a])
            return f"{a} - {b} {rng.choice(CLOCK_OPS)} {rng.randint(0, 3)}"
        return f"{self.some_clock(net)} {rng.choice(CLOCK_OPS)} {rng.randint(0, min(net.horizon, 12))}"

    def condition(self, net):
        atoms = []
        for _ in range(self.rng.choice([1, 1, 2])):
            pick = self.rng.random()
            if pick < 0.5:
                atoms.append(self.location(net))
            elif pick < 0.9:
                atoms.append(self.clock_atom(net))
            else:
                atoms.append(self.int_constraint())
        return " && ".join(atoms)

    def reach(self, net):
        return f"E<> {self.location(net)} && {self.clock_atom(net)}"

    def safety(self, net):
        form = self.rng.random()
        if form < 0.35:
            return f"A[] not ({self.location(net)} && {self.clock_atom(net)})"
        if form < 0.7:
            return f"A[] ({self.location(net)} imply {self.clock_atom(net)})"
        return f"A[] {self.clock_atom(net)}"

    def bound(self, net, kind):
        clock = self.some_clock(net)
        if self.rng.random() < 0.3:
            return f"{kind}: {clock}"
        return f"{kind}{{{self.condition(net)}}}: {clock}"

    def queries(self, net):
        out = [self.reach(net), self.reach(net), self.safety(net), self.bound(net, "sup"), self.bound(net, "inf")]
        extra = self.rng.random()
        if extra < 0.25:
            out.append(self.reach(net))
        elif extra < 0.5:
            out.append(self.safety(net))
        elif extra < 0.75:
            out.append(self.bound(net, "sup"))
        else:
            out.append(self.bound(net, "inf"))
        # Drawn from no random value, so that the other queries of a seed stay the same.
        out.append("A[] not deadlock")
        return out


# ---------------------------------------------------------------- the server protocol


DIAGONAL_REFUSAL = "$Local_extrapolation_is_used_with_diagonal_constraints"
FASTEST_DIAGONAL_REFUSAL = "$Cannot_find_slowest_or_fastest_trace_for_models_with_difference_constraints"
FAILING = ("disagree", "broken", "lost trace")


def beyond_horizon(a, horizon):
    """True where an answer puts a clock above the horizon, which no clock passes since none outgrows g."""
    if a["kind"] == "error":
        return a["text"].startswith("A supremum or infimum lies beyond")
    lines = a["text"].split(" | ") if a["kind"] == "answer" else []
    if len(lines) != 3:
        return False
    words = lines[1].split()
    if words[-1] == "inf":
        return True
    try:
        return float(words[-1]) > horizon
    except ValueError:
        return False


def beyond_horizon_remark(record):
    return "  (the answer puts a clock beyond the horizon)\n" if record["answer_beyond_horizon"] else ""


def compare(query, options, ref, got):
    """'agree', 'disagree', 'refused', 'timeout' or 'broken' (a crash or a model that did not load)."""
    if "model" in (ref["kind"], got["kind"]) or "crash" in (ref["kind"], got["kind"]):
        return "broken"
    if "timeout" in (ref["kind"], got["kind"]):
        return "timeout"
    # Local and lower-upper extrapolation take no comparison of two clocks, and say so. The models
    # compare no two clocks, so only a query's difference (written `a - b`) may bring one.
    if (options in (["extrapolation 3"], ["extrapolation 4"]) and " - " in query and got["kind"] == "error"
            and got["text"].startswith(DIAGONAL_REFUSAL)):
        return "refused"
    # Nor does a fastest trace.
    if (options == ["trace 3"] and " - " in query and got["kind"] == "error"
            and got["text"].startswith(FASTEST_DIAGONAL_REFUSAL)):
        return "refused"
    if ref["kind"] != got["kind"]:
        return "disagree"
    if ref["kind"] == "error":
        return "agree"
    if ref["text"] != got["text"]:
        return "disagree"
    if ref["verdict"] == got["verdict"]:
        return "agree"
    # Over lower and upper bounds a bound may be reported as maybe; the bound itself must still hold.
    if (options == ["extrapolation 4"] and query.startswith(("sup", "inf")) and got["verdict"] == "M"
            and ref["verdict"] == "T"):
        return "agree"
    # Nor a deadlock for sure: a maybe there is no disagreement.
    if options == ["extrapolation 4"] and "deadlock" in query and got["verdict"] in ("M", "N"):
        return "agree"
    return "disagree"


def lost_trace(fastest, some):
    """True where the fastest trace is missing although some trace is given: an error that no trace
    could be generated, or an answer without a trace."""
    if some["kind"] != "answer" or not some["traced"]:
        return False
    if fastest["kind"] == "error":
        return fastest["text"].startswith("$Cannot_generate_trace")
    return fastest["kind"] == "answer" and not fastest["traced"]


# ---------------------------------------------------------------- the run


def summarize(records, models, queries, out, seconds):
    def count(pred, rs=records):
        return sum(1 for r in rs if pred(r))

    runs = [r["answer"] for r in records]
    refs = {r["model"] + r["query"]: r["reference"] for r in records}.values()
    everything = runs + list(refs)
    lines = [
        f"models: {models}",
        f"queries: {queries}",
        f"comparisons: {len(records)}",
        f"  agree: {count(lambda r: r['outcome'] == 'agree')}",
        f"  disagreements: {count(lambda r: r['outcome'] == 'disagree')}"
        f" (in {len({r['model'] for r in records if r['outcome'] == 'disagree'})} models,"
        f" {len({r['model'] + r['query'] for r in records if r['outcome'] == 'disagree'})} queries)",
        f"  timeouts: {count(lambda r: r['outcome'] == 'timeout')}"
        f" (reference {sum(1 for a in refs if a['kind'] == 'timeout')},"
        f" others {sum(1 for a in runs if a['kind'] == 'timeout')})",
        f"  refused (a clock difference under extrapolation 3 or 4 or trace 3):"
        f" {count(lambda r: r['outcome'] == 'refused')}",
        f"  broken (crash or model not loaded): {count(lambda r: r['outcome'] == 'broken')}",
        f"  lost traces (trace 3 without the trace that trace 1 gives):"
        f" {count(lambda r: r['outcome'] == 'lost trace')}",
        f"errors: {sum(1 for a in everything if a['kind'] == 'error')} error replies"
        f" ({count(lambda r: r['outcome'] == 'refused')} refusals of a clock difference,"
        f" {count(lambda r: r['answer']['kind'] == 'error' and r['reference']['kind'] == 'error')}"
        f" comparisons where both sides erred),"
        f" crashes {sum(1 for a in everything if a['kind'] == 'crash')},"
        f" models not loaded {sum(1 for a in everything if a['kind'] == 'model')}",
        f"disagreements where the answer puts a clock beyond the horizon g <= H (surely wrong):"
        f" {count(lambda r: r['outcome'] == 'disagree' and r['answer_beyond_horizon'])}",
        f"references beyond the horizon (would make the reference suspect):"
        f" {len({r['model'] + r['query'] for r in records if r['reference_beyond_horizon']})}",
        f"wall time: {seconds:.1f} s",
        "disagreements by options:",
    ]
    for options in OPTION_SETS:
        rs = [r for r in records if r["options"] == options]
        lines.append(f"  {' / '.join(options) or '(default)':17} {count(lambda r: r['outcome'] == 'disagree', rs)}"
                     f" of {len(rs)}")
    lines.append("disagreements by query kind:")
    for kind in ("E<>", "A[] not deadlock", "A[]", "sup", "inf"):
        rs = [r for r in records if r["query"].startswith(kind)
              and (kind == "A[] not deadlock" or r["query"] != "A[] not deadlock")]
        lines.append(f"  {kind:4} {count(lambda r: r['outcome'] == 'disagree', rs)} of {len(rs)}")
    one_error = count(lambda r: r["outcome"] == "disagree" and "error" in (r["answer"]["kind"], r["reference"]["kind"]))
    lines.append(f"disagreements by error on one side: {one_error}")
    return write_summary(out, lines + summary_tail(records, FAILING))

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--server", required=True)
    parser.add_argument("--models", type=int, default=50)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=10)
    parser.add_argument("--out", default=os.path.join(tempfile.gettempdir(), "kalvex-clock-copies"))
    parser.add_argument("--no-copies", action="store_true", help="generate the networks without clock copies")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    gen = Generator(rng, not args.no_copies)
    rec = Recorder(args.out, FAILING, beyond_horizon_remark)
    started = time.monotonic()
    tag = f"s{args.seed}{'n' if args.no_copies else ''}"

    nets = draw_networks(gen, args.models, tag, args.out)

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        pending = start_runs(pool, args.server, nets, [REFERENCE] + OPTION_SETS, args.timeout)
        for name, net, q, query, runs in pending:
            ref = runs[0].result()
            answers = [run.result() for run in runs[1:]]
            some = answers[OPTION_SETS.index(["trace 1"])]
            for o, (options, got) in enumerate(zip(OPTION_SETS, answers)):
                outcome = compare(query, options, ref, got)
                if options == ["trace 3"] and lost_trace(got, some):
                    outcome = "lost trace"
                rec.add({"id": f"{name}-q{q}-o{o}", "model": name, "query": query, "options": options,
                         "features": net.features, "size": len(net.xml), "answer": got, "reference": ref,
                         "horizon": net.horizon, "answer_beyond_horizon": beyond_horizon(got, net.horizon),
                         "reference_beyond_horizon": beyond_horizon(ref, net.horizon),
                         "outcome": outcome}, net)

    print(summarize(rec.records, len(nets), sum(len(n[2]) for n in nets), args.out, time.monotonic() - started))


if __name__ == "__main__":
    main()
