#!/usr/bin/env python3
"""Compare two kalvex-server binaries on sup/inf queries over small random networks.

Each random network has 2-3 processes of 3-5 locations, 1-2 local clocks per process, two global
int[0,3] variables and up to two channels, with invariants, clock and integer guards, clock resets,
integer assignments and some urgent and committed locations. Each network gets a handful of
`sup`/`inf` queries (on a clock, with or without a condition, and now and then on an integer), and
each query runs under every option set in OPTION_SETS (search orders, extrapolations, some trace and
fastest trace) on both binaries, one server process per query with a timeout. A new answer that is
the error "$Cannot_generate_trace" is a failure, a lost trace.

A share of the models may also be given one or more of these (each off unless its flag is given):
  --copies       clock copies `y = x`: into and from local clocks, a global clock `g` and, with arrays,
                 array elements; chains (`y = x, z = y`), self-assignments `x = x` mostly on loops,
                 copies beside a reset on the same edge, copies both ways (`y = x, x = y`), swaps
                 through a third clock (`z = x, x = y, y = z`), and copies from a clock `w` that no
                 guard or invariant names. Never `x = y + c`, which zones do not hold.
  --stopwatches  clock rates conjoined into location invariants (`x <= 5 && y' == 0`, sometimes
                 `y' == 1`), on local, global and array clocks. A query over such a model may answer M
                 (maybe); its bound is checked all the same.
  --arrays       a global `clock xs[2]` with an index `int[0,1] i`: guards and resets on `xs[i]`,
                 `xs[0]`, `xs[1]`, assignments to `i`, and the queries `sup: xs[i]` and `sup{phi}: xs[k]`.
  --dynamic      a dynamic template `D` declared and spawned behind a guard nothing makes true.
--extended gives each of them its default share; a flag given beside it sets that share alone. Queries
on clocks favour the clocks these features touch. With every share 0 the models and queries for a seed
are those the generator has always made.

Where the two answers differ, where the old binary failed, and on a sample of equal answers, the
answers are checked with reachability queries on the new binary under the default options:
  sup{phi}: e   e <= b : E<> phi && e > b  is F,  E<> phi && e >= b     is T
                e < b  : E<> phi && e >= b is F,  E<> phi && e > b - 1  is T  (whole-unit models)
                e < inf: E<> phi && e > 100000 is T
  inf{phi}: e   e >= b : E<> phi && e < b  is F,  E<> phi && e <= b     is T
                e > b  : E<> phi && e <= b is F,  E<> phi && e < b + 1  is T
  either        ???    : E<> phi           is F
An integer's bound is written even where no state meets the condition, so there E<> phi F suffices.
A check the new binary answers M (over stopped clocks the search may) neither confirms nor refutes:
such an answer is counted as checked M, apart from the checks that did not end.

Every generated model is kept in OUT/models/. Every query, answer and check is written as one JSON
line to OUT/results.jsonl; the model of each
case where the new binary is wrong, errs or times out is kept in OUT/failures/ with a note of the
query and options. A summary goes to standard output.

Usage:
  python3 random_sup_inf.py --old OLD_SERVER --new NEW_SERVER [--models 100] [--seed 1] [--jobs 3]
                            [--timeout 20] [--sample 0.25] [--time-limit SECONDS] [--out DIR]
                            [--extended] [--copies SHARE] [--stopwatches SHARE] [--arrays SHARE]
                            [--dynamic SHARE]
The summary ends with a line per feature (and one for models with none) of cases, changed answers,
timeouts on each side, M answers and checks.
"""

import argparse
import json
import os
import random
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from xml.sax.saxutils import escape

from server_replies import parse_bound, run_server

OPTION_SETS = [
    [],
    ["extrapolation 2"],
    ["extrapolation 3"],
    ["extrapolation 4"],
    ["order 1"],
    ["trace 1"],
    # A fastest trace: a supremum or infimum takes the shortest one instead, and carries none.
    ["trace 3"],
]
# The option sets whose sample values come from the models' generator; those after them draw from a
# generator of their own, so that a seed's models and queries stay those it always gave.
DRAWN_OPTION_SETS = 6

CLOCK_OPS = ["<", "<=", "==", ">=", ">"]
INT_OPS = ["==", "!=", "<", "<=", ">=", ">"]
BIG = 100000


