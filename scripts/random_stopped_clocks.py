#!/usr/bin/env python3
"""Check that a clock stopped wherever time passes changes no definite verdict and no concrete delay.

Each random network has 1-3 processes of 1-4 locations (a one-process, one-location network now and
then), a local clock `x` per process, sometimes a global clock `g` (and guards comparing it with
`x`), two int[0,3] variables, now and then a binary and a broadcast channel, committed and urgent
locations, more or fewer self-loops, and a global clock `s` that every location stops (`s' == 0` in
each invariant). Invariants bound `s` too (`s <= 3`), guards read it (`s <= 1`, `s > 2`, `x - s >=
1`), updates reset it (`s = 0`) and copy it (`x = s`); nothing sets it to another value, so `s` is 0 in
every state. The reference is the same network with `s` replaced by its value: its constraints become
true or false (`s <= 1` is true, `s > 2` false, `x - s >= 1` is `x >= 1`), `x = s` is `x = 0`, and
`s` is gone.

The queries are `E<>`, `A[]`, `E[]`, `A<>`, leads-to (`-->`), `A[] not deadlock`, `E<> deadlock`,
`sup{φ}: x`, `inf{φ}: x`, `E<>*` and `A[]*`, with conditions over locations, clocks, `s` and the
variables. The reference answers each under the default options (trace 0), which decide it exactly.
The stopped network is asked every query under every `extrapolation` (0 to 4), `trace` (0 to 3) and
`order` (0 and 1), one server process per run, each sending getSystemInfo first so that progress
lines are on. Without extrapolation a clock that is never reset grows round every loop, so where the
reference gives no answer under `extrapolation 1` and that order within `--unextrapolated-timeout`
seconds, the stopped network is not asked either ("unended"). The reference's condition may also end a
supremum or infimum early where the stopped one does not (`g < 3` bounds g, `g - s < 3` does not): a
supremum or infimum that gets no answer without extrapolation where the reference's `A[] true` gets
none there either is "unended" too. A definite verdict (T or F) of the stopped network must be the
reference's; a maybe (M or N) is counted apart, as the README's rule for stopped clocks gives it. A
supremum or infimum (always M) must name the reference's bound or one beyond it ("beyond": above for a
supremum, below for an infimum, counted apart), since the extrapolation may let `s` take values no run
gives it, but zones never hold less than the runs ("bound": any other bound fails). An error where the
reference answers (or the other way round) is a failure, except the refusals of what `s` brings and
the reference lacks: a clock difference with `s` under `extrapolation` 3 and 4 and under `trace 3`, and
a broadcast receiver guarded by `s` under the deadlock predicate and the robust forms; those are
counted apart.

Then a concrete walk of up to six steps runs on both networks, one server each: concreteGetInitial,
then concreteGetSuccessor with a transition of the last reply and a delay within its target window and
the state's longest delay (from the initial state, which lists no transitions: each edge without a
synchronisation of a process's initial location in turn, at no delay and then after 1.5, until one
is taken). Each state must give the reference's values (and rates 1 for its clocks, 0 for `s`) and
the reference's longest delay, and each step the reference's transition records with their windows,
or the same refusal.

Every generated model and its reference are kept in OUT/models/, every run written as one JSON line
to OUT/results.jsonl, and the model of each failure kept in OUT/failures/ with a note. A summary goes
to standard output and OUT/summary.txt.

Usage:
  python3 random_stopped_clocks.py --server SERVER [--models 30] [--seed 1] [--jobs 3] [--timeout 20]
                                   [--unextrapolated-timeout 3] [--out DIR]
(eleven queries and one concrete walk per model; OUT defaults to kalvex-stopped-clocks in the
temporary directory)
"""

import argparse
import os
import random
import subprocess
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from xml.sax.saxutils import escape

from comparison_records import (Recorder, feature_lines, kind_lines, location_xml, summary_tail, transition_xml,
                                write_summary)
from server_replies import Lines, parse_bound, read_load_reply, run_server

OPTION_SETS = [[f"extrapolation {e}", f"trace {t}", f"order {o}"]
               for e in range(5) for t in range(4) for o in range(2)]
