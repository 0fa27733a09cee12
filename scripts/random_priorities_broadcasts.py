#!/usr/bin/env python3
"""Check every extrapolating option against exact exploration on random networks that negate guards.

Each random network has 2-3 processes of 3-5 locations, 1-2 local clocks per process, global clocks
besides `g` (below), often a clock array, two int[0,3] variables and an int[0,1] index, binary channels,
broadcast channels and a channel array. Steps are taken where another edge's guard fails: channel
priorities (`chan priority a0 < b0, c < default;`), process priorities (`system P0 < P1, P2;`) and
broadcast receivers guarded by clocks, which must join wherever their guard holds. Besides those, the
edges have clock and integer guards, resets, clock copies (`x0 = h0`, into and out of the array, by a
constant or a bounded int index), `select` over int[0,1] (an index of the channel array or the clock
array, or a value assigned), and some locations are urgent or committed.

Every run is bounded in time: a global clock `g` is never reset and `g <= H` (H from 6 to 14) is part
of every location's invariant, so the search without extrapolation (`extrapolation 1`) ends and is
exact. It is the reference: each query is also run under `extrapolation 0` (automatic), `2`, `3` and
`4`, and with a trace asked for, some under `0`, the shortest under `3` and the fastest under `4`, one
server process per query and option set, each sending getSystemInfo first, so that progress lines
are on. The queries are `E<>`, `A[]`, `E[]`, `A<>`, leads-to (`-->`), `sup` and `inf`.

A definite verdict (T or F, and for sup/inf a T with its bounds) that differs from a definite reference
is a failure; so is an error reply on one side only, a crash or a model that did not load. A maybe
(M or N) is counted apart, by option and letter, and so is a maybe of sup/inf whose bounds differ from
the reference's. An over-approximation may only make a found witness a maybe: an `E<>` or `E[]`
answered N, or an `A[]`, `A<>` or leads-to answered M, is counted as a failure too.

With `--reference discrete` the networks are closed: clocks are compared by `<=`, `==` and `>=` only,
invariants are upper bounds `<=`, there are no priorities, and a receiver's clock bounds read only `g`,
from one side chosen per network (a receiver stays out where its guards fail, a strict condition:
between bounds from both sides, or on clocks reset at different times, it can hold only off the integer
points). The `E<>` and `A[]` queries then decide by a closed state (an `A[]` query bounds its clock
strictly), and discrete_reference.py answers them by brute force over integer clock values with delays
of one unit. For such networks this is exact: the time points of a run's steps are bound by weak
difference constraints with integer constants, and the strict ones (a receiver left out) all bound a
step's time from time 0 from the same side, so no simple cycle of them holds two, and a run over real
time has one over integer time through the same transitions. Every server verdict (the search without
extrapolation's too) that is definite and differs from it is a failure, "--limit" states at most
(300000 by default; beyond that a query is counted apart).

Every generated model is kept in OUT/models/, every run written as one JSON line to OUT/results.jsonl,
and the model of each failure is kept in OUT/failures/ with a note. A summary goes to standard output
and OUT/summary.txt.

Usage:
  python3 random_priorities_broadcasts.py --server SERVER [--models 50] [--seed 1] [--jobs 3]
                                          [--timeout 10] [--reference discrete] [--limit N] [--out DIR]
(eight queries per model; OUT defaults to kalvex-negated-guards in the temporary directory)
"""

import argparse
import os
import random
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from xml.sax.saxutils import escape

from comparison_records import (Recorder, draw_networks, feature_lines, location_xml, shown, start_runs, summary_tail,
                                transition_xml, write_summary)
from discrete_reference import DiscreteExplorer, Edge, Process, TooLarge

REFERENCE = ["extrapolation 1"]
OPTION_SETS = [["extrapolation 0"], ["extrapolation 2"], ["extrapolation 3"], ["extrapolation 4"],
               ["extrapolation 0", "trace 1"], ["extrapolation 3", "trace 2"], ["extrapolation 4", "trace 3"]]

CLOCK_OPS = ["<", "<=", "==", ">=", ">"]
CLOSED_OPS = ["<=", "==", ">="]
STRICT_OPS = ["<", ">"]
NEGATED = {"<": ">=", ">": "<=", "<=": ">", ">=": "<", "==": "!="}
INT_OPS = ["==", "!=", "<", "<=", ">=", ">"]
# Query kinds whose witness is a found state or run: an over-approximation may only make it a maybe "M".
EXISTENTIAL = ("E<>", "E[]")
UNIVERSAL = ("A[]", "A<>", "-->")
FAILING = ("disagree", "broken")