# ---------------------------------------------------------------- random networks

FEATURES = ["copies", "stopwatches", "arrays", "dynamic"]
# The shares --extended sets: copies are cheap to search, the rest mostly add work to every query.
EXTENDED_SHARES = {"copies": 0.5, "stopwatches": 0.3, "arrays": 0.3, "dynamic": 0.15}


class Clock:
    """A clock as a template writes it (`decl`) and as a query names it (`query`)."""

    def __init__(self, decl, query, constrained=True, assignable=True):
        self.decl = decl
        self.query = query
        # False for a clock no guard or invariant names: it has no constant of its own, so only
        # what it is copied into bounds it.
        self.constrained = constrained
        self.assignable = assignable


class Network:
    """A generated model: its XML text and what the queries may name."""

    def __init__(self, xml, processes, features=(), extra_clocks=(), touched=(), integers=("v0", "v1")):
        self.xml = xml
        # [(process name, [location names], [clock names])]
        self.processes = processes
        self.features = sorted(features)
        # Global clocks and array elements, as queries name them.
        self.extra_clocks = list(extra_clocks)
        # Clocks the features act on (copied into or from, stopped, indexed): queries favour them.
        self.touched = sorted(set(touched))
        self.integers = list(integers)


def clock_constraint(rng, clock):
    return f"{clock} {rng.choice(CLOCK_OPS)} {rng.randint(0, 6)}"


def int_constraint(rng):
    return f"v{rng.randint(0, 1)} {rng.choice(INT_OPS)} {rng.randint(0, 3)}"


def int_assignment(rng):
    v = f"v{rng.randint(0, 1)}"
    if rng.random() < 0.2:
        return f"{v} = ({v} + 1) % 4"
    return f"{v} = {rng.randint(0, 3)}"


def pick_features(rng, shares):
    """The features one model gets; draws nothing when every share is 0, so plain runs keep their models."""
    return {f for f in FEATURES if shares.get(f, 0) > 0 and rng.random() < shares[f]}


def copy_updates(rng, clocks, loop, touched):
    """A group of clock copies for one edge. A copy is always `y = x`: adding a constant to a copied
    clock would take the model out of what zones hold."""
    targets = [c for c in clocks if c.assignable]
    # Clocks without constants of their own are the sources most likely to be bounded wrongly.
    free = [c for c in clocks if not c.constrained]
    sources = clocks + free + free
    kinds = ["plain", "plain", "chain", "reset-other", "reset-before", "reset-source", "both-ways", "swap"]
    if loop:
        kinds += ["self", "self", "self-reset", "swap"]
    kind = rng.choice(kinds)
    t = rng.choice(targets)
    others = [c for c in sources if c is not t] or [t]
    s = rng.choice(others)
    if kind == "self":
        parts = [f"{t.decl} = {t.decl}"]
        s = t
    elif kind == "self-reset":
        r = rng.choice([c for c in targets if c is not t] or [t])
        parts = [f"{r.decl} = 0", f"{t.decl} = {t.decl}"]
        if rng.random() < 0.5:
            parts.reverse()
        s = t
    elif kind == "chain":
        u = rng.choice([c for c in targets if c is not t and c is not s] or [t])
        parts = [f"{t.decl} = {s.decl}", f"{u.decl} = {t.decl}"]
        touched.add(u.query)
    elif kind in ("reset-other", "reset-before"):
        r = rng.choice([c for c in targets if c is not t and c is not s] or [t])
        parts = [f"{t.decl} = {s.decl}", f"{r.decl} = 0"]
        if kind == "reset-before":
            parts.reverse()
    elif kind == "both-ways" and s.assignable:
        # t takes s's value and s keeps its own.
        parts = [f"{t.decl} = {s.decl}", f"{s.decl} = {t.decl}"]
    elif kind == "swap" and s.assignable and len(targets) >= 3:
        # t and s exchange their values through a third clock.
        u = rng.choice([c for c in targets if c is not t and c is not s])
        parts = [f"{u.decl} = {t.decl}", f"{t.decl} = {s.decl}", f"{s.decl} = {u.decl}"]
        touched.add(u.query)
    elif kind == "reset-source" and s.assignable:
        parts = [f"{t.decl} = {s.decl}", f"{s.decl} = 0"]
    else:
        parts = [f"{t.decl} = {s.decl}"]
    touched.update([t.query, s.query])
    return parts