FAILING = ("disagree", "bound", "broken", "timeout", "concrete")
# What s brings that the reference lacks: clock differences, and broadcast receivers guarded by a clock.
STRUCTURE_REFUSALS = ("$Cannot_find_slowest_or_fastest_trace_for_models_with_difference_constraints",
                      "$Local_extrapolation_is_used_with_diagonal_constraints",
                      "$Cannot_handle_this_formula_for_models_with_priorities_or_guarded_broadcast_receivers",
                      "$Cannot_handle_deadlock_predicate_for_models_with_priorities_or_guarded_broadcast_receivers")
OPS = {"<": lambda a, b: a < b, "<=": lambda a, b: a <= b, "==": lambda a, b: a == b,
       ">=": lambda a, b: a >= b, ">": lambda a, b: a > b}
MIRRORED = {"<": ">", "<=": ">=", "==": "==", ">=": "<=", ">": "<"}
WALK_STEPS = 6


class Text:
    """A piece of model or query text in the stopped network and in its reference."""

    def __init__(self, stopped, reference):
        self.stopped = stopped
        self.reference = reference


def both(text):
    return Text(text, text)


def join(parts, glue):
    return Text(glue.join(p.stopped for p in parts), glue.join(p.reference for p in parts))


class Network:
    def __init__(self, stopped, reference, processes, clocks, edges, features):
        self.xml = stopped  # the stopped network, as the recorder keeps it
        self.reference = reference
        self.processes = processes  # [(name, [location names])]
        self.clocks = clocks  # query names of the clocks besides s
        self.edges = edges  # per process: [(source index, has a synchronisation)] in edge order
        self.features = features


