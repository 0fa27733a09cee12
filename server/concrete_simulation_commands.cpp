/*
 * Answers a client that steps through concrete states, in which each clock has one numeric value.
 * A successor request is read whole, turned into a state and a sorted, interned edge list, checked
 * against locations, guards, receivers and the offered transitions, and only then applied. The new
 * state is written first, then the transitions enabled from it, then its Gantt bars. For the last
 * two the discrete part is copied into a symbolic state, whose zones give the possible delays.
 * Refusals are thrown, and the command loop then discards the reply built so far.
 */
#include "server/concrete_simulation_commands.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "explorer/stage_by_name.h"
#include "foundation/base/exceptions.h"
#include "foundation/dbm/raw_bound.h"
#include "foundation/pipeline/connectable_collection.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/channel_registry.h"
#include "runtime/concrete_state.h"
#include "runtime/edge.h"
#include "runtime/edge_array.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/stopped_clocks.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "server/concrete_broadcast_receivers.h"
#include "server/concrete_offered_step.h"
#include "server/concrete_state_text.h"
#include "server/concrete_transition_printing.h"
#include "server/protocol_errors.h"
#include "server/reply_writer.h"
#include "server/request_reader.h"
#include "server/state_text.h"

namespace {

// An edge named by its template edges: (edge number, select values) each, in sorted order.
using EdgeReferences = std::vector<std::pair<int32_t, std::vector<int32_t>>>;

// `what` names the field in the refusal.
uint32_t readCount(std::istream& in, const char* what) {
    // Reading into a signed 64-bit value lets both -1 and 3000000000 be recognised and refused, so
    // callers can cast the result to int32_t without changing it.
    int64_t value;
    if (!(in >> value) || value < 0 || value > INT32_MAX) throwBadInteger(what);
    return static_cast<uint32_t>(value);
}

// The references gathered per process, the processes in the order of their first reference. One list
// per process at most, however many references the client sends.
std::vector<std::pair<int32_t, EdgeReferences>> readReferences(std::istream& in, const System& system) {
    // Each reference is a process number, a transition number, a value count and then that many
    // select values.
    std::vector<std::pair<int32_t, EdgeReferences>> gathered;
    const uint32_t count = readCount(in, "the number of template transitions");
    const auto processCount = static_cast<int32_t>(system.getStaticProcesses().size());
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t process = readCount(in, "a process number");
        const uint32_t number = readCount(in, "a transition number");
        const uint32_t valueCount = readCount(in, "a select value count");
        std::vector<int32_t> values;
        for (uint32_t v = 0; v < valueCount; ++v) {
            int32_t value;
            if (!(in >> value)) throwBadInteger("a select value");
            values.push_back(value);
        }
        // Checked before the list is searched, so `gathered` holds at most one entry per static
        // process and the caller looks up only processes that exist.
        if (process >= static_cast<uint32_t>(processCount)) throw ProtocolError("Invalid process number");
        auto list = std::find_if(gathered.begin(), gathered.end(), [process](const auto& entry) {
            return entry.first == static_cast<int32_t>(process);
        });
        // References to processes 2, 0, 2 give two entries: process 2 with both of its references,
        // then process 0 with one.
        if (list == gathered.end())
            list = gathered.insert(gathered.end(), {static_cast<int32_t>(process), {}});
        list->second.emplace_back(static_cast<int32_t>(number), std::move(values));
    }
    return gathered;
}

// Judged from the edge's set of possible channels, so no state is needed: sending channels are
// positive there, receiving ones are not.
bool sends(const Edge& edge) {
    const Edge::ChannelSet& channels = edge.getChannels();
    return std::any_of(channels.begin(), channels.end(), [](int32_t value) { return value > 0; });
}