def generate_template(rng, name, channels, features=frozenset(), shared=(), touched=None):
    """A template with its locations and local clocks; `shared` are the global clocks and array
    elements its edges may use when a feature is on."""
    clocks = [f"x{i}" for i in range(rng.randint(1, 2))]
    locals_ = [Clock(c, f"{name}.{c}") for c in clocks]
    if "copies" in features and rng.random() < 0.6:
        # Named by no guard or invariant: only copies and resets touch it.
        locals_.append(Clock("w", f"{name}.w", constrained=False))
    touched = set() if touched is None else touched
    visible = locals_ + list(shared)
    # Guards and invariants name the constrained clocks; without features these are the local ones.
    guarded = [c.decl for c in visible if c.constrained]
    assignable = [c for c in visible if c.assignable]
    rated = [c for c in visible if "[i]" not in c.decl]
    locations = [f"l{i}" for i in range(rng.randint(3, 5))]
    out = [f"<template><name>{name}</name><declaration>clock {', '.join(c.decl for c in locals_)};\n"
           "</declaration>"]
    for i, loc in enumerate(locations):
        out.append(f'<location id="{name}{loc}"><name>{loc}</name>')
        kind = rng.random()
        inv = []
        mark = None
        if i > 0 and kind < 0.12:
            mark = "<committed/>"
        elif i > 0 and kind < 0.25:
            mark = "<urgent/>"
        elif rng.random() < 0.4:
            inv.append(f"{rng.choice(guarded)} {rng.choice(['<=', '<=', '<'])} {rng.randint(1, 6)}")
        if "stopwatches" in features and rng.random() < 0.4:
            # A rate conjoined into the invariant: 0 stops the clock here, 1 states the default.
            c = rng.choice(rated)
            inv.insert(rng.randint(0, len(inv)), f"{c.decl}' == {0 if rng.random() < 0.75 else 1}")
            touched.add(c.query)
        # The reader wants a location's labels before its committed or urgent mark.
        if inv:
            out.append(f'<label kind="invariant">{escape(" && ".join(inv))}</label>')
        if mark:
            out.append(mark)
        out.append("</location>")
    out.append(f'<init ref="{name}{locations[0]}"/>')
    # Each location but the first gets one arc from an earlier one, so that most are reachable.
    arcs = [(rng.choice(locations[:i]), locations[i]) for i in range(1, len(locations))]
    arcs += [(rng.choice(locations), rng.choice(locations)) for _ in range(rng.randint(1, 2 * len(locations)))]
    for src, dst in arcs:
        guard = [clock_constraint(rng, rng.choice(guarded)) for _ in range(rng.choice([0, 1, 1, 2]))]
        if rng.random() < 0.3:
            guard.append(int_constraint(rng))
        assign = [f"{c} = 0" for c in clocks if rng.random() < 0.35]
        if rng.random() < 0.3:
            assign.append(int_assignment(rng))
        if "arrays" in features:
            if rng.random() < 0.15:
                guard.append(f"i == {rng.randint(0, 1)}")
            if rng.random() < 0.25:
                assign.append(f"{rng.choice(['xs[i]', 'xs[i]', 'xs[0]', 'xs[1]'])} = 0")
            if rng.random() < 0.25:
                assign.append(rng.choice(["i = 1 - i", "i = 1 - i", "i = 0", "i = 1"]))
        if "copies" in features and rng.random() < (0.7 if src == dst else 0.4):
            group = copy_updates(rng, visible, src == dst, touched)
            at = rng.randint(0, len(assign))
            assign[at:at] = group
        out.append(f'<transition><source ref="{name}{src}"/><target ref="{name}{dst}"/>')
        if guard:
            out.append(f'<label kind="guard">{escape(" && ".join(guard))}</label>')
        if channels and rng.random() < 0.3:
            sync = f"{rng.choice(channels)}{rng.choice('!?')}"
            out.append(f'<label kind="synchronisation">{sync}</label>')
        if assign:
            out.append(f'<label kind="assignment">{escape(", ".join(assign))}</label>')
        out.append("</transition>")
    if "dynamic" in features and name == "P0":
        # The spawn is guarded by a variable nothing sets, so the template is declared but never runs.
        loc = rng.choice(locations)
        out.append(f'<transition><source ref="{name}{loc}"/><target ref="{name}{loc}"/>'
                   '<label kind="guard">go == 1</label><label kind="assignment">spawn D()</label></transition>')
    out.append("</template>")
    return "\n".join(out), locations, [c.decl for c in locals_]


