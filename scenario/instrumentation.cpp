// The five passes that change the system's own templates so that the observer sees every chart
// message at the moment it happens and can tell who sent and who received it.
//
// A chart-message send is split in two through a new committed location: the first edge is the
// original synchronisation, the second repeats it on the observer's private copy of the channel, on
// which only the observer receives. The flag mayFire keeps every other chart-message send back while
// a sent message waits to be passed on, nxtCmt keeps sends from committed locations back while the
// observer itself is in a committed location, and src and dst record the identifiers of the last
// sender and receiver.
//
// Edges live in a double-ended queue, whose erase invalidates every pointer into it: the passes
// hold no edge pointer across an addEdge or an erase, and erase by position.
#include "scenario/translator.h"

#include "runtime/runtime_errors.h"

#include <boost/format.hpp>

#include <list>
#include <set>
#include <vector>

namespace Ardun {

namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A branch point is never committed.
bool isCommitted(const location_t* location) {
    return location != nullptr && location->uid.getType().is(COMMITTED);
}

ident_t endSymbol(const location_t* location, const branchpoint_t* branchpoint) {
    return location != nullptr ? location->uid : branchpoint->uid;
}

std::string channelName(const expression_t& sync) {
    return sync.getSymbol().getName();
}

bool dependsOnSelect(const expression_t& channel, const scope_t& select) {
    std::set<ident_t> read;
    channel.collectDependencies(read);
    for (uint32_t i = 0; i < select.getSize(); ++i) {
        if (read.count(select[i]) != 0) return true;
    }
    return false;
}

// The timed-automaton processes of the system, the observer left out.
bool isInstrumented(const instance_t& process, const ObserverNames& names) {
    return process.templ->isTA && process.templ->uid.getName() != names.templateName;
}

}  // namespace

edge_t& Translator::appendEdge(template_t& templ, const ident_t& source, const ident_t& target) {
    const int32_t number = templ.edges.empty() ? 0 : templ.edges.back().nr + 1;
    edge_t& edge = *templ.addEdge(source, target, false, "SKIP");
    edge.nr = number;
    // An empty select of its own: the current scope would list the globals as select variables.
    edge.select = scope_t::createChild(templ.frame);
    edge.prob = makeConstant(1);
    return edge;
}

void Translator::chooseChannelSuffix() {
    // Every global bearing the suffix clashes, not only channels: declareChannel takes whatever
    // already bears a copy's name.
    const scope_t& globals = system->getGlobals().frame;
    auto clashes = [&](const std::string& suffix) {
        for (uint32_t i = 0; i < globals.getSize(); ++i) {
            if (endsWith(globals[i].getName(), suffix)) return true;
        }
        return false;
    };
    for (int32_t counter = 0; clashes(names.suffix); ++counter)
        names.suffix = "_o" + std::to_string(counter);
}

void Translator::instrumentMessageSends() {
    declareFlag(names.mayFireName, true);

    // The edges to split are copied first: splitting adds to and erases from the same queue.
    std::vector<std::vector<edge_t>> sends;
    for (instance_t& process : system->getProcesses()) {
        std::vector<edge_t>& processSends = sends.emplace_back();
        if (!isInstrumented(process, names)) continue;
        for (const edge_t& edge : process.templ->edges) {
            if (edge.sync.empty() || edge.sync.getSync() != 1 || !carriesChartMessage(edge, process))
                continue;
            // The second edge repeats the channel without the first edge's select values, so a
            // channel chosen by a select variable could not be repeated: refused before any edge
            // is split.
            if (dependsOnSelect(edge.sync[0], edge.select)) {
                throw RuntimeError(
                    (boost::format("$Chart_message_on_a_channel_chosen_by_a_select_variable: %1%") %
                     edge.sync.toString())
                        .str());
            }
            processSends.push_back(edge);
        }
    }

    currentEdge = nullptr;
    auto processSends = sends.begin();
    for (instance_t& process : system->getProcesses()) {
        template_t& templ = *process.templ;
        int32_t counter = 0;
        for (const edge_t& send : *processSends++) {
            std::string name = "o_id" + std::to_string(counter++);
            ident_t taken;
            while (templ.frame.resolve(name, taken))
                name = "o_" + name;
            // A send into a branch point has no invariant to keep; its second edge ends at the branch
            // point.
            expression_t invariant;
            if (send.dst != nullptr && !send.dst->invariant.empty())
                invariant = send.dst->invariant.deepClone();
            ident_t waiting = templ.addLocation(name, invariant, expression_t())->uid;
            waiting.setType(type_t::createPrefix(waiting.getType(), COMMITTED));

            const expression_t& sync = send.sync;
            edge_t& first = appendEdge(templ, endSymbol(send.src, send.srcb), waiting);
            first.sync = sync;
            first.assign = appendFlagClear(send.assign, names.mayFireName);
            first.guard = guardWithFlag(send.guard, names.mayFireName, true);
            // The edge taken in place of the original keeps its select values and its weight.
            first.select = send.select;
            first.prob = send.prob;

            const ident_t channel = sync.getSymbol();
            const ident_t copy = declareChannel(sync, channel.getName() + names.suffix);
            edge_t& second = appendEdge(templ, waiting, endSymbol(send.dst, send.dstb));
            second.guard = makeConstant(1);
            second.assign = makeBoolAssignment(names.mayFireName, true);
            second.sync = sync.cloneReplacingSymbol(channel, copy);

            for (size_t position = 0; position < templ.edges.size(); ++position) {
                if (templ.edges[position].nr == send.nr) {
                    templ.edges.erase(templ.edges.begin() + static_cast<std::ptrdiff_t>(position));
                    break;
                }
            }
        }
    }
}

void Translator::renameObserverChannels() {
    for (edge_t& edge : observer->templ->edges) {
        if (edge.sync.empty()) continue;
        const ident_t channel = edge.sync.getSymbol();
        const ident_t copy = declareChannel(edge.sync, channel.getName() + names.suffix);
        edge.sync = edge.sync.cloneReplacingSymbol(channel, copy);
    }
}

void Translator::instrumentCommitted() {
    declareFlag(names.nxtCmtName, false);

    for (edge_t& edge : observer->templ->edges) {
        if (isCommitted(edge.dst)) {
            edge.assign = appendBoolAssignment(edge.assign, names.nxtCmtName, true);
        } else if (isCommitted(edge.src)) {
            edge.assign = appendFlagClear(edge.assign, names.nxtCmtName);
        }
    }

    for (instance_t& process : system->getProcesses()) {
        for (edge_t& edge : process.templ->edges) {
            if (edge.sync.empty() || endsWith(channelName(edge.sync), names.suffix)) continue;
            if (isCommitted(edge.src) && edge.sync.getSync() == 1 && carriesChartMessage(edge, process))
                edge.guard = guardWithFlag(edge.guard, names.nxtCmtName, false);
        }
    }
}

void Translator::recordSenderAndReceiver() {
    for (instance_t& process : system->getProcesses()) {
        for (edge_t& edge : process.templ->edges) {
            if (edge.sync.empty() || !carriesChartMessage(edge, process)) continue;
            if (endsWith(channelName(edge.sync), names.suffix)) continue;
            const int32_t identifier = processIds[process.uid.getName()];
            edge.assign = edge.sync.getSync() == 1
                              ? appendIntAssignment(edge.assign, names.srcName, identifier)
                              : appendIntAssignment(edge.assign, names.dstName, identifier);
        }
    }
}

}  // namespace Ardun