class Generator:
    def __init__(self, rng):
        self.rng = rng

    def on_s(self, features):
        """A constraint on s: its truth at s == 0 in the reference."""
        rng = self.rng
        op, bound = rng.choice(list(OPS)), rng.randint(0, 3)
        features.add("s-constraint")
        return Text(f"s {op} {bound}", "true" if OPS[op](0, bound) else "false")

    def clock_constraint(self, clocks, features):
        rng = self.rng
        pick = rng.random()
        if pick < 0.2:
            return self.on_s(features)
        clock = rng.choice(clocks)
        if pick < 0.26 and len(clocks) > 1:
            features.add("difference")
            first, second = rng.sample(clocks, 2)
            return both(f"{first} - {second} {rng.choice(['<', '<=', '>=', '>'])} {rng.randint(-1, 3)}")
        if pick < 0.32:
            features.add("s-difference")
            op, bound = rng.choice(["<", "<=", ">=", ">"]), rng.randint(-1, 3)
            if rng.random() < 0.5:
                return Text(f"{clock} - s {op} {bound}", f"{clock} {op} {bound}")
            return Text(f"s - {clock} {op} {bound}", f"{clock} {MIRRORED[op]} {-bound}")
        return both(f"{clock} {rng.choice(list(OPS))} {rng.randint(0, 4)}")

    def edge(self, name, source, target, clocks, channels, features, loop):
        rng = self.rng
        guard, assign, sync = [], [], None
        for _ in range(rng.choice([0, 0, 1] if loop else [0, 1, 1, 2])):
            guard.append(self.clock_constraint(clocks, features))
        if rng.random() < 0.15:
            guard.append(both(f"v{rng.randint(0, 1)} {rng.choice(['==', '!=', '<'])} {rng.randint(0, 3)}"))
        pick = rng.random()
        if channels["binary"] and pick < 0.2:
            sync = f"a{rng.choice('!?')}"
        elif channels["broadcast"] and pick < 0.35:
            sync = f"b{rng.choice('!?')}"
        for clock in clocks:
            if rng.random() < (0.5 if loop else 0.2):
                assign.append(both(f"{clock} = 0"))
        if rng.random() < 0.2:
            assign.append(Text("s = 0", None))
        if rng.random() < 0.08:
            clock = rng.choice(clocks)
            assign.append(Text(f"{clock} = s", f"{clock} = 0"))
            features.add("copy-of-s")
        if rng.random() < 0.25:
            v = f"v{rng.randint(0, 1)}"
            assign.append(both(f"{v} = ({v} + 1) % 4" if rng.random() < 0.5 else f"{v} = {rng.randint(0, 3)}"))

        def xml(side):
            return transition_xml(name, source, target, [getattr(g, side) for g in guard], sync,
                                  [getattr(a, side) for a in assign if getattr(a, side) is not None])

        return Text(xml("stopped"), xml("reference")), sync is not None

    def template(self, name, shared, channels, features, count):
        rng = self.rng
        clocks = ["x"] + shared
        locations = [f"l{i}" for i in range(count)]
        stopped = [f"<template><name>{name}</name><declaration>clock x;</declaration>"]
        reference = list(stopped)
        for i, location in enumerate(locations):
            invariant = [Text("s' == 0", None)]
            if rng.random() < 0.4:
                invariant.append(both(f"{rng.choice(clocks)} <= {rng.randint(1, 5)}"))
            if rng.random() < 0.3:
                bound = rng.randint(0, 3)
                invariant.append(Text(f"s <= {bound}", None))
                features.add("s-invariant")
            # Committed and urgent locations are drawn once, for both sides alike.
            state = rng.getstate()
            stopped.append(location_xml(rng, name, location, [p.stopped for p in invariant], features, i == 0))
            rng.setstate(state)
            reference.append(location_xml(rng, name, location,
                                          [p.reference for p in invariant if p.reference is not None],
                                          features, i == 0))
        stopped.append(f'<init ref="{name}{locations[0]}"/>')
        reference.append(f'<init ref="{name}{locations[0]}"/>')
        arcs = [(rng.randrange(i), i) for i in range(1, count)]
        arcs += [(rng.randrange(count), rng.randrange(count)) for _ in range(rng.randint(0, count))]
        arcs += [(i, i) for i in range(count) if rng.random() < self.loops]
        edges = []
        for source, target in arcs:
            text, synchronised = self.edge(name, locations[source], locations[target], clocks, channels,
                                           features, source == target)
            stopped.append(text.stopped)
            reference.append(text.reference)
            edges.append((source, synchronised))
        stopped.append("</template>")
        reference.append("</template>")
        return Text("\n".join(stopped), "\n".join(reference)), locations, edges

    def network(self):
        rng = self.rng
        features = set()
        # Fewer self-loops leave more runs that end waiting for ever, where the stopped clock's bounds
        # must bound no delay.
        self.loops = rng.choice([0, 0.3, 0.6])
        single = rng.random() < 0.15
        shared = ["g"] if not single and rng.random() < 0.35 else []
        declaration = "int[0,3] v0 = 0;\nint[0,3] v1 = 0;\n"
        channels = {"binary": rng.random() < 0.4, "broadcast": rng.random() < 0.3}
        declaration += "chan a;\n" if channels["binary"] else ""
        declaration += "broadcast chan b;\n" if channels["broadcast"] else ""
        reference_clocks = "".join(f"clock {c};\n" for c in shared)
        templates, processes, edges, clocks = [], [], [], list(shared)
        for p in range(1 if single else rng.choice([1, 2, 2, 3])):
            name = f"P{p}"
            text, locations, own = self.template(name, shared, channels, features,
                                                 1 if single else rng.randint(1, 4))
            templates.append(text)
            processes.append((name, locations))
            edges.append(own)
            clocks.append(f"{name}.x")
        if single:
            features.add("one-location")

        def xml(declarations, side):
            return ('<?xml version="1.0" encoding="utf-8"?>\n<nta>\n'
                    f"<declaration>{escape(declarations)}</declaration>\n"
                    + "\n".join(getattr(t, side) for t in templates)
                    + f"\n<system>system {', '.join(p[0] for p in processes)};</system>\n</nta>\n")

        stopped = xml(declaration + "clock s;\n" + reference_clocks, "stopped")
        reference = xml(declaration + reference_clocks, "reference")
        return Network(stopped, reference, processes, clocks, edges, sorted(features))

    # ------------------------------------------------------------ queries

    def atom(self, net):
        rng = self.rng
        pick = rng.random()
        if pick < 0.4:
            name, locations = rng.choice(net.processes)
            return both(f"{name}.{rng.choice(locations)}")
        if pick < 0.55:
            return self.on_s(set())
        if pick < 0.62:
            clock = rng.choice(net.clocks)
            op, bound = rng.choice(["<", ">"]), rng.randint(0, 3)
            return Text(f"{clock} - s {op} {bound}", f"{clock} {op} {bound}")
        if pick < 0.88:
            return both(f"{rng.choice(net.clocks)} {rng.choice(list(OPS))} {rng.randint(0, 5)}")
        return both(f"v{rng.randint(0, 1)} == {rng.randint(0, 3)}")

    def condition(self, net):
        return join([self.atom(net) for _ in range(self.rng.choice([1, 1, 2]))], " && ")

    def queries(self, net):
        rng = self.rng

        def kind(prefix, body, suffix=""):
            return Text(prefix + body.stopped + suffix, prefix + body.reference + suffix)

        clock = rng.choice(net.clocks)
        negated = self.condition(net)
        left, right = self.condition(net), self.condition(net)
        return [
            kind("E<> ", self.condition(net)),
            kind("A[] not (", negated, ")"),
            kind("E[] ", self.condition(net)),
            kind("A<> ", self.condition(net)),
            Text(f"{left.stopped} --> {right.stopped}", f"{left.reference} --> {right.reference}"),
            both("A[] not deadlock"),
            both("E<> deadlock"),
            kind("sup{", self.condition(net), f"}}: {clock}"),
            kind("inf{", self.condition(net), f"}}: {clock}"),
            kind("E<>* ", self.condition(net)),
            kind("A[]* not (", self.condition(net), ")"),
        ]