def dynamic_template(rng):
    """The template that is never spawned; now and then with a clock of its own."""
    if rng.random() < 0.5:
        return ('<template><name>D</name>\n<location id="D_l0"><name>l0</name></location>\n<init ref="D_l0"/>\n'
                '<transition><source ref="D_l0"/><target ref="D_l0"/>'
                '<label kind="assignment">exit()</label></transition>\n</template>')
    return ('<template><name>D</name><declaration>clock d;\n</declaration>\n'
            '<location id="D_l0"><name>l0</name><label kind="invariant">d &lt;= 3</label></location>\n'
            '<init ref="D_l0"/>\n<transition><source ref="D_l0"/><target ref="D_l0"/>'
            '<label kind="guard">d &gt;= 1</label><label kind="assignment">exit()</label></transition>\n'
            '</template>')


def generate_network(rng, shares=None):
    features = pick_features(rng, shares or {})
    channels = [f"c{i}" for i in range(rng.choice([0, 0, 1, 2]))]
    decl = "int[0,3] v0 = 0;\nint[0,3] v1 = 0;\n" + "".join(f"chan {c};\n" for c in channels)
    shared = []
    integers = ["v0", "v1"]
    if "copies" in features:
        decl += "clock g;\n"
        shared.append(Clock("g", "g", constrained=rng.random() < 0.5))
    if "arrays" in features:
        decl += "clock xs[2];\nint[0,1] i = 0;\n"
        shared += [Clock("xs[i]", "xs[i]"), Clock("xs[0]", "xs[0]"), Clock("xs[1]", "xs[1]", constrained=False)]
        integers.append("i")
    if "dynamic" in features:
        decl += "dynamic D();\nint[0,1] go = 0;\n"
    touched = {c.query for c in shared}
    templates = []
    processes = []
    for p in range(rng.randint(2, 3)):
        name = f"P{p}"
        text, locations, clocks = generate_template(rng, name, channels, features, shared, touched)
        templates.append(text)
        processes.append((name, locations, clocks))
    if "dynamic" in features:
        templates.append(dynamic_template(rng))
    names = ", ".join(p[0] for p in processes)
    xml = (
        '<?xml version="1.0" encoding="utf-8"?>\n<nta>\n'
        f"<declaration>{decl}</declaration>\n" + "\n".join(templates) + f"\n<system>system {names};</system>\n</nta>\n"
    )
    return Network(xml, processes, features, [c.query for c in shared], touched, integers)


def random_clock(rng, net):
    if net.touched and rng.random() < 0.6:
        return rng.choice(net.touched)
    name, _, clocks = rng.choice(net.processes)
    return f"{name}.{rng.choice(clocks)}"


def random_condition(rng, net):
    atoms = []
    for _ in range(rng.choice([1, 1, 1, 2])):
        pick = rng.random()
        if pick < 0.45:
            name, locations, _ = rng.choice(net.processes)
            atoms.append(f"{name}.{rng.choice(locations)}")
        elif pick < 0.85:
            atoms.append(clock_constraint(rng, random_clock(rng, net)))
        elif "arrays" in net.features and rng.random() < 0.4:
            atoms.append(f"i == {rng.randint(0, 1)}")
        else:
            atoms.append(int_constraint(rng))
    return " && ".join(atoms)


def generate_queries(rng, net):
    queries = [
        ("sup", "true", random_clock(rng, net)),
        ("sup", random_condition(rng, net), random_clock(rng, net)),
        ("sup", random_condition(rng, net), random_clock(rng, net)),
        ("inf", random_condition(rng, net), random_clock(rng, net)),
        ("inf", random_condition(rng, net), random_clock(rng, net)),
    ]
    if rng.random() < 0.5:
        cond = "true" if rng.random() < 0.5 else random_condition(rng, net)
        var = f"v{rng.randint(0, 1)}" if "arrays" not in net.features else rng.choice(net.integers)
        queries.append(("sup", cond, var))
    else:
        queries.append(("sup", random_condition(rng, net), random_clock(rng, net)))
    if "arrays" in net.features:
        queries[0] = ("sup", "true", "xs[i]")
        queries.append(("sup", random_condition(rng, net), rng.choice(["xs[0]", "xs[1]", "xs[i]"])))
    return queries