class Network:
    def __init__(self, xml, processes, clocks, features, horizon, structure):
        self.xml = xml
        self.processes = processes  # [(name, [location names])]
        self.clocks = clocks  # query names of every clock
        self.features = features
        self.horizon = horizon
        self.structure = structure  # (global clocks, broadcast channels, [discrete_reference.Process])
        # Per E<> or A[] query of a closed network: the atoms of the state that decides it, and whether
        # reaching that state makes the query true.
        self.targets = {}


class Generator:
    def __init__(self, rng, closed=False):
        self.rng = rng
        # Closed networks: no strict clock bound and no priority, for the discrete reference.
        self.closed = closed
        self.clock_ops = CLOSED_OPS if closed else CLOCK_OPS

    def clock_constraint(self, clock, upper=False):
        # Upper bounds alone leave a clock without a lower-bound constant: lower and upper bounds then
        # forget how it lies beside the others, which a negated guard reads.
        ops = (["<="] if self.closed else ["<", "<=", "<="]) if upper else self.clock_ops
        return f"{clock} {self.rng.choice(ops)} {self.rng.randint(0, 5 if not upper else 2)}"

    def int_constraint(self):
        return f"v{self.rng.randint(0, 1)} {self.rng.choice(INT_OPS)} {self.rng.randint(0, 3)}"

    def int_assignment(self):
        v = f"v{self.rng.randint(0, 1)}"
        if self.rng.random() < 0.2:
            return f"{v} = ({v} + 1) % 4"
        return f"{v} = {self.rng.randint(0, 3)}"

    def receiver_guard(self, guarded):
        """The clock bound of a broadcast receiver. In a closed network it bounds g, always from the
        same side: a receiver stays out where its guard fails, and between bounds from both sides, or on
        clocks reset at other times, that can be a stretch with no integer point in it."""
        if self.closed:
            return f"g {self.receiver_op} {self.rng.randint(0, self.horizon)}"
        clock = self.rng.choice(list(guarded))
        return self.clock_constraint(clock, guarded[clock])

    def edge(self, name, src, dst, clocks, guarded, channels, features, has_array):
        """One transition: select, guard, synchronisation and updates. Only `guarded` clocks are read by
        guards; the others are there for the queries, the resets and the copies."""
        rng = self.rng
        select = None
        sync = None
        guard = []
        assign = []
        if rng.random() < 0.25:
            select = "s : int[0,1]"
            features.add("select")
        pick = rng.random()
        if channels["binary"] and pick < 0.3:
            sync = f"{rng.choice(channels['binary'])}{rng.choice('!?')}"
        elif channels["broadcast"] and pick < 0.7:
            sent = rng.random() < 0.4
            sync = f"{rng.choice(channels['broadcast'])}{'!' if sent else '?'}"
            if not sent and rng.random() < 0.75:
                # A receiver guarded by a clock: it must join wherever the guard holds.
                guard.append(self.receiver_guard(guarded))
                features.add("guarded-receiver")
        elif channels["array"] and pick < 0.85:
            index = "s" if select else str(rng.randint(0, 1))
            sync = f"c[{index}]{rng.choice('!?')}"
            if select:
                features.add("select-channel")
        receives = receives_broadcast(sync)
        for _ in range(rng.choice([0, 0, 1, 1, 2])):
            if self.closed and receives:
                continue
            if has_array and select and rng.random() < 0.3:
                guard.append(self.clock_constraint("ca[s]", rng.random() < 0.5))
                features.add("select-clock")
            else:
                clock = rng.choice(list(guarded))
                guard.append(self.clock_constraint(clock, guarded[clock]))
        if rng.random() < 0.2:
            guard.append(self.int_constraint())
        assignable = [c for c in clocks if c != "g"]
        for c in assignable:
            if rng.random() < 0.15:
                assign.append(f"{c} = 0")
        if rng.random() < 0.3:
            target = rng.choice(assignable)
            source = rng.choice([c for c in clocks if c != target])
            assign.append(f"{target} = {source}")
            features.add("copy")
        if has_array and rng.random() < 0.2:
            index = "s" if select else rng.choice(["i0", "0", "1"])
            if rng.random() < 0.5:
                assign.append(f"ca[{index}] = {rng.choice([c for c in clocks if not c.startswith('ca')])}")
            else:
                assign.append(f"ca[{index}] = 0")
            features.add("array")
        if select and rng.random() < 0.4:
            assign.append(f"v{rng.randint(0, 1)} = s")
        if rng.random() < 0.2:
            assign.append(self.int_assignment())
        if has_array and rng.random() < 0.15:
            assign.insert(rng.randint(0, len(assign)), f"i0 = {rng.randint(0, 1)}")
        return (transition_xml(name, src, dst, guard, sync, assign, select),
                Edge(src, dst, select is not None, guard, sync, assign))

    def template(self, name, globals_, channels, horizon, features, has_array):
        rng = self.rng
        locals_ = [f"x{i}" for i in range(rng.randint(1, 2))]
        clocks = locals_ + globals_
        # g is read by the invariants; a clock that no guard reads has only the queries' constants.
        # Each clock that guards read is compared either every way or only with upper bounds.
        guarded = {c: rng.random() < 0.5 for c in clocks if c != "g" and rng.random() < 0.6}
        if not guarded:
            guarded = {rng.choice(clocks): True}
        locations = [f"l{i}" for i in range(rng.randint(2, 4))]
        out = [f"<template><name>{name}</name><declaration>clock {', '.join(locals_)};</declaration>"]
        invariants = {}
        kinds = {}
        for i, loc in enumerate(locations):
            inv = [f"g <= {horizon}"]
            if rng.random() < 0.35:
                clock = rng.choice(list(guarded))
                op = "<=" if self.closed else rng.choice(["<=", "<"])
                inv.append(f"{clock} {op} {rng.randint(1, 5)}")
            rng.shuffle(inv)
            text = location_xml(rng, name, loc, inv, features, i == 0)
            out.append(text)
            invariants[loc] = inv
            kinds[loc] = "committed" if "<committed/>" in text else "urgent" if "<urgent/>" in text else None
        out.append(f'<init ref="{name}{locations[0]}"/>')
        # Each location but the first gets one arc from an earlier one, so that most are reachable.
        arcs = [(rng.choice(locations[:i]), locations[i]) for i in range(1, len(locations))]
        arcs += [(rng.choice(locations), rng.choice(locations)) for _ in range(rng.randint(1, len(locations) + 2))]
        edges = []
        for src, dst in arcs:
            text, edge = self.edge(name, src, dst, clocks, guarded, channels, features, has_array)
            out.append(text)
            edges.append(edge)
            if self.closed and receives_broadcast(edge.sync) and rng.random() < 0.5:
                # A second receiving edge on the channel: the receiver stays out only where both fail.
                twin = Edge(src, rng.choice(locations), False, [self.receiver_guard(guarded)], edge.sync,
                            [self.int_assignment()] if rng.random() < 0.5 else [])
                out.append(transition_xml(name, twin.source, twin.target, twin.guard, twin.sync, twin.assign))
                edges.append(twin)
                features.add("two-receiving-edges")
        out.append("</template>")
        process = Process(name, locations, invariants, kinds, locals_, edges)
        return "\n".join(out), process, [f"{name}.{c}" for c in locals_]

    def network(self):
        rng = self.rng
        horizon = rng.randint(6, 14)
        self.horizon = horizon
        if self.closed:
            self.receiver_op = rng.choice(["<=", ">="])
        has_array = rng.random() < 0.5
        features = set()
        globals_ = ["g"] + [f"h{i}" for i in range(rng.randint(0, 2))]
        decl = "clock " + ", ".join(globals_) + ";\n"
        if has_array:
            decl += "clock ca[2];\nint[0,1] i0 = 0;\n"
            globals_ += ["ca[0]", "ca[1]"]
        decl += "int[0,3] v0 = 0;\nint[0,3] v1 = 0;\n"
        channels = {
            "binary": [f"a{i}" for i in range(rng.choice([0, 1, 2]))],
            "broadcast": [f"b{i}" for i in range(rng.choice([1, 1, 2]))],
            "array": rng.random() < 0.4,
        }
        decl += "".join(f"chan {c};\n" for c in channels["binary"])
        decl += "".join(f"broadcast chan {c};\n" for c in channels["broadcast"])
        if channels["array"]:
            decl += "chan c[2];\n"
        named = channels["binary"] + channels["broadcast"] + (["c"] if channels["array"] else [])
        if not self.closed and rng.random() < 0.7:
            # Groups from lowest to highest, `default` standing for every channel not named.
            chosen = rng.sample(named, rng.randint(1, len(named))) + (["default"] if rng.random() < 0.6 else [])
            rng.shuffle(chosen)
            groups = []
            for channel in chosen:
                if groups and rng.random() < 0.3:
                    groups[-1].append(channel)
                else:
                    groups.append([channel])
            if len(groups) > 1:
                decl += "chan priority " + " < ".join(", ".join(g) for g in groups) + ";\n"
                features.add("channel-priority")
        templates = []
        processes = []
        structure = []
        clocks = list(globals_)
        for p in range(rng.choice([2, 2, 3])):
            name = f"P{p}"
            text, process, locals_ = self.template(name, globals_, channels, horizon, features, has_array)
            templates.append(text)
            processes.append((name, process.locations))
            structure.append(process)
            clocks += locals_
        names = [p[0] for p in processes]
        if not self.closed and rng.random() < 0.6:
            rng.shuffle(names)
            cut = rng.randint(1, len(names) - 1)
            system = ", ".join(names[:cut]) + " < " + ", ".join(names[cut:])
            features.add("process-priority")
        else:
            system = ", ".join(names)
        xml = (
            '<?xml version="1.0" encoding="utf-8"?>\n<nta>\n'
            f"<declaration>{escape(decl)}</declaration>\n" + "\n".join(templates)
            + f"\n<system>system {escape(system)};</system>\n</nta>\n"
        )
        return Network(xml, processes, clocks, sorted(features), horizon,
                       (globals_, channels["broadcast"], structure))

    # ------------------------------------------------------------ queries

    def location(self, net):
        name, locations = self.rng.choice(net.processes)
        return f"{name}.{self.rng.choice(locations)}"

    def clock_atom(self, net, ops=None):
        # Small constants most often: at time 0 a priority or a receiver decides what may happen.
        # g, the time, is compared only with the horizon in the model (and by the receivers of a closed
        # one): it lies beside every other clock.
        bound = self.rng.choice([0, 0, 1, 2, self.rng.randint(0, min(net.horizon, 8))])
        clock = "g" if self.rng.random() < 0.3 else self.rng.choice(net.clocks)
        return f"{clock} {self.rng.choice(ops or self.clock_ops)} {bound}"

    def atom(self, net):
        pick = self.rng.random()
        if pick < 0.5:
            return self.location(net)
        if pick < 0.85:
            return self.clock_atom(net)
        return self.int_constraint()

    def condition_atoms(self, net):
        return [self.atom(net) for _ in range(self.rng.choice([1, 1, 2]))]

    def condition(self, net):
        return " && ".join(self.condition_atoms(net))

    def reach(self, net, query, atoms):
        if self.closed:
            net.targets[query] = (atoms, True)
        return query

    def avoid(self, net, query, atoms):
        if self.closed:
            net.targets[query] = (atoms, False)
        return query

    def queries(self, net):
        """In a closed network, the state that decides an `E<>` or `A[]` query is closed too: an `A[]`
        query bounds a clock strictly, so that its counterexample bounds it weakly."""
        rng = self.rng
        if self.closed:
            # Two processes' locations: a receiver left out shows beside where the sender went.
            locations = [f"{name}.{rng.choice(ls)}" for name, ls in rng.sample(net.processes, 2)]
        else:
            locations = [self.location(net)]
        atoms = locations + [self.clock_atom(net)]
        out = [self.reach(net, f"E<> {' && '.join(atoms)}", atoms)]
        # Both forms are drawn before one is chosen, so that a seed draws the networks it drew before.
        implied = self.location(net), self.clock_atom(net, STRICT_OPS if self.closed else None)
        excluded = self.location(net), self.clock_atom(net)
        if rng.choice([True, False]):
            out.append(self.avoid(net, f"A[] ({implied[0]} imply {implied[1]})", [implied[0], negated(implied[1])]))
        else:
            out.append(self.avoid(net, f"A[] not ({excluded[0]} && {excluded[1]})", list(excluded)))
        out += [
            f"E[] {self.condition(net)}" if rng.random() < 0.5 else f"E[] not {self.location(net)}",
            f"A<> {self.condition(net)}" if rng.random() < 0.5 else f"A<> not {self.location(net)}",
            f"{self.condition(net)} --> {self.condition(net)}",
        ]
        for kind in ("sup", "inf"):
            clock = rng.choice(net.clocks)
            out.append(f"{kind}: {clock}" if rng.random() < 0.3 else f"{kind}{{{self.condition(net)}}}: {clock}")
        atoms = self.condition_atoms(net)
        atom = self.clock_atom(net, STRICT_OPS if self.closed else None)
        if rng.choice([True, False]):
            out.append(self.reach(net, f"E<> {' && '.join(atoms)}", atoms))
        else:
            out.append(self.avoid(net, f"A[] {atom}", [negated(atom)]))
        return out


