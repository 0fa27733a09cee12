"""Reachability by brute force over integer clock values, the reference of closed random networks.

A network is given by its own structures, not by its XML: `Process` (locations with their invariants
and kinds, local clocks, edges) and `Edge` (source, target, whether it selects `s` in 0..1, guard atoms,
synchronisation, updates). The atoms and updates are the generator's texts ("x0 <= 3", "ca[s] = h0",
"v0 = (v0 + 1) % 4"), turned into Python once per network. `DiscreteExplorer` visits every state of
integer clock values reachable by unit delays and transitions: handshakes on binary channels and on the
channel array (with its index chosen by a select), broadcasts (every process with an enabled receiving
edge joins by one of them, in every combination; a process joins no broadcast where none of its
receiving edges is enabled), urgent locations (no delay) and committed ones (no delay, and only
transitions in which a committed process takes part). A delay must keep every invariant; a transition
must lead to a state that keeps them all after the updates, the sender's first, then the receivers' in
process order.

Over integer values a run that must pass between two integers is lost: the answers are exact where
that cannot happen (closed guards and invariants, and receivers whose only clock bounds read the
never-reset clock `g` in one direction, see random_priorities_broadcasts.py). Run by itself, the
module checks itself on a few hand-made networks with known answers.
"""

import re
from collections import namedtuple
from itertools import product

Edge = namedtuple("Edge", "source target select guard sync assign")
Process = namedtuple("Process", "name locations invariants kinds clocks edges")

NAME = re.compile(r"\b(?:(P\d+)\.)?([a-z]+\d*)(\[)?")
INTS = ["v0", "v1", "i0"]


class TooLarge(Exception):
    pass


class Layout:
    """Where each clock, variable and location lies in a state (L, C, V): location indices, clock
    values, int values."""

    def __init__(self, processes, global_clocks):
        self.processes = processes
        self.clocks = {c: i for i, c in enumerate(global_clocks + [f"{p.name}.{c}" for p in processes
                                                                    for c in p.clocks])}
        self.process_index = {p.name: i for i, p in enumerate(processes)}
        self.location_index = {p.name: {l: i for i, l in enumerate(p.locations)} for p in processes}

    def python(self, text, process=None):
        """The generator's text of an atom, an expression or an update, over L, C, V and s."""

        def one(m):
            owner, ident, bracket = m.group(1), m.group(2), m.group(3)
            if bracket:
                return f"C[{self.clocks[ident + '[0]']} + "
            if owner and f"{owner}.{ident}" in self.clocks:
                return f"C[{self.clocks[owner + '.' + ident]}]"
            if owner:
                return f"(L[{self.process_index[owner]}] == {self.location_index[owner][ident]})"
            if process and f"{process}.{ident}" in self.clocks:
                return f"C[{self.clocks[process + '.' + ident]}]"
            if ident in self.clocks:
                return f"C[{self.clocks[ident]}]"
            if ident in INTS:
                return f"V[{INTS.index(ident)}]"
            if ident == "s":
                return "s"
            raise ValueError(f"unknown name {m.group(0)!r} in {text!r}")

        return NAME.sub(one, text)

    def condition(self, atoms, process=None):
        body = " and ".join(f"({self.python(a, process)})" for a in atoms) or "True"
        return eval(f"lambda L, C, V, s=0: {body}")

    def updates(self, assigns, process):
        if not assigns:
            return None
        body = "\n".join(f"    {self.python(a, process)}" for a in assigns)
        scope = {}
        exec(f"def update(C, V, s):\n{body}\n", scope)
        return scope["update"]


def channel_of(sync, s):
    """(channel, index, sends) of a synchronisation: 'c[s]!' with s = 1 is ('c', 1, True)."""
    name, sends = sync[:-1], sync[-1] == "!"
    if name.endswith("]"):
        name, index = name[:-1].split("[")
        return name, s if index == "s" else int(index), sends
    return name, 0, sends