// A broadcast moves every process that can receive it and no other: the sender's partners must be
// receivers on its channel, and each process left out must have no receiving edge whose guards hold.
bool takesEveryReceiver(const Edge* const* transition, ConcreteState& state) {
    // The empty step has no sender whose channel could be evaluated.
    if (transition[0] == nullptr) return true;
    // Relies on the sender standing first, which the sort in the successor handler sees to.
    const int32_t channel = transition[0]->evaluateSync(state);
    if (!ChannelRegistry::isBroadcastSend(channel)) return true;
    for (const Edge* const* edge = transition + 1; *edge != nullptr; ++edge)
        if ((*edge)->evaluateSync(state) != -channel) return false;
    // `moves` is asked first, so guards are evaluated only for processes the step leaves out.
    for (const ProcessHandle& process : state.getSystem()->getStaticProcesses())
        if (!moves(transition, *process) && mustReceive(*process, channel, state)) return false;
    return true;
}

// Both sides are sorted before they are compared, so the client may name the template edges of one
// edge in any order: (3, {0}), (1, {}) finds the same edge as (1, {}), (3, {0}). A reference sent
// twice counts twice and so does not match an edge that has it once. The result is never null, as
// a failed search throws.
const Edge* findEdge(const Process& process, EdgeReferences wanted) {
    std::sort(wanted.begin(), wanted.end());
    for (const EdgeHandle& edge : process.getEdges()) {
        EdgeReferences own;
        for (const Edge::Reference& reference : edge->getReferences())
            own.emplace_back(reference.number, reference.values);
        std::sort(own.begin(), own.end());
        if (own == wanted) return edge.get();
    }
    throw ProtocolError("Invalid edge!!!");
}

// Builds a chain of stages and sends one state through it: transition stage, copy stage if there
// is one, concrete source, successor stage, printer. The printer writes to the session's output
// while the state passes through.
void writeEnabledTransitions(Session& session, ModelChecker& checker, ConcreteState& successor,
                             SymbolicState& symbolic) {
    FilterConfiguration& registry = checker.getFilterConfiguration();
    System* system = checker.getSystem().get();
    using SuccessorStage = pipeline::Filter<Successor, Successor>;
    pipeline::ConnectableCollection stages;
    auto* transition =
        createStage<pipeline::Filter<SymbolicState, Successor>>(registry, "transition-filter", stages);
    auto* successorStage = createStage<SuccessorStage>(registry, "successor-filter", stages);
    auto* copy = createStage<SuccessorStage>(registry, "copy-filter", stages);
    auto* source = new ConcreteSourceFilter(successor);
    stages.add(source);
    // Priorities and receivers' clock guards cut a source into parts that time may enter and leave
    // more than once.
    auto* printer = new PrintConcreteTransitionSink(
        *system, successor, session.out, system->hasPriorities || system->hasGuardedBroadcastReceivers);
    stages.add(printer);
    if (transition == nullptr) throw Bug("No transition filter");
    // The printer reads the source of each transition as the successor stage records it.
    if (successorStage == nullptr) throw Bug("No successor filter");

    successorStage->setSink(printer);
    source->setSink(successorStage);
    // The chain is joined from its end towards its start, with `tail` as the stage that the next
    // one must feed. Without a copy stage the transition stage feeds the concrete source directly.
    pipeline::Sink<Successor>* tail = source;
    if (copy != nullptr) {
        copy->setSink(tail);
        tail = copy;
    }
    transition->setSink(tail);
    // Gives the stages the printer's own record to fill, which has to be known before they start.
    stages.setProperty(pipeline::property::RECORD_SOURCE, printer->getRecordedSource());
    stages.setProperty(pipeline::property::SYSTEM, system);
    stages.start();
    // The stages get a clone because the caller goes on to release `symbolic` itself.
    transition->put(symbolic.clone());
    stages.finish();
}

// One stretch of delays, counted from the successor state, in which a chart entry's condition
// holds. `chart` is the index of the chart, and a strict flag means that the end itself is
// excluded.
struct GanttBar {
    size_t chart;
    int32_t value;
    double start;
    bool startStrict;
    double end;
    bool endStrict;
};

