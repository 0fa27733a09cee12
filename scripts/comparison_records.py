"""Records of a random comparison against a reference, shared by the comparison scripts.

`draw_networks` draws the random networks with their queries and keeps each model in OUT/models/;
`location_xml` and `transition_xml` write the locations and edges of a random template;
`start_runs` starts one server per query and option set, the reference first. Each comparison is a
dict with at least id, model, query, options, size, answer, reference and outcome; answer and
reference are the dicts of server_replies.run_server. `Recorder` writes every
comparison as one JSON line to OUT/results.jsonl and keeps the model of each failing one in
OUT/failures/ with a note; `summary_tail` lists the smallest failing models, `feature_lines` counts the
models by feature and `write_summary` saves the summary as OUT/summary.txt.
"""

import json
import os
import sys
import threading
from xml.sax.saxutils import escape

from server_replies import run_server


def draw_networks(gen, models, tag, out):
    """Draws the networks with gen.network() and their queries with gen.queries(net); each model is
    kept as OUT/models/TAG-mN.xml. Returns (name, net, queries) per network."""
    nets = []
    for m in range(models):
        net = gen.network()
        name = f"{tag}-m{m}"
        with open(os.path.join(out, "models", name + ".xml"), "w") as f:
            f.write(net.xml)
        nets.append((name, net, gen.queries(net)))
    return nets


def location_xml(rng, template, name, invariants, features, first):
    """A location of the template with the conjunction of its invariants (none when empty); one but the
    first is committed one time in ten and urgent one time in ten, which features records."""
    out = [f'<location id="{template}{name}"><name>{name}</name>']
    if invariants:
        out.append(f'<label kind="invariant">{escape(" && ".join(invariants))}</label>')
    kind = rng.random()
    if not first and kind < 0.1:
        out.append("<committed/>")
        features.add("committed")
    elif not first and kind < 0.2:
        out.append("<urgent/>")
        features.add("urgent")
    out.append("</location>")
    return "".join(out)


def transition_xml(template, source, target, guard, sync, assign, select=None):
    """An edge of the template: the conjunction of the guards, the synchronisation and the updates, each
    only where there is one."""
    out = [f'<transition><source ref="{template}{source}"/><target ref="{template}{target}"/>']
    if select:
        out.append(f'<label kind="select">{select}</label>')
    if guard:
        out.append(f'<label kind="guard">{escape(" && ".join(guard))}</label>')
    if sync:
        out.append(f'<label kind="synchronisation">{sync}</label>')
    if assign:
        out.append(f'<label kind="assignment">{escape(", ".join(assign))}</label>')
    out.append("</transition>")
    return "".join(out)


def start_runs(pool, server, nets, option_sets, timeout):
    """Submits one server run per query and option set to the pool, the reference's options first.
    Returns (name, net, q, query, runs) per query, runs the futures in the order of option_sets."""
    pending = []
    for name, net, queries in nets:
        for q, query in enumerate(queries):
            runs = [pool.submit(run_server, server, net.xml, o, query, timeout) for o in option_sets]
            pending.append((name, net, q, query, runs))
    return pending


def shown(a):
    if a["kind"] == "answer":
        return f"{a['verdict']} {a['text']}".strip()
    return f"{a['kind']}: {a['text']}"


def options_text(record):
    return " / ".join(record["options"]) or "(default)"


class Recorder:
    def __init__(self, out, failing, remark=lambda record: ""):
        """failing: the outcomes that are failures; remark: an extra line for a failure's note."""
        self.lock = threading.Lock()
        self.out = out
        self.failing = failing
        self.remark = remark
        os.makedirs(os.path.join(out, "failures"), exist_ok=True)
        os.makedirs(os.path.join(out, "models"), exist_ok=True)
        self.results = open(os.path.join(out, "results.jsonl"), "w")
        self.records = []
        self.noted = set()  # models whose note this run has begun, so a reused OUT gets fresh notes

    def add(self, record, net):
        with self.lock:
            self.records.append(record)
            self.results.write(json.dumps(record) + "\n")
            self.results.flush()
            if record["outcome"] not in self.failing:
                return
            stem = os.path.join(self.out, "failures", record["model"])
            fresh = record["model"] not in self.noted
            self.noted.add(record["model"])
            if fresh:
                with open(stem + ".xml", "w") as f:
                    f.write(net.xml)
            with open(stem + ".txt", "w" if fresh else "a") as f:
                f.write(f"{record['id']} ({record['outcome']})\n"
                        f"  query:     {record['query']}\n"
                        f"  options:   {options_text(record)}\n"
                        f"  answer:    {shown(record['answer'])}\n"
                        f"  reference: {shown(record['reference'])}\n" + self.remark(record))
            print(f"{record['outcome'].upper()} {record['id']}: {record['query']}"
                  f" [{options_text(record)}] {shown(record['answer'])}"
                  f" vs reference {shown(record['reference'])}", file=sys.stderr, flush=True)


def summary_tail(records, failing):
    """The lines that list the ten smallest models with a failure, one failure each."""
    bad = [r for r in records if r["outcome"] in failing]
    if not bad:
        return []
    lines = ["smallest failing models (failures/):"]
    seen = set()
    for r in sorted(bad, key=lambda r: (r["size"], r["id"])):
        if r["model"] in seen:
            continue
        seen.add(r["model"])
        lines.append(f"  {r['model']}.xml ({r['size']} bytes): {r['query']}"
                     f" [{options_text(r)}] {shown(r['answer'])} vs reference {shown(r['reference'])}")
        if len(seen) == 10:
            break
    return lines


def feature_lines(records):
    """The lines that count the models with each feature the records name; none without features."""
    features = sorted({f for r in records for f in r["features"]})
    if not features:
        return []
    return ["models by feature:"] + [
        f"  {feature:17} {len({r['model'] for r in records if feature in r['features']})}" for feature in features]


def kind_lines(records, failing, counted):
    """A line per query kind: its failures, the records `counted` accepts, and its comparisons."""
    kinds = {}
    for r in records:
        kinds.setdefault(r["kind"], []).append(r)
    return [f"  {kind:17} {sum(1 for r in rs if r['outcome'] in failing)}"
            f" / {sum(1 for r in rs if counted(r))} / {len(rs)}" for kind, rs in sorted(kinds.items())]


def write_summary(out, lines):
    text = "\n".join(lines)
    with open(os.path.join(out, "summary.txt"), "w") as f:
        f.write(text + "\n")
    return text