# ---------------------------------------------------------------- symbolic queries


def query_kind(query):
    for kind in ("E<>*", "A[]*", "E<> deadlock", "A[] not deadlock", "E<>", "A[]", "E[]", "A<>", "sup", "inf"):
        if query.startswith(kind):
            return kind
    return "-->"


def bound_lines(answer):
    # The first result line repeats the condition, which names s on one side only.
    return answer["text"].split(" | ")[1:]


def bound_order(kind, bound):
    """A bound as a key that grows as the bound loosens: upwards for a supremum, downwards for an
    infimum, a non-strict bound beyond the strict one at the same value."""
    op, value = bound
    value = float("inf") if value is None else value
    return (value, op == "<=") if kind == "sup" else (-value, op == ">=")


def beyond_reference(kind, got, ref):
    """A maybe whose bound lies beyond the reference's (the same bound is not beyond it)."""
    mine, exact = parse_bound(got), parse_bound(ref)
    if got["verdict"] != "M" or mine is None or exact is None or "???" in (mine[0], exact[0]):
        return False
    return bound_order(kind, mine) > bound_order(kind, exact)


def compare(query, options, ref, got):
    if "model" in (ref["kind"], got["kind"]) or "crash" in (ref["kind"], got["kind"]):
        return "broken"
    if "timeout" in (ref["kind"], got["kind"]):
        return "timeout"
    if got["kind"] == "error" and ref["kind"] == "answer":
        difference = " - s " in query or query.startswith("s - ") or " s - " in query
        refusing = "trace 3" in options or "extrapolation 3" in options or "extrapolation 4" in options
        if got["text"] in STRUCTURE_REFUSALS or (difference and refusing):
            return "refused-structure"
        return "disagree"
    if ref["kind"] != got["kind"]:
        return "disagree"
    if got["kind"] == "error":
        return "agree" if got["text"] == ref["text"] else "disagree"
    if query_kind(query) in ("sup", "inf"):
        if bound_lines(got) == bound_lines(ref):
            return "agree"
        return "beyond" if beyond_reference(query_kind(query), got, ref) else "bound"
    if got["verdict"] in ("M", "N"):
        return "maybe"
    return "agree" if got["verdict"] == ref["verdict"] else "disagree"