// An entry can yield several bars or none. Where time can pass, its condition is evaluated on a
// symbolic state and the resulting zone is turned into delays; where it cannot, the concrete state
// alone decides.
std::vector<GanttBar> collectGanttBars(System& system, ConcreteState& successor) {
    std::vector<GanttBar> bars;
    if (system.getGanttCharts().empty()) return bars;
    SymbolicState* symbolic = system.newSymbolicState();
    successor.copyDiscreteTo(*symbolic);
    try {
        StoppedClocks stopped(successor, static_cast<uint32_t>(successor.getClockValuation().total));
        const bool canDelay = successor.canDelay(static_cast<const char*>(nullptr));
        const double* valuation = successor.getClockValuation().values;
        const auto& charts = system.getGanttCharts();
        for (size_t chart = 0; chart < charts.size(); ++chart)
            for (const auto& [condition, value] : charts[chart].entries) {
                // Without delay only the present instant counts, so an entry that holds gets the
                // closed bar from 0 to 0.
                if (!canDelay) {
                    if (condition->evaluate(successor) != 0)
                        bars.push_back({chart, value->evaluate(successor), 0, false, 0, false});
                    continue;
                }
                // Evaluating a condition can narrow the zone of the state it is given, so each
                // entry starts from a fresh clone; otherwise a bound such as x <= 3 in one entry
                // would also cut the next one.
                SymbolicState* restricted = symbolic->clone();
                try {
                    // A nonzero result is not enough, since the clock bounds may have left the
                    // zone empty.
                    if (condition->evaluate(*restricted) != 0 && !restricted->getZone().isEmpty()) {
                        const dbm::fed_t zone = restricted->getZone();
                        const uint32_t dim = zone.getDimension();
                        // A zone may consist of several parts, each giving its own bar: parts
                        // reached after delays 0 to 2 and 5 to 7 become two bars with the entry's
                        // value.
                        for (const dbm::matrix_t& matrix : zone) {
                            GanttBar bar{chart, 0, 0, false, 0, false};
                            double delay;
                            // A part that waiting cannot reach is skipped: with x running and at
                            // 4, no delay leads into x <= 3. Only the limits are used, not
                            // `delay`.
                            if (!matrix.getMinDelay(valuation, dim, &delay, &bar.start, &bar.startStrict,
                                                    stopped.bits()) ||
                                !matrix.getMaxDelay(valuation, dim, &delay, &bar.end, &bar.endStrict,
                                                    stopped.bits()))
                                continue;
                            bar.value = value->evaluate(*restricted);
                            bars.push_back(bar);
                        }
                    }
                } catch (...) {
                    // States are released by hand, so this handler frees the clone and the outer
                    // one frees `symbolic` when an evaluation throws.
                    restricted->release();
                    throw;
                }
                restricted->release();
            }
    } catch (...) {
        symbolic->release();
        throw;
    }
    symbolic->release();
    return bars;
}

}  // namespace

// Sends the state alone, without transitions or bars. A client can get those by sending the state
// back with an empty step.
void handleConcreteGetInitial(Session& session) {
    ModelChecker& checker = session.state.obtainModelChecker();
    writeText(session.out, "ok\n");
    std::unique_ptr<ConcreteState> state(checker.getSystem()->createInitialConcreteState());
    writeConcreteState(session.out, *state);
    session.out << "\n.\n";
    session.out.flush();
}

