/*
 * Supplies guards, updates and clock zones for small hand-built networks, and links named stages
 * into a chain that ends in a recording sink. A test runs beginSystem, adds its processes, runs
 * finishSystem and buildChain, then passes states to expand, whose successors gather in the sink.
 * Recorded states stay out of the System's free-state pool until the sink is cleared. The pool is
 * warmed to a fixed size, so comparing its free count with that size at teardown shows a lost
 * state. Channels and interned edge arrays are global and are cleared between tests.
 */
#include "support/successor_chain.h"

#include <sstream>

#include "explorer/adapter_stages.h"
#include "explorer/delay_filter.h"
#include "explorer/lazy_copy_filter.h"
#include "explorer/priority_filter.h"
#include "explorer/successor_filter.h"
#include "explorer/successor_filter_broadcast.h"
#include "explorer/transition_filter.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/basic_expressions.h"
#include "runtime/channel_registry.h"
#include "runtime/clock_constraints.h"
#include "runtime/edge_array.h"
#include "runtime/runtime_errors.h"

namespace {

class Assignment : public TrivialExpression {
  public:
    Assignment(Variable* variable, int32_t value) : variable(variable), value(value) {}
    // Shows visitors nothing, so a pass that walks expressions does not see that this node writes
    // the variable.
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState& state) override {
        variable->setValue(state, value);
        return 1;
    }

  private:
    Variable* variable;
    int32_t value;
};

class FailingWhenSet : public TrivialExpression {
  public:
    explicit FailingWhenSet(Variable* flag) : flag(flag) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState& state) override {
        // The flag is read from the state at each evaluation, so a test turns the failure on by
        // changing a variable and need not rebuild the network.
        if (flag->getValue(state) != 0) throw CannotEvaluateExpression("Division by zero", 0, 1);
        return 1;
    }

  private:
    Variable* flag;
};

class Equals : public TrivialExpression {
  public:
    Equals(Variable* variable, int32_t value) : variable(variable), value(value) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState& state) override { return variable->getValue(state) == value ? 1 : 0; }

  private:
    Variable* variable;
    int32_t value;
};

}  // namespace

ExpressionHandle constant(int32_t value) {
    return ExpressionHandle(new Constant(value));
}

ExpressionHandle clockBound(int32_t i, int32_t j, int32_t bound, bool strict) {
    return ExpressionHandle(new ClockExpr(
        ClockExpr::Term(constant(i), constant(j), constant(bound), strict, {}, {}, bound, bound, {})));
}

ExpressionHandle clockAtLeast(int32_t bound) {
    // Clock 0 is the reference clock, so a lower bound has to be turned round: x >= 3 becomes 0 -
    // x <= -3.
    return clockBound(0, 1, -bound);
}

ExpressionHandle clockAbove(int32_t bound) {
    return clockBound(0, 1, -bound, true);
}

ExpressionHandle clockAtMost(int32_t bound) {
    return clockBound(1, 0, bound);
}

// Narrows a zone over two clocks, the reference clock and x: xBetween(2, 5, true) adds 0 - x <= -2
// and x - 0 < 5, giving 2 <= x < 5. Any negative upper, not just -1, leaves out the upper bound.
dbm::fed_t xBetween(int32_t lower, int32_t upper, bool strictUpper) {
    dbm::fed_t zone(2);
    zone.setInit();
    dbm::constrain(zone, 0, 1, dbm::lessEqual(-lower));
    if (upper >= 0) dbm::constrain(zone, 1, 0, strictUpper ? dbm::lessThan(upper) : dbm::lessEqual(upper));
    return zone;
}

ExpressionHandle assign(Variable* variable, int32_t value) {
    return ExpressionHandle(new Assignment(variable, value));
}

ExpressionHandle failingWhenSet(Variable* flag) {
    return ExpressionHandle(new FailingWhenSet(flag));
}

ExpressionHandle equals(Variable* variable, int32_t value) {
    return ExpressionHandle(new Equals(variable, value));
}

bool RecordingSuccessorSink::put(Successor* successor) {
    // A null put holds no state to keep, so it is only counted and gets true even when `answer` is
    // false.
    if (successor == nullptr) {
        ++nullPuts;
        return true;
    }
    Record record{{}, successor->state, successor->predicate};
    // Edges are copied up to the null terminator, which is left out; recordedTransitions has to
    // add it again.
    for (const Edge* const* edge = successor->edges; *edge != nullptr; ++edge)
        record.edges.push_back(*edge);
    records.push_back(record);
    // The state is already recorded here, so the sink holds it until `clear` even when the answer
    // is false.
    return answer;
}

void RecordingSuccessorSink::clear() {
    // A record holds a plain pointer, so states must be released before the records go. A second
    // call finds no records and releases nothing twice.
    for (Record& record : records)
        record.state->release();
    records.clear();
    nullPuts = 0;
}

void registerSuccessorStages(FilterConfiguration& configuration) {
    configuration.set("transition-filter", createTransitionFilter);
    configuration.set("copy-filter", createLazyCopyFilter);
    configuration.set("successor-filter", createSuccessorFilter);
    // Shares its factory with "successor-filter", so both names resolve in a configuration.
    configuration.set("successor-filter-liveness", createSuccessorFilter);
    configuration.set("delay-filter", createDelayFilter);
    configuration.set("priority-filter", createPriorityFilter);
    configuration.set("query-filter", createQueryFilter);
    configuration.set("canonize-filter", createCanonizeZoneFilter);
}