def query_text(kind, cond, expr):
    return f"{kind}: {expr}" if cond == "true" else f"{kind}{{{cond}}}: {expr}"


# ---------------------------------------------------------------- checking an answer


def number(f):
    return str(f.numerator) if f.denominator == 1 else str(float(f))


def checks_for(kind, cond, expr, bound):
    """[(reachability query, expected verdict)] that an answer must pass, or None if it is malformed."""
    op, b = bound
    goal = "" if cond == "true" else f"({cond}) && "
    if op == "???":
        return [(f"E<> {cond}", "F")]
    if b is None:
        return [(f"E<> {goal}{expr} > {BIG}", "T")] if kind == "sup" and op == "<" else None
    if kind == "sup" and op == "<=":
        return [(f"E<> {goal}{expr} > {number(b)}", "F"), (f"E<> {goal}{expr} >= {number(b)}", "T")]
    if kind == "sup" and op == "<":
        if b <= 0:
            return None
        low = f"{expr} > {number(b - 1)}" if b >= 1 else f"{expr} > 0"
        return [(f"E<> {goal}{expr} >= {number(b)}", "F"), (f"E<> {goal}{low}", "T")]
    if kind == "inf" and op == ">=":
        return [(f"E<> {goal}{expr} < {number(b)}", "F"), (f"E<> {goal}{expr} <= {number(b)}", "T")]
    if kind == "inf" and op == ">":
        return [(f"E<> {goal}{expr} <= {number(b)}", "F"), (f"E<> {goal}{expr} < {number(b + 1)}", "T")]
    return None


def verify(binary, xml, kind, cond, expr, answer, timeout, integer):
    """'right', 'wrong', 'unknown' (a check that did not end) or 'maybe' (a check answered M, as a
    search over stopped clocks may, which confirms nothing), with the checks run."""
    bound = parse_bound(answer)
    if bound is None:
        return "wrong", [{"query": None, "note": "unreadable answer"}]
    checks = checks_for(kind, cond, expr, bound)
    if checks is None:
        return "wrong", [{"query": None, "note": "impossible bound"}]
    verdict = "right"
    done = []
    for query, expected in checks:
        got = run_server(binary, xml, [], query, timeout)
        seen = got.get("verdict") if got["kind"] == "answer" else got["kind"]
        done.append({"query": query, "expected": expected, "got": seen, "seconds": round(got["seconds"], 3)})
        if seen == "M":
            verdict = "maybe" if verdict in ("right", "unknown") else verdict
        elif seen not in ("T", "F"):
            verdict = "unknown" if verdict == "right" else verdict
        elif seen != expected:
            verdict = "wrong"
    if verdict == "wrong" and integer and cond != "true":
        # An integer's bound is written whether or not a state meets the condition.
        got = run_server(binary, xml, [], f"E<> {cond}", timeout)
        seen = got.get("verdict") if got["kind"] == "answer" else got["kind"]
        done.append({"query": f"E<> {cond}", "expected": "F", "got": seen, "seconds": round(got["seconds"], 3),
                     "note": "integer over a condition no state meets"})
        if seen == "F":
            verdict = "right"
    return verdict, done


# ---------------------------------------------------------------- the comparison