void handleConcreteGetSuccessor(Session& session) {
    // The state and the chosen transition run up to one end mark. Whether they arrived whole matters
    // only once there is a model to read them for.
    std::string request;
    // The request is taken off the input before anything can throw, or the command loop would read
    // its remaining lines as commands.
    const bool whole = readToEndMark(session.in, request);
    ModelChecker& checker = session.state.obtainModelChecker();
    if (!whole) throw ProtocolError("$State_inconsistent_with_current_system");
    System& system = *checker.getSystem();
    std::istringstream in(request);
    // The initial state only provides an object of the right shape, which the client's values then
    // fill.
    std::unique_ptr<ConcreteState> state(system.createInitialConcreteState());
    readConcreteState(in, *state);
    // Time leaves the reference clock at 0 in every concrete state. Another value would make the
    // invariants, which compare clocks with it, and the delay they allow, which reads each clock
    // alone, disagree about the same state.
    double reference;
    state->getClockValue(0, reference);
    if (reference != 0 || !system.checkInvariants(*state, nullptr))
        throw ProtocolError("$State_violates_invariant");

    // Holds one edge per process, because all references to the same process were gathered into
    // one list.
    std::vector<const Edge*> edges;
    for (auto& [process, references] : readReferences(in, system))
        edges.push_back(findEdge(*system.getProcess(process), std::move(references)));
    // The step is the transition whatever order the client names its processes in: the sender's
    // update before the receivers', theirs in process order, as a search takes it.
    std::sort(edges.begin(), edges.end(), [](const Edge* first, const Edge* second) {
        // False sorts before true, so a sender in process 2, keyed (false, 2), comes before a
        // receiver in process 0, keyed (true, 0).
        return std::pair(!sends(*first), first->getProcess()->getIndex()) <
               std::pair(!sends(*second), second->getProcess()->getIndex());
    });
    // Added after sorting, since the comparison dereferences each pointer. The loops below stop at
    // this null.
    edges.push_back(nullptr);
    const Edge* const* transition = EdgeArrayPool::intern(edges.data());
    skipToEndMark(in);

    for (const Edge* const* edge = transition; *edge != nullptr; ++edge) {
        const Process& process = *(*edge)->getProcess();
        if (state->getLocation(process.getIndex()) != (*edge)->source)
            throw ProtocolError("Process %s is not in the source location of the chosen transition",
                                process.name.c_str());
    }
    // Every guard reads the state the step starts from, before any process moves.
    for (const Edge* const* edge = transition; *edge != nullptr; ++edge)
        if (!(*edge)->evaluateGuard(*state) || !(*edge)->evaluateClockGuard(*state))
            throw ProtocolError("$State_does_not_satisfy_guards_of_transition");
    // Both checks are needed. If two receivers are able to take part and the step names one,
    // isStepOffered accepts it as part of the offered broadcast, and only takesEveryReceiver
    // refuses it.
    if (!takesEveryReceiver(transition, *state) || !isStepOffered(checker, *state, transition))
        throw ProtocolError("$State_does_not_satisfy_guards_of_transition");
    // All processes move before the invariants are checked again, so that check applies to the
    // target locations and the updated values.
    for (const Edge* const* edge = transition; *edge != nullptr; ++edge)
        state->setLocation((*edge)->getProcess()->getIndex(), (*edge)->target);
    system.applyUpdates(*state, transition);
    if (!system.checkInvariants(*state, nullptr)) throw ProtocolError("$State_violates_invariant");
    session.out << "ok\n";
    writeConcreteState(session.out, *state);

    SymbolicState* symbolic = system.newSymbolicState();
    try {
        state->copyDiscreteTo(*symbolic);
        const dbm::fed_t& zone = symbolic->getZone();
        // `zone` is a reference and the invariants are checked first, so the containment test sees
        // any narrowing they cause. The concrete clock values must lie in the very zone from which
        // the transitions are computed.
        if (!system.checkInvariants(*symbolic, nullptr) ||
            !zone.contains(state->getClockValuation().values, zone.getDimension()))
            throw ProtocolError("$State_violates_invariant");
        session.out << "ok\n";
        writeEnabledTransitions(session, checker, *state, *symbolic);
        session.out << "\n.\n";
        session.out.flush();
    } catch (...) {
        symbolic->release();
        throw;
    }
    symbolic->release();

    // Collected before anything is written because the reply starts with their number, which is
    // known only once unreachable parts have been dropped.
    const std::vector<GanttBar> bars = collectGanttBars(system, *state);
    session.out << bars.size() << " ";
    for (const GanttBar& bar : bars) {
        session.out << bar.chart << " " << bar.value << " ";
        writeBound(session.out, bar.startStrict, bar.start);
        writeBound(session.out, bar.endStrict, bar.end);
    }
    session.out << "\n.\n";
    session.out.flush();
}

void handleConcreteModelCheck(Session& session) {
    writeText(session.out, "ok\n.\n");
}