def receives_broadcast(sync):
    return sync is not None and sync.startswith("b") and sync.endswith("?")


def negated(atom):
    clock, op, bound = atom.split()
    return f"{clock} {NEGATED[op]} {bound}"


# ---------------------------------------------------------------- comparing


def kind_of(query):
    if query.startswith(("sup", "inf")):
        return query[:3]
    if "-->" in query:
        return "-->"
    return query[:3]


def compare(query, ref, got):
    """'agree', 'maybe', 'maybe-bound' (a maybe sup/inf with other bounds), 'disagree', 'timeout',
    'reference-maybe' or 'broken' (a crash or a model that did not load)."""
    if "model" in (ref["kind"], got["kind"]) or "crash" in (ref["kind"], got["kind"]):
        return "broken"
    if "timeout" in (ref["kind"], got["kind"]):
        return "timeout"
    if ref["kind"] != got["kind"]:
        return "disagree"
    if ref["kind"] == "error":
        return "agree" if ref["text"] == got["text"] else "disagree"
    if ref["verdict"] not in ("T", "F"):
        return "reference-maybe"
    kind = kind_of(query)
    if got["verdict"] in ("M", "N"):
        # Only a witness found in an over-approximation is uncertain.
        expected = "N" if kind in UNIVERSAL else "M"
        if got["verdict"] != expected:
            return "disagree"
        if kind in ("sup", "inf") and got["text"] != ref["text"]:
            return "maybe-bound"
        return "maybe"
    if got["verdict"] != ref["verdict"] or got["text"] != ref["text"]:
        return "disagree"
    return "agree"