class DiscreteExplorer:
    def __init__(self, processes, global_clocks, broadcast, limit=300000):
        self.layout = Layout(processes, global_clocks)
        self.broadcast = set(broadcast)
        self.limit = limit
        lay = self.layout
        # Per process and location: the compiled invariant, and (edge, s, guard, update, channel) moves.
        self.invariants = [[lay.condition(p.invariants[l], p.name) for l in p.locations] for p in processes]
        self.committed = [[p.kinds[l] == "committed" for l in p.locations] for p in processes]
        self.urgent = [[p.kinds[l] in ("urgent", "committed") for l in p.locations] for p in processes]
        self.moves = []
        for p in processes:
            by_location = [[] for _ in p.locations]
            for e in p.edges:
                guard = lay.condition(e.guard, p.name)
                update = lay.updates(e.assign, p.name)
                target = lay.location_index[p.name][e.target]
                for s in (0, 1) if e.select else (0,):
                    channel = channel_of(e.sync, s) if e.sync else None
                    by_location[lay.location_index[p.name][e.source]].append((s, guard, update, target, channel))
            self.moves.append(by_location)

    def keeps_invariants(self, L, C, V):
        return all(self.invariants[p][l](L, C, V) for p, l in enumerate(L))

    def step(self, L, C, V, parts):
        """The state after the moves of parts, [(process, (s, guard, update, target, channel))], in
        order, or None where an invariant fails after it."""
        C, V, L = list(C), list(V), list(L)
        for p, (s, _, update, target, _) in parts:
            if update:
                update(C, V, s)
            L[p] = target
        L, C, V = tuple(L), tuple(C), tuple(V)
        return (L, C, V) if self.keeps_invariants(L, C, V) else None

    def successors(self, L, C, V):
        committed = [self.committed[p][l] for p, l in enumerate(L)]
        any_committed = any(committed)
        if not any(self.urgent[p][l] for p, l in enumerate(L)):
            later = tuple(c + 1 for c in C)
            if self.keeps_invariants(L, later, V):
                yield (L, later, V)
        enabled = [[m for m in self.moves[p][l] if m[1](L, C, V, m[0])] for p, l in enumerate(L)]
        for p, moves in enumerate(enabled):
            for m in moves:
                channel = m[4]
                if channel is None:
                    parts = [(p, m)]
                    if not any_committed or committed[p]:
                        yield self.step(L, C, V, parts)
                    continue
                name, index, sends = channel
                if not sends:
                    continue
                receivers = [[(q, r) for r in enabled[q] if r[4] == (name, index, False)] if q != p else []
                             for q in range(len(L))]
                if name in self.broadcast:
                    joining = [r for r in receivers if r]
                    for chosen in product(*joining):
                        parts = [(p, m)] + list(chosen)
                        if not any_committed or any(committed[q] for q, _ in parts):
                            yield self.step(L, C, V, parts)
                else:
                    for q, r in (x for rs in receivers for x in rs):
                        if not any_committed or committed[p] or committed[q]:
                            yield self.step(L, C, V, [(p, m), (q, r)])

    def reachable(self):
        """Every reachable state (L, C, V); TooLarge beyond the limit."""
        lay = self.layout
        start = (tuple(0 for _ in lay.processes), tuple(0 for _ in lay.clocks), tuple(0 for _ in INTS))
        if not self.keeps_invariants(*start):
            return set()
        seen = {start}
        frontier = [start]
        while frontier:
            state = frontier.pop()
            for succ in self.successors(*state):
                if succ is not None and succ not in seen:
                    seen.add(succ)
                    if len(seen) > self.limit:
                        raise TooLarge(f"more than {self.limit} states")
                    frontier.append(succ)
        return seen

    def reached(self, states, atoms):
        """Whether some state of states meets every atom of the generator's query texts."""
        test = self.layout.condition(atoms)
        return any(test(*state) for state in states)