class Recorder:
    def __init__(self, out):
        self.lock = threading.Lock()
        self.out = out
        os.makedirs(os.path.join(out, "failures"), exist_ok=True)
        os.makedirs(os.path.join(out, "models"), exist_ok=True)
        self.results = open(os.path.join(out, "results.jsonl"), "w")
        self.records = []

    def add(self, record, xml):
        with self.lock:
            self.records.append(record)
            self.results.write(json.dumps(record) + "\n")
            self.results.flush()
            if record["failure"]:
                stem = os.path.join(self.out, "failures", record["id"])
                with open(stem + ".xml", "w") as f:
                    f.write(xml)
                with open(stem + ".txt", "w") as f:
                    f.write(f"options: {' / '.join(record['options']) or '(default)'}\nquery: {record['query']}\n")
                    f.write(f"old: {record['old']['kind']} {record['old']['text']}\n")
                    f.write(f"new: {record['new']['kind']} {record['new']['text']}\n")
                    f.write(f"why: {record['failure']}\n")
                    for c in record["checks"]:
                        f.write(f"check: {json.dumps(c)}\n")
                print(f"FAILURE {record['id']}: {record['failure']} {record['query']} {record['options']}",
                      file=sys.stderr, flush=True)


def answer_key(a):
    return (a["kind"], a["text"]) if a["kind"] in ("answer", "error") else (a["kind"],)


def run_case(args, rec, case_id, net, kind, cond, expr, options, rng_value):
    query = query_text(kind, cond, expr)
    old = run_server(args.old, net.xml, options, query, args.timeout)
    new = run_server(args.new, net.xml, options, query, args.timeout)
    same = answer_key(old) == answer_key(new)
    integer = expr in net.integers
    record = {"id": case_id, "features": net.features, "query": query, "options": options, "old": old,
              "new": new, "same": same,
              "checked": None, "old_checked": None, "checks": [], "failure": None}
    if new["kind"] == "model" or old["kind"] == "model":
        record["failure"] = "model not loaded (generator fault)"
    elif new["kind"] == "error" and new["text"].startswith("$Cannot_generate_trace"):
        record["failure"] = "new binary: lost trace ($Cannot_generate_trace)"
    elif new["kind"] != "answer":
        record["failure"] = f"new binary: {new['kind']}"
    else:
        if not same or old["kind"] != "answer" or rng_value < args.sample:
            record["checked"], record["checks"] = verify(args.new, net.xml, kind, cond, expr, new, args.timeout,
                                                         integer)
            # M from a check over stopped clocks is no disproof: it is counted, not kept as a failure.
            if record["checked"] not in ("right", "maybe"):
                record["failure"] = f"new answer {record['checked']}"
        if not same and old["kind"] == "answer":
            record["old_checked"], old_checks = verify(args.new, net.xml, kind, cond, expr, old, args.timeout,
                                                     integer)
            record["checks"] += [dict(c, of="old") for c in old_checks]
    rec.add(record, net.xml)


