// A PublicState for expression tests: plain value vectors, clock values as doubles, and a record of
// every constraint batch and clock reset it receives. Constraints are tested against the clock
// values, as a concrete state would.
#ifndef KALVEX_TESTS_RUNTIME_SUPPORT_RECORDING_STATE_H
#define KALVEX_TESTS_RUNTIME_SUPPORT_RECORDING_STATE_H

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "runtime/public_state.h"

namespace dbm {

inline bool operator==(const ClockConstraint& a, const ClockConstraint& b) {
    return a.i == b.i && a.j == b.j && a.value == b.value;
}

inline void PrintTo(const ClockConstraint& constraint, std::ostream* out) {
    *out << "(" << constraint.i << ", " << constraint.j << ", " << constraint.value << ")";
}

}  // namespace dbm

class RecordingState : public PublicState {
  public:
    RecordingState(size_t integers = 8, size_t metas = 4, size_t doubles = 4, size_t clocks = 4)
        : variables(integers, 0), metaVariables(metas, 0), fpVariables(doubles, 0), clocks(clocks, 0) {}

    int32_t* getVariables() override { return variables.data(); }
    const int32_t* getVariables() const override { return variables.data(); }
    double* getFPVariables() override { return fpVariables.data(); }
    const double* getFPVariables() const override { return fpVariables.data(); }
    int32_t* getMetaVariables() override { return metaVariables.data(); }

    bool constrain(const dbm::ClockConstraint* constraints, uint32_t n) override;
    bool satisfies(int32_t i, int32_t j, double d, bool strict) const override;
    bool satisfies(int32_t i, int32_t j, dbm::RawBound bound) const override;
    void resetClock(int32_t clock, int32_t value) override;
    void copyClock(int32_t i, int32_t j) override { clocks.at(i) = clocks.at(j); }
    Location* getLocation(int32_t process) const override { return locations.at(process); }
    System* getSystem() const override { return nullptr; }
    void setClockValue(int32_t clock, double value) override { clocks.at(clock) = value; }
    void getClockValue(int32_t clock, double& value) const override { value = clocks.at(clock); }
    ConcreteState* asConcrete() override { return concrete; }

    std::vector<int32_t> variables;
    std::vector<int32_t> metaVariables;
    std::vector<double> fpVariables;
    std::vector<double> clocks;
    std::vector<Location*> locations;
    // Every constrain call's constraints, one batch per call.
    std::vector<std::vector<dbm::ClockConstraint>> batches;
    std::vector<std::pair<int32_t, int32_t>> resets;
    // Double-bound tests asked: (i, j, d, strict).
    struct DoubleTest {
        int32_t i, j;
        double d;
        bool strict;
    };
    mutable std::vector<DoubleTest> doubleTests;
    // What asConcrete answers, to reach the concrete branches without a real concrete state.
    ConcreteState* concrete = nullptr;
};

#endif
