// Test support for the successor stages: clock guards and updates over hand-built networks, a sink
// that records what reaches it, and a fixture that builds a System, chains the stages and checks that
// every state taken from the free-state pool went back to it.
#ifndef KALVEX_TESTS_EXPLORER_SUPPORT_SUCCESSOR_CHAIN_H
#define KALVEX_TESTS_EXPLORER_SUPPORT_SUCCESSOR_CHAIN_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/dbm/federation.h"
#include "foundation/pipeline/stage.h"
#include "runtime/expression.h"
#include "runtime/filter_configuration.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "runtime/variables.h"
#include "tests/runtime/support/network_builder.h"

ExpressionHandle constant(int32_t value);
// x_i - x_j <= bound (or < bound).
ExpressionHandle clockBound(int32_t i, int32_t j, int32_t bound, bool strict = false);
// Clock 1 at least / more than / at most `bound`.
ExpressionHandle clockAtLeast(int32_t bound);
ExpressionHandle clockAbove(int32_t bound);
ExpressionHandle clockAtMost(int32_t bound);
// lower <= x <= upper over t(0) and x (upper -1: unbounded); strict upper bound when asked.
dbm::fed_t xBetween(int32_t lower, int32_t upper, bool strictUpper = false);
// An update that sets the variable (a clock resets) and answers 1.
ExpressionHandle assign(Variable* variable, int32_t value);
// A guard or update whose evaluation fails as the byte-code machine's errors do while the variable is
// not 0, and answers 1 otherwise.
ExpressionHandle failingWhenSet(Variable* flag);
// An integer guard that holds while the variable has the value.
ExpressionHandle equals(Variable* variable, int32_t value);

// "<process>.e<index of the edge in its process>".
std::string edgeName(const Edge* edge);
// The edges joined by "+".
std::string transitionName(const Edge* const* edges);

// Everything that reaches it: per successor a copy of the transition, the state (owned until
// `clear`) and the predicate; null puts are counted.
class RecordingSuccessorSink : public pipeline::Sink<Successor> {
  public:
    struct Record {
        std::vector<const Edge*> edges;
        SymbolicState* state;
        ExpressionHandle predicate;
    };

    ~RecordingSuccessorSink() override { clear(); }
    bool put(Successor* successor) override;
    // Gives every recorded state back.
    void clear();

    std::vector<Record> records;
    int32_t nullPuts = 0;
    // The answer of every put with an item.
    bool answer = true;
};

// Lists the transitions as "P.e0+Q.e1", and "end" for the end-of-state marker, without taking the
// state.
class TransitionLog : public pipeline::Sink<Successor> {
  public:
    bool put(Successor* successor) override;
    std::vector<std::string> transitions;
};

// Enters the stages of this library under their standard names.
void registerSuccessorStages(FilterConfiguration& configuration);

class SuccessorChainFixture : public ::testing::Test {
  protected:
    static constexpr size_t warmPoolSize = 64;

    void SetUp() override;
    // Every state back in the pool (none lost, none given back twice), then the System goes.
    void TearDown() override;

    // A System with the reference clock and the clock x; locations for `locationCount`.
    void beginSystem(uint32_t locationCount);
    // Finalises the processes and warms the pool.
    void finishSystem();
    // Fills the pool, so a test that uses fewer states than the pool holds finds exactly that many
    // back at the end.
    void warmPool();
    SymbolicState* initialState(const dbm::fed_t& zone);
    // The stages by name from the configuration, linked in order to `sink`, configured with the
    // System and started; null entries are skipped. `head` is the first stage when it takes states.
    void buildChain(const std::vector<std::string>& names);
    // Hands the state to the head of the chain.
    bool expand(SymbolicState* state);
    void setProperty(const char* key, void* value);
    void startChain();
    // The free-state pool holds every state again.
    void expectPoolBalanced(const char* when);
    // The recorded transitions as "P.e0+Q.e1" per successor.
    std::vector<std::string> recordedTransitions() const;
    // The transitions a transition stage enumerates from the state, as "P.e0+Q.e1", and "end" for the
    // end-of-state marker; the state stays with the test.
    std::vector<std::string> enumerateTransitions(pipeline::Filter<SymbolicState, Successor>& stage,
                                                  SymbolicState* state);

    SystemHandle system;
    Variable* clockX = nullptr;
    FilterConfigurationHandle configuration{new FilterConfiguration()};
    std::vector<std::unique_ptr<pipeline::Connectable>> stages;
    pipeline::Sink<SymbolicState>* head = nullptr;
    RecordingSuccessorSink sink;
};

#endif