void SuccessorChainFixture::SetUp() {
    ChannelRegistry::clear();
    registerSuccessorStages(*configuration);
}

// The order matters: recorded states go back first, or the pool check would count them as lost.
// Stages go before the System because they were given a plain pointer to it.
void SuccessorChainFixture::TearDown() {
    sink.clear();
    if (system) expectPoolBalanced("at the end of the test");
    stages.clear();
    system = nullptr;
    ChannelRegistry::clear();
    EdgeArrayPool::clear();
}

void SuccessorChainFixture::beginSystem(uint32_t locationCount) {
    system = SystemHandle(new System());
    system->reserveLocations(locationCount);
    // The reference clock must be added first: the guards and xBetween rely on it being clock 0
    // and on x being clock 1.
    system->addClock("t(0)", 0, false);
    clockX = system->addClock("x", 0, false);
}

void SuccessorChainFixture::finishSystem() {
    system->finaliseProcesses();
    warmPool();
}

void SuccessorChainFixture::warmPool() {
    // All states are taken before the first is released; releasing inside the first loop would
    // hand out the same one repeatedly. With 64 in the pool, a test that loses one state ends with
    // 63.
    std::vector<SymbolicState*> warm;
    for (size_t i = 0; i < warmPoolSize; ++i)
        warm.push_back(system->newSymbolicState());
    for (SymbolicState* state : warm)
        state->release();
}

SymbolicState* SuccessorChainFixture::initialState(const dbm::fed_t& zone) {
    SymbolicState* state = system->createInitialSymbolicState(nullptr);
    // Replaces the zone outright, without intersecting it with the invariant of the initial
    // location. The caller must release the state or hand it on.
    state->getZone() = zone;
    return state;
}

// Creates the stages, then links neighbours: for A, B, C the links are A to B, B to C and C to the
// recording sink. At least one name must yield a stage. A failed assertion leaves this method
// before the chain is started, but does not by itself stop the calling test.
void SuccessorChainFixture::buildChain(const std::vector<std::string>& names) {
    stages.clear();
    std::vector<pipeline::Connectable*> chain;
    for (const std::string& name : names) {
        pipeline::Connectable* stage = configuration->create(name.c_str());
        if (stage == nullptr) continue;
        stages.emplace_back(stage);
        chain.push_back(stage);
    }
    head = dynamic_cast<pipeline::Sink<SymbolicState>*>(chain.front());
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        auto* sender = dynamic_cast<pipeline::Generator<Successor>*>(chain[i]);
        auto* receiver = dynamic_cast<pipeline::Sink<Successor>*>(chain[i + 1]);
        ASSERT_NE(sender, nullptr) << names[i];
        ASSERT_NE(receiver, nullptr) << names[i + 1];
        sender->setSink(receiver);
    }
    auto* last = dynamic_cast<pipeline::Generator<Successor>*>(chain.back());
    ASSERT_NE(last, nullptr);
    last->setSink(&sink);
    // The System has to be set before the stages start.
    setProperty(pipeline::property::SYSTEM, system.get());
    startChain();
}

bool SuccessorChainFixture::expand(SymbolicState* state) {
    return head->put(state);
}

void SuccessorChainFixture::setProperty(const char* key, void* value) {
    for (auto& stage : stages)
        stage->setProperty(key, value);
}

void SuccessorChainFixture::startChain() {
    for (auto& stage : stages)
        stage->start();
}

void SuccessorChainFixture::expectPoolBalanced(const char* when) {
    EXPECT_EQ(system->getFreeStateCount(), warmPoolSize) << when;
}

std::string edgeName(const Edge* edge) {
    const Process* process = edge->getProcess();
    const std::vector<EdgeHandle>& edges = process->getEdges();
    // Edges are matched by address, so two edges with the same labels keep different names, such
    // as Q.e2 and Q.e3.
    for (size_t i = 0; i < edges.size(); ++i)
        if (edges[i].get() == edge) return process->name + ".e" + std::to_string(i);
    return "?";
}

std::string transitionName(const Edge* const* edges) {
    std::string text;
    for (; *edges != nullptr; ++edges) {
        if (!text.empty()) text += '+';
        text += edgeName(*edges);
    }
    return text;
}

std::vector<std::string> SuccessorChainFixture::recordedTransitions() const {
    std::vector<std::string> transitions;
    for (const RecordingSuccessorSink::Record& record : sink.records) {
        std::vector<const Edge*> edges = record.edges;
        // transitionName stops at a null pointer, so one is appended to a copy and the record
        // stays as it was.
        edges.push_back(nullptr);
        transitions.push_back(transitionName(edges.data()));
    }
    return transitions;
}

bool TransitionLog::put(Successor* successor) {
    const std::string text = transitionName(successor->edges);
    // A transition without edges gives an empty name, which is how the end-of-state marker is
    // recognised.
    transitions.push_back(text.empty() ? "end" : text);
    return true;
}

std::vector<std::string> SuccessorChainFixture::enumerateTransitions(
    pipeline::Filter<SymbolicState, Successor>& stage, SymbolicState* state) {
    TransitionLog log;
    // The log is local to this call, so the stage needs a new sink before it is used again.
    stage.setSink(&log);
    stage.setProperty(pipeline::property::SYSTEM, system.get());
    stage.start();
    stage.put(state);
    return log.transitions;
}