def summarize(records, out):
    def count(pred):
        return sum(1 for r in records if pred(r))

    lines = [
        f"cases: {len(records)}",
        f"same answer: {count(lambda r: r['same'])}",
        f"different: {count(lambda r: not r['same'])}",
        f"  both answered, different bound: "
        f"{count(lambda r: not r['same'] and r['old']['kind'] == 'answer' and r['new']['kind'] == 'answer')}",
        f"new answers checked: {count(lambda r: r['checked'] is not None)}"
        f" (right {count(lambda r: r['checked'] == 'right')}, wrong {count(lambda r: r['checked'] == 'wrong')},"
        f" check did not end {count(lambda r: r['checked'] == 'unknown')},"
        f" check answered M {count(lambda r: r['checked'] == 'maybe')})",
        f"  of them, same answers sampled: {count(lambda r: r['same'] and r['checked'] is not None)}",
        f"old answers that changed, checked: right {count(lambda r: r['old_checked'] == 'right')},"
        f" wrong {count(lambda r: r['old_checked'] == 'wrong')}",
        f"old error: {count(lambda r: r['old']['kind'] == 'error')}, old timeout: "
        f"{count(lambda r: r['old']['kind'] == 'timeout')}, old crash: {count(lambda r: r['old']['kind'] == 'crash')}",
        f"old error/timeout now answered: "
        f"{count(lambda r: r['old']['kind'] in ('error', 'timeout') and r['new']['kind'] == 'answer')}"
        f" (checked right {count(lambda r: r['old']['kind'] in ('error', 'timeout') and r['checked'] == 'right')})",
        f"new error: {count(lambda r: r['new']['kind'] == 'error')}, new timeout: "
        f"{count(lambda r: r['new']['kind'] == 'timeout')}, new crash: {count(lambda r: r['new']['kind'] == 'crash')}",
        f"model not loaded: {count(lambda r: r['new']['kind'] == 'model')}",
    ]
    for feature in ["none"] + FEATURES:
        def has(r, feature=feature):
            return feature in r.get("features", []) if feature != "none" else not r.get("features")

        if not count(has):
            continue
        lines.append(
            f"models with {feature}: cases {count(has)}, different {count(lambda r: has(r) and not r['same'])},"
            f" old timeout {count(lambda r: has(r) and r['old']['kind'] == 'timeout')},"
            f" new timeout {count(lambda r: has(r) and r['new']['kind'] == 'timeout')},"
            f" new M {count(lambda r: has(r) and r['new'].get('verdict') == 'M')},"
            f" checked right {count(lambda r: has(r) and r['checked'] == 'right')},"
            f" wrong {count(lambda r: has(r) and r['checked'] == 'wrong')},"
            f" inconclusive {count(lambda r: has(r) and r['checked'] in ('unknown', 'maybe'))}")
    answered = [r for r in records if r["old"]["kind"] == "answer" and r["new"]["kind"] == "answer"]
    old_t = sum(r["old"]["seconds"] for r in answered)
    new_t = sum(r["new"]["seconds"] for r in answered)
    lines.append(f"time where both answered ({len(answered)} cases): old {old_t:.1f} s, new {new_t:.1f} s")
    lines.append(f"time over all cases: old {sum(r['old']['seconds'] for r in records):.1f} s,"
                 f" new {sum(r['new']['seconds'] for r in records):.1f} s")
    lines.append("slowest new queries:")
    for r in sorted(records, key=lambda r: -r["new"]["seconds"])[:10]:
        lines.append(f"  {r['new']['seconds']:7.2f} s (old {r['old']['seconds']:6.2f} s {r['old']['kind']})"
                     f"  {r['id']}  {' / '.join(r['options']) or '(default)'}  {r['query']}  -> {r['new']['text']}")
    lines.append("failures:")
    for r in records:
        if r["failure"]:
            lines.append(f"  {r['id']}: {r['failure']}; {' / '.join(r['options']) or '(default)'}; {r['query']};"
                         f" old {r['old']['text']}; new {r['new']['text']}")
    text = "\n".join(lines)
    with open(os.path.join(out, "summary.txt"), "w") as f:
        f.write(text + "\n")
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--old", required=True)
    parser.add_argument("--new", required=True)
    parser.add_argument("--models", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("--sample", type=float, default=0.25, help="share of equal answers checked")
    parser.add_argument("--time-limit", type=float, default=None, help="start no case after this many seconds")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "run"))
    for feature, what in [("copies", "copy clocks (y = x)"), ("stopwatches", "stop clocks in some locations"),
                          ("arrays", "have a clock array indexed by an int"),
                          ("dynamic", "declare a dynamic template that is never spawned")]:
        parser.add_argument(f"--{feature}", type=float, default=None, metavar="SHARE",
                            help=f"share of models that {what} (default 0, or {EXTENDED_SHARES[feature]}"
                                 " with --extended)")
    parser.add_argument("--extended", action="store_true", help="turn on every feature at its default share")
    args = parser.parse_args()
    shares = {f: getattr(args, f) if getattr(args, f) is not None else EXTENDED_SHARES[f] if args.extended else 0
              for f in FEATURES}

    rng = random.Random(args.seed)
    later_sets = random.Random(args.seed)
    rec = Recorder(args.out)
    started = time.monotonic()

    def cases():
        for m in range(args.models):
            net = generate_network(rng, shares)
            with open(os.path.join(args.out, "models", f"s{args.seed}-m{m}.xml"), "w") as f:
                f.write(net.xml)
            for q, (kind, cond, expr) in enumerate(generate_queries(rng, net)):
                for o, options in enumerate(OPTION_SETS):
                    sample = rng.random() if o < DRAWN_OPTION_SETS else later_sets.random()
                    yield f"s{args.seed}-m{m}-q{q}-o{o}", net, kind, cond, expr, options, sample

    def guarded(*case):
        if args.time_limit is None or time.monotonic() - started < args.time_limit:
            run_case(args, rec, *case)

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for f in [pool.submit(guarded, *case) for case in cases()]:
            f.result()
    print(summarize(rec.records, args.out))


if __name__ == "__main__":
    main()