def check_query(server, net, query, timeout, unextrapolated_timeout):
    ref = run_server(server, net.reference, [], query.reference, timeout)
    # Without extrapolation a clock that is never reset grows round every loop: where the reference
    # does not end, the stopped network is not asked.
    unended = {order for order in ("order 0", "order 1")
               if run_server(server, net.reference, ["extrapolation 1", order], query.reference,
                             unextrapolated_timeout)["kind"] == "timeout"}
    # Per order, whether the reference's search of every state ends without extrapolation; asked only
    # where a supremum or infimum of the stopped network does not end there.
    whole_search_ends = {}

    def reference_ends_everywhere(order):
        if order not in whole_search_ends:
            reply = run_server(server, net.reference, ["extrapolation 1", order], "A[] true",
                               unextrapolated_timeout)
            whole_search_ends[order] = reply["kind"] != "timeout"
        return whole_search_ends[order]

    runs = []
    for options in OPTION_SETS:
        if "extrapolation 1" in options and options[2] in unended:
            runs.append((options, {"kind": "skipped", "text": "the reference does not end"}, "unended"))
            continue
        got = run_server(server, net.xml, options, query.stopped, timeout)
        outcome = compare(query.stopped, options, ref, got)
        unextrapolated_sup_inf = "extrapolation 1" in options and query_kind(query.stopped) in ("sup", "inf")
        if got["kind"] == "timeout" and unextrapolated_sup_inf and not reference_ends_everywhere(options[2]):
            outcome = "unended"
        runs.append((options, got, outcome))
    return ref, runs


# ---------------------------------------------------------------- the concrete walk


