// Small networks built by hand for the search and replay tests, each named for what it shows.
#ifndef KALVEX_TESTS_EXPLORER_SUPPORT_SMALL_NETWORKS_H
#define KALVEX_TESTS_EXPLORER_SUPPORT_SMALL_NETWORKS_H

#include <cstdint>

#include "runtime/system.h"
#include "support/hand_network.h"

// One process: location l with the invariant x <= 5 (or none) and a self-loop i := i + 1 while
// i < 3 (or, counting down, i := i - 1 while i >= 2, from 3).
struct CounterNetwork {
    SystemHandle system{new System()};
    Variable* x = nullptr;
    Variable* i = nullptr;

    CounterNetwork(bool bounded, bool down) {
        system->reserveLocations(1);
        system->addClock("t(0)", 0, false);
        x = system->addClock("x", 0, false);
        i = system->addStateVariable("i", 0, 10, down ? 3 : 0, false);
        system->hasClocks = true;
        ProcessBuilder process(*system, "C", {"l"});
        if (bounded) process.locations[0]->setInvariant(clockAtMost(1, 5), "x<=5");
        ExpressionHandle guard =
            down ? ExpressionHandle(new NotExpression(ExpressionHandle(new VariableBelow(i, 2))))
                 : ExpressionHandle(new VariableBelow(i, 3));
        withLabels(process.addEdge(0, 0), guard, always(), ExpressionHandle(new Increment(i, down ? -1 : 1)));
        process.finish();
        system->finaliseProcesses();
    }
};

// Clocks x and y. s0 -> s1 by x <= 1 (edge 0) or by x >= 3 (edge 1), both resetting y; s1 has the
// invariant y <= 0, so its zones are x in [0, 1] and x >= 3, whose convex hull also holds x = 2.
// With the gap edge, s1 -> s2 (edge 2) needs x = 2.
struct GapNetwork {
    SystemHandle system{new System()};
    Location* target = nullptr;
    std::vector<EdgeHandle> edges;

    explicit GapNetwork(bool gapEdge = false) {
        system->reserveLocations(3);
        system->addClock("t(0)", 0, false);
        system->addClock("x", 0, false);
        Variable* y = system->addClock("y", 0, false);
        system->hasClocks = true;
        ProcessBuilder process(*system, "G", {"s0", "s1", "s2"});
        process.locations[1]->setInvariant(clockAtMost(2, 0), "y<=0");
        withLabels(process.addEdge(0, 1), always(), clockAtMost(1, 1), assign({{y, 0}}));
        withLabels(process.addEdge(0, 1), always(), clockAtLeast(1, 3), assign({{y, 0}}));
        if (gapEdge)
            withLabels(process.addEdge(1, 2), always(),
                       ExpressionHandle(new AndExpr(clockAtMost(1, 2), clockAtLeast(1, 2))), always());
        target = process.locations[1];
        edges = process.edges;
        process.finish();
        system->finaliseProcesses();
    }

    // s1 with x = 2.
    ExpressionHandle gap() const {
        return ExpressionHandle(
            new AndExpr(ExpressionHandle(new InLocation(0, target)),
                        ExpressionHandle(new AndExpr(clockAtMost(1, 2), clockAtLeast(1, 2)))));
    }
};

// Clocks x and y. s0 -> s1 (edge 0) by x <= 3 or x >= 1, resetting y, into s1 with y <= 0: two
// DBMs, x in [0, 3] and x >= 1. s1 -> s2 (edge 1) by x >= 2, resetting y (s2: y <= 0): the first
// gives x in [2, 3], included in the second's x >= 2. s1 -> s3 (edge 2) resets x and y (s3: y <= 0):
// both give x = y = 0.
struct SplitNetwork {
    SystemHandle system{new System()};
    std::vector<EdgeHandle> edges;

    SplitNetwork() {
        system->reserveLocations(4);
        system->addClock("t(0)", 0, false);
        Variable* x = system->addClock("x", 0, false);
        Variable* y = system->addClock("y", 0, false);
        system->hasClocks = true;
        ProcessBuilder process(*system, "S", {"s0", "s1", "s2", "s3"});
        for (int32_t location = 1; location < 4; ++location)
            process.locations[static_cast<size_t>(location)]->setInvariant(clockAtMost(2, 0), "y<=0");
        withLabels(process.addEdge(0, 1), always(),
                   ExpressionHandle(new OrExpr(clockAtMost(1, 3), clockAtLeast(1, 1))), assign({{y, 0}}));
        withLabels(process.addEdge(1, 2), always(), clockAtLeast(1, 2), assign({{y, 0}}));
        withLabels(process.addEdge(1, 3), always(), always(), assign({{x, 0}, {y, 0}}));
        edges = process.edges;
        process.finish();
        system->finaliseProcesses();
    }
};

#endif