def discrete_answers(net, limit):
    """The discrete reference's answer to each E<> or A[] query of a closed network, as run_server
    gives answers (kind "too-large" where its states exceed the limit)."""
    global_clocks, broadcast, processes = net.structure
    explorer = DiscreteExplorer(processes, global_clocks, broadcast, limit)
    started = time.monotonic()
    try:
        states = explorer.reachable()
    except TooLarge as e:
        return {query: {"kind": "too-large", "text": str(e)} for query in net.targets}
    seconds = time.monotonic() - started
    answers = {}
    for query, (atoms, reaching_holds) in net.targets.items():
        holds = explorer.reached(states, atoms) == reaching_holds
        answers[query] = {"kind": "answer", "verdict": "T" if holds else "F",
                          "text": f"discrete exploration of {len(states)} states", "seconds": seconds}
    return answers


def compare_discrete(ref, got):
    """'agree', 'disagree' (definite verdicts that differ), 'maybe', 'no-answer' (the server's failures
    are counted against the server's own reference) or 'reference-too-large'."""
    if ref["kind"] != "answer":
        return "reference-too-large"
    if got["kind"] != "answer":
        return "no-answer"
    if got["verdict"] not in ("T", "F"):
        return "maybe"
    return "agree" if got["verdict"] == ref["verdict"] else "disagree"


