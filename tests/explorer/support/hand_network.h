// Expressions and networks built by hand for the search tests: clock constraints, variable tests and
// updates that stand in for compiled guards, invariants and assignments, and a Fischer-like mutual
// exclusion network of N processes.
#ifndef KALVEX_TESTS_EXPLORER_SUPPORT_HAND_NETWORK_H
#define KALVEX_TESTS_EXPLORER_SUPPORT_HAND_NETWORK_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/dbm/raw_bound.h"
#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "runtime/public_state.h"
#include "runtime/system.h"
#include "runtime/variables.h"
#include "tests/runtime/support/network_builder.h"

// x_i - x_j within the raw bound.
inline ExpressionHandle clockBound(int32_t i, int32_t j, dbm::RawBound bound) {
    return ExpressionHandle(
        new SimpleConstraintExpr({static_cast<uint32_t>(i), static_cast<uint32_t>(j), bound}));
}
inline ExpressionHandle clockAtMost(int32_t clock, int32_t value) {
    return clockBound(clock, 0, dbm::lessEqual(value));
}
inline ExpressionHandle clockAbove(int32_t clock, int32_t value) {
    return clockBound(0, clock, dbm::lessThan(-value));
}
inline ExpressionHandle clockAtLeast(int32_t clock, int32_t value) {
    return clockBound(0, clock, dbm::lessEqual(-value));
}

// variable == value.
class VariableIs : public TrivialExpression {
  public:
    VariableIs(Variable* variable, int32_t value) : variable(variable), value(value) {
        reads.insert(static_cast<int32_t>(variable->getIndex()));
    }
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState& state) override { return variable->getValue(state) == value ? 1 : 0; }

  private:
    Variable* variable;
    int32_t value;
};

// Assigns values to variables (a clock variable is reset to the value), in order.
class Assign : public TrivialExpression {
  public:
    explicit Assign(std::vector<std::pair<Variable*, int32_t>> assignments)
        : assignments(std::move(assignments)) {
        for (const auto& assignment : this->assignments)
            writes.insert(static_cast<int32_t>(assignment.first->getIndex()));
    }
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState& state) override {
        for (const auto& [variable, value] : assignments)
            variable->setValue(state, value);
        return 1;
    }

  private:
    std::vector<std::pair<Variable*, int32_t>> assignments;
};

// variable += delta, guarded by variable < limit.
class Increment : public TrivialExpression {
  public:
    Increment(Variable* variable, int32_t delta) : variable(variable), delta(delta) {
        reads.insert(static_cast<int32_t>(variable->getIndex()));
        writes.insert(static_cast<int32_t>(variable->getIndex()));
    }
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState& state) override {
        variable->setValue(state, variable->getValue(state) + delta);
        return 1;
    }

  private:
    Variable* variable;
    int32_t delta;
};

// variable < limit.
class VariableBelow : public TrivialExpression {
  public:
    VariableBelow(Variable* variable, int32_t limit) : variable(variable), limit(limit) {
        reads.insert(static_cast<int32_t>(variable->getIndex()));
    }
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState& state) override { return variable->getValue(state) < limit ? 1 : 0; }

  private:
    Variable* variable;
    int32_t limit;
};

// Process `process` is in `location`.
class InLocation : public TrivialExpression {
  public:
    InLocation(int32_t process, const Location* location) : process(process), location(location) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState& state) override { return state.getLocation(process) == location ? 1 : 0; }

  private:
    int32_t process;
    const Location* location;
};

inline ExpressionHandle variableIs(Variable* variable, int32_t value) {
    return ExpressionHandle(new VariableIs(variable, value));
}
inline ExpressionHandle assign(std::vector<std::pair<Variable*, int32_t>> assignments) {
    return ExpressionHandle(new Assign(std::move(assignments)));
}
inline ExpressionHandle always() {
    return ExpressionHandle(new Constant(1));
}

// Sets the guards and update of an edge built by ProcessBuilder.
inline Edge& withLabels(Edge& edge, ExpressionHandle guard, ExpressionHandle clockGuard,
                        ExpressionHandle update) {
    edge.setGuard(std::move(guard), std::move(clockGuard), "");
    edge.setAssignment(std::move(update), "");
    return edge;
}

// Fischer's protocol for N processes with constant k: A -> req (id == 0, x := 0), req -> wait
// (x <= k invariant in req; id := pid, x := 0), wait -> req (id == 0, x := 0), wait -> cs (x > k, or
// x >= k when weakened, and id == pid), cs -> A (id := 0). Process i has clock i + 1.
struct FischerNetwork {
    SystemHandle system;
    Variable* id = nullptr;
    std::vector<Variable*> clocks;
    // Location numbers of cs, one per process.
    std::vector<Location*> critical;

    // Built by appending: "P" + std::to_string(i) trips a false restrict warning of the compiler.
    static std::string processName(int32_t i) {
        std::string name = "P";
        return name.append(std::to_string(i));
    }

    FischerNetwork(int32_t n, int32_t k, bool weakened) : system(new System()) {
        system->reserveLocations(static_cast<uint32_t>(4 * n));
        system->addClock("t(0)", 0, false);
        for (int32_t i = 0; i < n; ++i)
            clocks.push_back(system->addClock(processName(i).append(".x"), 0, false));
        id = system->addStateVariable("id", 0, n, 0, false);
        system->hasClocks = true;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t pid = i + 1;
            const int32_t clock = i + 1;
            Variable* x = clocks[static_cast<size_t>(i)];
            ProcessBuilder builder(*system, processName(i), {"A", "req", "wait", "cs"});
            builder.locations[1]->setInvariant(clockAtMost(clock, k), "x<=k");
            withLabels(builder.addEdge(0, 1), variableIs(id, 0), always(), assign({{x, 0}}));
            withLabels(builder.addEdge(1, 2), always(), clockAtMost(clock, k), assign({{id, pid}, {x, 0}}));
            withLabels(builder.addEdge(2, 1), variableIs(id, 0), always(), assign({{x, 0}}));
            withLabels(builder.addEdge(2, 3), variableIs(id, pid),
                       weakened ? clockAtLeast(clock, k) : clockAbove(clock, k), always());
            withLabels(builder.addEdge(3, 0), always(), always(), assign({{id, 0}}));
            critical.push_back(builder.locations[3]);
            builder.finish();
        }
        system->finaliseProcesses();
    }
};

// True when at least two processes are in their critical location.
class TwoCritical : public TrivialExpression {
  public:
    explicit TwoCritical(const FischerNetwork& network) : critical(network.critical) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState& state) override {
        int32_t inside = 0;
        for (size_t process = 0; process < critical.size(); ++process)
            inside += state.getLocation(static_cast<int32_t>(process)) == critical[process] ? 1 : 0;
        return inside >= 2 ? 1 : 0;
    }

  private:
    std::vector<Location*> critical;
};

#endif