def hand_made_cases():
    """Small networks with known answers: (name, processes, global clocks, broadcast channels,
    [(target atoms, reachable)])."""
    H = "g <= 10"

    def process(name, locations, edges, kinds=None, invariants=None, clocks=()):
        invariants = invariants or {}
        return Process(name, locations, {l: [H] + invariants.get(l, []) for l in locations},
                       {l: (kinds or {}).get(l) for l in locations}, list(clocks), edges)

    sender = process("P0", ["l0", "l1"], [Edge("l0", "l1", False, [], "b0!", ["h1 = 0"])])
    # A receiver with two receiving edges stays out only where both guards fail.
    two_edges = process("P1", ["l0", "l1"], [Edge("l0", "l1", False, ["h0 >= 5"], "b0?", []),
                                             Edge("l0", "l1", False, ["h0 <= 2"], "b0?", [])])
    # While P0 is in its committed l1, P1 cannot take the edge that v0 == 1 lets it take.
    committer = process("P0", ["l0", "l1", "l2"], [Edge("l0", "l1", False, [], None, ["v0 = 1"]),
                                                   Edge("l1", "l2", False, [], None, ["v0 = 2"])],
                        kinds={"l1": "committed"})
    waiter = process("P1", ["l0", "l1"], [Edge("l0", "l1", False, ["v0 == 1"], None, [])])
    urgent = process("P0", ["l0", "l1", "l2"], [Edge("l0", "l1", False, ["x0 >= 2"], None, ["x0 = 0"]),
                                                Edge("l1", "l2", False, [], None, [])],
                     kinds={"l1": "urgent"}, invariants={"l0": ["x0 <= 3"]}, clocks=["x0"])
    # A select picks the index of the channel array; only c[1] has a receiver.
    chooser = process("P0", ["l0", "l1"], [Edge("l0", "l1", True, [], "c[s]!", ["v0 = s", "ca[s] = g"])])
    taker = process("P1", ["l0", "l1"], [Edge("l0", "l1", False, ["g >= 3"], "c[1]?", ["h0 = ca[1]"])])
    return [
        ("two receiving edges", [sender, two_edges], ["g", "h0", "h1"], ["b0"],
         [(["P0.l1", "P1.l0", "h0 <= 2"], False), (["P0.l1", "P1.l0", "h0 >= 3"], True),
          (["P0.l1", "P1.l0", "h1 == 0", "h0 >= 5"], False), (["P0.l1", "P1.l0", "h1 == 0", "h0 == 4"], True),
          (["P0.l1", "P1.l1", "h1 == 0", "h0 == 7"], True)]),
        ("committed", [committer, waiter], ["g"], [],
         [(["P1.l1"], False), (["P0.l2", "v0 == 2"], True), (["P0.l1", "g >= 1"], True)]),
        ("urgent and invariant", [urgent], ["g"], [],
         [(["P0.l1", "g == 3"], True), (["P0.l1", "g == 4"], False), (["P0.l2", "g >= 4"], True),
          (["P0.l1", "P0.x0 >= 1"], False)]),
        ("select and clock array", [chooser, taker], ["g", "h0", "ca[0]", "ca[1]"], [],
         [(["P1.l1", "v0 == 1", "h0 == 0"], False), (["P1.l1", "v0 == 1", "g == 3", "h0 == 3"], True), (["P0.l1", "v0 == 0"], False),
          (["P1.l1", "g <= 2"], False), (["P1.l1", "g == 4", "ca[1] == 4", "h0 == 4"], True)]),
    ]


if __name__ == "__main__":
    wrong = 0
    for name, processes, clocks, broadcast, expected in hand_made_cases():
        explorer = DiscreteExplorer(processes, clocks, broadcast)
        states = explorer.reachable()
        for atoms, reachable in expected:
            got = explorer.reached(states, atoms)
            wrong += got != reachable
            print(f"{'ok   ' if got == reachable else 'WRONG'} {name}: E<> {' && '.join(atoms)}: {got}")
    raise SystemExit(1 if wrong else 0)