def discrete_lines(records):
    rs = [r for r in records if r.get("against") == "discrete"]
    if not rs:
        return []
    queries = {r["model"] + r["query"]: r["reference"] for r in rs}.values()
    count = lambda outcome: sum(1 for r in rs if r["outcome"] == outcome)
    return [
        f"discrete reference: {len(queries)} E<> and A[] queries"
        f" ({sum(1 for a in queries if a['kind'] != 'answer')} with too many states),"
        f" {len(rs)} comparisons (every option set, extrapolation 1 too)",
        f"  agree: {count('agree')}, definite disagreements: {count('disagree')}"
        f" (in {len({r['model'] for r in rs if r['outcome'] == 'disagree'})} models),"
        f" maybes: {count('maybe')}, server without answer: {count('no-answer')}",
    ]


# ---------------------------------------------------------------- the run


def summarize(all_records, models, queries, out, seconds):
    records = [r for r in all_records if "against" not in r]

    def count(pred, rs=records):
        return sum(1 for r in rs if pred(r))

    refs = {r["model"] + r["query"]: r["reference"] for r in records}.values()
    lines = [
        f"models: {models}",
        f"queries: {queries}",
        f"comparisons: {len(records)}",
        f"  agree (definite and equal): {count(lambda r: r['outcome'] == 'agree')}",
        f"  definite disagreements: {count(lambda r: r['outcome'] == 'disagree')}"
        f" (in {len({r['model'] for r in records if r['outcome'] == 'disagree'})} models)",
        f"  maybes: {count(lambda r: r['outcome'] in ('maybe', 'maybe-bound'))}"
        f" (sup/inf maybes whose bounds differ: {count(lambda r: r['outcome'] == 'maybe-bound')})",
        f"  timeouts: {count(lambda r: r['outcome'] == 'timeout')}"
        f" (reference {sum(1 for a in refs if a['kind'] == 'timeout')})",
        f"  references that are maybes: {count(lambda r: r['outcome'] == 'reference-maybe')}",
        f"  broken (crash or model not loaded): {count(lambda r: r['outcome'] == 'broken')}",
        f"  error replies on both sides: {count(lambda r: r['answer']['kind'] == 'error' and r['outcome'] == 'agree')}",
        f"wall time: {seconds:.1f} s",
        "by options (definite disagreements / maybes M, N / comparisons):",
    ]
    for options in OPTION_SETS:
        rs = [r for r in records if r["options"] == options]
        verdict = lambda r, v: r["answer"].get("verdict") == v and r["outcome"] in ("maybe", "maybe-bound")
        lines.append(f"  {' / '.join(options):17} {count(lambda r: r['outcome'] == 'disagree', rs)}"
                     f" / {count(lambda r: verdict(r, 'M'), rs)}, {count(lambda r: verdict(r, 'N'), rs)}"
                     f" / {len(rs)}")
    lines.append("by query kind (definite disagreements / maybes / comparisons):")
    for kind in ("E<>", "A[]", "E[]", "A<>", "-->", "sup", "inf"):
        rs = [r for r in records if kind_of(r["query"]) == kind]
        lines.append(f"  {kind:4} {count(lambda r: r['outcome'] == 'disagree', rs)}"
                     f" / {count(lambda r: r['outcome'] in ('maybe', 'maybe-bound'), rs)} / {len(rs)}")
    return write_summary(out, lines + discrete_lines(all_records) + feature_lines(records)
                         + summary_tail(all_records, FAILING))

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--server", required=True)
    parser.add_argument("--models", type=int, default=50)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=10)
    parser.add_argument("--reference", choices=["discrete"])
    parser.add_argument("--limit", type=int, default=300000)
    parser.add_argument("--out", default=os.path.join(tempfile.gettempdir(), "kalvex-negated-guards"))
    args = parser.parse_args()

    rng = random.Random(args.seed)
    gen = Generator(rng, closed=args.reference == "discrete")
    rec = Recorder(args.out, FAILING)
    started = time.monotonic()

    nets = draw_networks(gen, args.models, f"s{args.seed}", args.out)

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        pending = start_runs(pool, args.server, nets, [REFERENCE] + OPTION_SETS, args.timeout)
        discrete = {}  # the discrete answers of the model whose queries are being compared
        for name, net, q, query, runs in pending:
            ref = runs[0].result()
            for o, (options, run) in enumerate(zip(OPTION_SETS, runs[1:])):
                got = run.result()
                rec.add({"id": f"{name}-q{q}-o{o}", "model": name, "query": query, "options": options,
                         "features": net.features, "size": len(net.xml), "answer": got, "reference": ref,
                         "outcome": compare(query, ref, got)}, net)
            if query not in net.targets:
                continue
            if name not in discrete:
                discrete = {name: discrete_answers(net, args.limit)}
            answer = discrete[name][query]
            for o, (options, run) in enumerate(zip([REFERENCE] + OPTION_SETS, runs)):
                rec.add({"id": f"{name}-q{q}-d{o}", "model": name, "query": query, "options": options,
                         "against": "discrete", "features": net.features, "size": len(net.xml),
                         "answer": run.result(), "reference": answer,
                         "outcome": compare_discrete(answer, run.result())}, net)

    print(summarize(rec.records, len(nets), sum(len(n[2]) for n in nets), args.out, time.monotonic() - started))


if __name__ == "__main__":
    main()