class Session:
    """One server process for a sequence of commands on one model."""

    def __init__(self, server, xml, timeout):
        self.process = subprocess.Popen([server], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.timeout = timeout
        self.process.stdin.write("newXMLSystem2\n" + xml + "\n.\n")
        self.process.stdin.flush()
        self.lines = LineReader(self.process.stdout)
        self.lines.next()  # the greeting
        self.lines.next()
        self.failed = read_load_reply(self.lines)

    def send(self, text):
        self.process.stdin.write(text)
        self.process.stdin.flush()

    def close(self):
        try:
            self.process.stdin.write("quit\n")
            self.process.stdin.close()
            self.process.wait(timeout=self.timeout)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()


class LineReader(Lines):
    """Lines read from a pipe as the reply comes."""

    def __init__(self, stream):
        super().__init__("")
        self.stream = stream

    def next(self):
        line = self.stream.readline()
        if line == "":
            raise ValueError("reply ends early")
        return line[:-1]


def read_concrete_state(line):
    """A concrete state line: locations, values (with their flags) and the longest delay."""
    fields = line.split()
    count = int(fields[0])
    locations = fields[1:1 + count]
    n = int(fields[1 + count])
    values = fields[2 + count:2 + count + 2 * n]
    delay = fields[2 + count + 2 * n:4 + count + 2 * n]
    return {"locations": locations, "values": values, "delay": delay}


def concrete_reply(session, command):
    """The reply to one concrete command: ("ok", state, records) or ("error", message)."""
    session.send(command)
    r = session.lines
    if r.next() != "ok":
        return ("error", r.escaped_text())
    line = r.next()
    if command.startswith("concreteGetInitial"):
        r.expect(".")
        return ("ok", read_concrete_state(line), [])
    state = read_concrete_state(line[:-len(" ok")] if line.endswith(" ok") else line)
    records = []
    record = r.next()
    while record.strip() != "":
        r.expect(".")
        records.append(record.strip())
        record = r.next()
    r.expect(".")
    r.next()  # the Gantt bars
    r.expect(".")
    return ("ok", state, records)


def without_s(state, s_place):
    """The stopped network's state as the reference writes it, and s's own fields."""
    values = list(state["values"])
    own = values[2 * s_place:2 * s_place + 2]
    del values[2 * s_place:2 * s_place + 2]
    return {"locations": state["locations"], "values": values, "delay": state["delay"]}, own


def delay_in(lower, lower_strict, upper, upper_strict, longest):
    """A delay within the window and the state's longest delay, or None."""
    high = min(float(upper), float(longest))
    low = float(lower)
    if low > high or (low == high and (lower_strict or upper_strict)):
        return None
    if not lower_strict:
        return low
    return (low + high) / 2 if high != float("inf") else low + 0.5


def delayed_values(state, delay, clock_count):
    """The values sent for the state after the delay: each clock with rate 1 advanced."""
    pairs = [state["values"][k:k + 2] for k in range(0, len(state["values"]), 2)]
    first_clock = len(pairs) - clock_count
    out = []
    for k, (value, rate) in enumerate(pairs):
        number = float(value)
        if k > first_clock and rate == "1":
            number += delay
        out.append(repr(number) if k >= first_clock else value)
    return out


def successor_request(state, values, transition):
    return (f"concreteGetSuccessor\n0 {len(state['locations'])} {' '.join(state['locations'])} "
            f"{len(values)} {' '.join(values)} {transition}\n.\n")


def concrete_walk(server, net, rng, timeout):
    """Walks both networks: (None when they agree, else a note of the first difference; steps taken)."""
    stopped = Session(server, net.xml, timeout)
    reference = Session(server, net.reference, timeout)
    try:
        if stopped.failed or reference.failed:
            return f"model: {stopped.failed or reference.failed}", 0
        clocks = len(net.clocks) + 2  # the reference clock, s and the others
        # s is declared after the global integers and before the global clock g: its place among
        # the values is after the variables and the reference clock.
        variables = 2
        s_place = variables + 1
        got = concrete_reply(stopped, "concreteGetInitial\n")
        ref = concrete_reply(reference, "concreteGetInitial\n")
        # From the initial state, which lists no transitions, each edge without a synchronisation of a
        # process's initial location, at no delay and then after a delay of 1.5 where the state allows it.
        firsts = [f"1 {p} {e} 0" for p, own in enumerate(net.edges) for e, (source, sync) in enumerate(own)
                  if source == 0 and not sync]
        rng.shuffle(firsts)
        step = 0
        for step in range(WALK_STEPS):
            if got[0] != ref[0]:
                return f"step {step}: {got} vs reference {ref}", step
            if got[0] == "error":
                return (None if got[1] == ref[1] else f"step {step}: {got[1]} vs reference {ref[1]}"), step
            state, own = without_s(got[1], s_place)
            if state != ref[1] or own != ["0.000000", "0"] or got[2] != ref[2]:
                return f"step {step}: {got[1:]} (s {own}) vs reference {ref[1:]}", step
            if step == 0:
                tries = [(0.0, t) for t in firsts]
                if got[1]["delay"][0] == "inf" or float(got[1]["delay"][0]) >= 1.5:
                    tries += [(1.5, t) for t in firsts]
            else:
                tries = []
                for record in got[2]:
                    fields = record.split()
                    delay = delay_in(fields[5], fields[6] == "1", fields[7], fields[8] == "1",
                                     got[1]["delay"][0])
                    items = [item.split() for item in " ".join(fields[11:]).split(";") if item.strip()]
                    transition = f"{len(items)} " + " ".join(
                        f"{item[0]} {item[1]} {len(item) - 2} {' '.join(item[2:])}".strip() for item in items)
                    if delay is not None:
                        tries.append((delay, transition))
                rng.shuffle(tries)
                tries = tries[:1]
            taken = None
            for delay, transition in tries:
                next_got = concrete_reply(stopped, successor_request(got[1], delayed_values(got[1], delay, clocks),
                                                                     transition))
                next_ref = concrete_reply(reference, successor_request(ref[1], delayed_values(ref[1], delay, clocks - 1),
                                                                       transition))
                if next_got[0] == next_ref[0] == "error" and next_got[1] == next_ref[1] and step == 0:
                    continue
                taken = (next_got, next_ref)
                break
            if taken is None:
                return None, step
            got, ref = taken
        return None, step
    except ValueError as e:
        return f"unreadable reply: {e}", 0
    finally:
        stopped.close()
        reference.close()


# ---------------------------------------------------------------- the run


def summarize(records, walks, models, queries, out, seconds):
    def count(pred):
        return sum(1 for r in records if pred(r))

    lines = [
        f"models: {models}",
        f"queries: {queries}",
        f"comparisons: {len(records)}",
        f"  definite verdicts that agree with the reference: "
        f"{count(lambda r: r['outcome'] == 'agree' and r['answer']['kind'] == 'answer')}",
        f"  maybes (M or N) where the reference is definite: {count(lambda r: r['outcome'] == 'maybe')}",
        f"  error replies on both sides: {count(lambda r: r['outcome'] == 'agree' and r['answer']['kind'] == 'error')}",
        f"  definite disagreements: {count(lambda r: r['outcome'] == 'disagree')}",
        f"  sup/inf bounds that differ, but for a maybe's beyond the reference's:"
        f" {count(lambda r: r['outcome'] == 'bound')}",
        f"  sup/inf bounds of a maybe beyond the reference's (above a sup, below an inf):"
        f" {count(lambda r: r['outcome'] == 'beyond')}",
        f"  refused for what s brings (a clock difference under trace 3 or extrapolation 3, 4, a broadcast"
        f" receiver guarded by s): {count(lambda r: r['outcome'] == 'refused-structure')}",
        f"  timeouts: {count(lambda r: r['outcome'] == 'timeout')}",
        f"  not asked without extrapolation, where the reference does not end there (or a sup/inf that"
        f" does not end where the reference's A[] true does not):"
        f" {count(lambda r: r['outcome'] == 'unended')}",
        f"  broken (crash or model not loaded): {count(lambda r: r['outcome'] == 'broken')}",
        f"concrete walks: {len(walks)}, differing: {sum(1 for note, _ in walks if note)}, steps compared:"
        f" {sum(steps for _, steps in walks)}",
        f"wall time: {seconds:.1f} s",
        "by query kind (failures / maybes / comparisons):",
    ]
    lines += kind_lines(records, FAILING, lambda r: r["outcome"] in ("maybe", "beyond"))
    return write_summary(out, lines + feature_lines(records) + summary_tail(records, FAILING))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--server", required=True)
    parser.add_argument("--models", type=int, default=30)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("--unextrapolated-timeout", type=float, default=3,
                        help="the time the reference gets to end without extrapolation")
    parser.add_argument("--out", default=os.path.join(tempfile.gettempdir(), "kalvex-stopped-clocks"))
    args = parser.parse_args()

    rec = Recorder(args.out, FAILING,
                   lambda r: f"  reference query: {r['reference_query']}\n" if r.get("reference_query") else "")
    started = time.monotonic()
    gen = Generator(random.Random(args.seed))
    nets = []
    for m in range(args.models):
        net = gen.network()
        name = f"s{args.seed}-m{m}"
        for suffix, xml in (("", net.xml), ("-reference", net.reference)):
            with open(os.path.join(args.out, "models", name + suffix + ".xml"), "w") as f:
                f.write(xml)
        nets.append((name, net, gen.queries(net)))

    walks = []
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        pending = [(name, net, q, query, pool.submit(check_query, args.server, net, query, args.timeout,
                                                     args.unextrapolated_timeout))
                   for name, net, queries in nets for q, query in enumerate(queries)]
        walking = [(name, net, pool.submit(concrete_walk, args.server, net, random.Random(f"{args.seed}-{name}"),
                                           args.timeout))
                   for name, net, _ in nets]
        for name, net, q, query, future in pending:
            ref, runs = future.result()
            for k, (options, got, outcome) in enumerate(runs):
                rec.add({"id": f"{name}-q{q}-o{k}", "model": name, "query": query.stopped,
                         "reference_query": query.reference, "kind": query_kind(query.stopped),
                         "options": options, "features": net.features, "size": len(net.xml),
                         "answer": got, "reference": ref, "outcome": outcome}, net)
        for name, net, future in walking:
            note, steps = future.result()
            walks.append((note, steps))
            outcome = "concrete" if note else "agree"
            empty = {"kind": "walk", "text": note or "agrees"}
            rec.add({"id": f"{name}-walk", "model": name, "query": "concrete walk", "reference_query": "",
                     "kind": "concrete walk", "options": [], "features": net.features, "size": len(net.xml),
                     "answer": empty, "reference": {"kind": "walk", "text": ""}, "outcome": outcome}, net)

    queries = sum(len(n[2]) for n in nets)
    print(summarize(rec.records, walks, len(nets), queries, args.out, time.monotonic() - started))


if __name__ == "__main__":
    main()
