"""Talking to one kalvex-server process per query, for the random comparison scripts.

`run_server` starts the binary, turns progress blocks on with getSystemInfo (as a graphical client
does, so that the progress path runs in every comparison), loads the model with newXMLSystem2, sets
the options and asks one query; the reply comes back as a dict: kind ("answer", "error", "model" for
a model that did not load, "timeout" or "crash"), verdict (of an answer), text, seconds, cpu (the
server's processor time in seconds as its last progress block gives it, or None) and, for an answer,
traced (whether its trace section holds a trace) and trace (its states and transitions, or None).
`parse_bound` reads the bound of a supremum or infimum answer. `trace_replays` checks a trace as a
client would: its first state is the initial state and each of its transitions is among those
getTransitions lists for the state before, with the next state as the target.
"""

import subprocess
import time
from fractions import Fraction


class Lines:
    def __init__(self, text):
        self.lines = text.split("\n")
        self.at = 0

    def next(self):
        if self.at >= len(self.lines):
            raise ValueError("reply ends early")
        line = self.lines[self.at]
        self.at += 1
        return line

    def escaped_text(self):
        # An escaped text ends at its first line that ends in an odd number of dots.
        parts = []
        while True:
            line = self.next()
            parts.append(line)
            dots = len(line) - len(line.rstrip("."))
            if dots % 2 == 1:
                return "\n".join(parts)[:-1].replace("..", ".")

    def state(self):
        """A state as a state request holds it: locations, constraints, variables."""
        text = self.next() + "\n.\n"
        self.expect(".")
        constraint = self.next()
        while constraint != ".":
            text += constraint + "\n.\n"
            self.expect(".")
            constraint = self.next()
        text += ".\n" + self.next() + "\n.\n"
        self.expect(".")
        return text

    def expect(self, wanted):
        line = self.next()
        if line != wanted:
            raise ValueError(f"{wanted!r} expected, read {line!r}")

    def until_dot(self):
        out = []
        while True:
            line = self.next()
            if line == ".":
                return out
            out.append(line)


def read_load_reply(r):
    """Reads a newXMLSystem2 reply; returns None when loaded, else the messages."""
    if r.next() != "ok":
        return "error: " + r.escaped_text()
    messages = []
    while True:
        line = r.next()
        if line == ".":
            break
        path = r.escaped_text()
        r.next()
        messages.append(f"{line} {path}: {r.escaped_text()}")
    if r.next() != "1":
        return "rejected: " + " | ".join(messages)
    r.until_dot()  # variables
    r.until_dot()  # clocks
    while r.next() != ".":
        r.until_dot()  # a process
    r.next()  # Gantt charts
    r.next()
    return None


def run_server(binary, xml, options, query, timeout):
    """One server process for one query. Returns a dict: kind, verdict, text, seconds."""
    request = "getSystemInfo\n"
    if options:
        request += "setOptions\n" + "".join(o + "\n" for o in options) + ".\n"
    request += "newXMLSystem2\n" + xml + "\n.\nmodelCheck\n" + query + "\n.\nquit\n"
    start = time.monotonic()
    try:
        done = subprocess.run([binary], input=request, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return {"kind": "timeout", "text": f"no reply in {timeout} s", "seconds": time.monotonic() - start}
    seconds = time.monotonic() - start
    if done.returncode != 0:
        return {"kind": "crash", "text": f"exit {done.returncode}: {done.stderr[-300:]}", "seconds": seconds}
    r = Lines(done.stdout)
    try:
        r.next()  # the greeting: ok, .
        r.next()
        if r.next() != "ok":
            return {"kind": "error", "text": "getSystemInfo: " + r.escaped_text(), "seconds": seconds}
        r.until_dot()  # memory and swap
        if options:
            if r.next() != "ok":
                return {"kind": "error", "text": "setOptions: " + r.escaped_text(), "seconds": seconds}
            r.next()
        failed = read_load_reply(r)
        if failed:
            return {"kind": "model", "text": failed, "seconds": seconds}
        line = r.next()
        # Progress blocks come before the reply; the last one gives the processor time (fields 8, 9).
        cpu = None
        while line == "progress":
            fields = r.escaped_text().split()
            cpu = (int(fields[7]) + int(fields[8])) / 1000
            line = r.next()
        if line != "ok":
            return {"kind": "error", "text": r.escaped_text(), "seconds": seconds, "cpu": cpu}
        verdict = r.next()
        body = r.until_dot()
        # The trace section: "-1 0" without a trace, else the trace's lengths and its states.
        traced = not r.next().startswith("-1")
        trace = read_trace(r) if traced else None
    except ValueError as e:
        return {"kind": "crash", "text": f"unreadable reply ({e}): {done.stdout[-300:]}", "seconds": seconds}
    return {"kind": "answer", "verdict": verdict, "text": " | ".join(body), "seconds": seconds, "cpu": cpu,
            "traced": traced, "trace": trace}


def parse_bound(answer):
    """'P0..x1 <= 4' -> ('<=', Fraction(4)); '< inf' -> ('<', None); '???' -> ('???', None)."""
    lines = answer["text"].split(" | ")
    # M (maybe) is the verdict under an extrapolation that approximates: the bound is read all the same.
    if answer["verdict"] not in ("T", "M") or len(lines) != 3:
        return None
    words = lines[1].split()
    if words[-1] == "???":
        return ("???", None)
    if len(words) < 3:
        return None
    op, value = words[-2], words[-1]
    return (op, None if value == "inf" else Fraction(value))


def read_trace(r):
    """The states and transitions of a trace section after its line of lengths."""
    trace = {"states": [r.state()], "transitions": []}
    transition = r.next()
    while transition != "":
        r.expect(".")
        trace["transitions"].append(transition)
        trace["states"].append(r.state())
        transition = r.next()
    r.expect(".")
    return trace


def read_transitions(r):
    """The (transition, target) pairs of the enabled records of a getTransitions reply after its ok."""
    enabled = []
    while True:
        kind = r.next()
        if kind == "3":
            # It ends the records; the end of the reply follows as always.
            r.expect("")
        if kind in ("", "3"):
            r.expect(".")
            return enabled
        r.state()  # the part of the sent state the record concerns
        if kind == "1":
            continue
        transition = r.next()
        r.expect(".")
        if kind == "0":
            enabled.append((transition, r.state()))


def trace_replays(binary, xml, trace, timeout):
    """None when the trace replays, else what fails."""
    request = "newXMLSystem2\n" + xml + "\n.\ngetInitialState\n"
    for state in trace["states"][:-1]:
        request += "getTransitions\n" + state
    request += "quit\n"
    try:
        done = subprocess.run([binary], input=request, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return f"no replay in {timeout} s"
    r = Lines(done.stdout)
    try:
        r.next()  # the greeting: ok, .
        r.next()
        if read_load_reply(r):
            return "the model did not load"
        r.expect("ok")
        if r.state() != trace["states"][0]:
            return "the first state is not the initial state"
        for step, (transition, target) in enumerate(zip(trace["transitions"], trace["states"][1:])):
            r.expect("ok")
            if (transition, target) not in read_transitions(r):
                return f"step {step + 1} ({transition}) is not among the transitions of the state before"
    except ValueError as e:
        return f"unreadable reply ({e})"
    return None
