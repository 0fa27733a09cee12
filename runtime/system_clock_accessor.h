// Names the clocks of a System for the zone printer, so zones read as constraints over the model's
// own clock names. It sees the clocks that existed when it was built.
#ifndef KALVEX_RUNTIME_SYSTEM_CLOCK_ACCESSOR_H
#define KALVEX_RUNTIME_SYSTEM_CLOCK_ACCESSOR_H

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/dbm/clock_accessor.h"

class System;

class SystemClockAccessor final : public dbm::ClockAccessor {
  public:
    explicit SystemClockAccessor(const System& system);

    // Clock 0 is the reference clock, the first clock of the System.
    std::string getClockName(uint32_t clock) const override;

  private:
    const System& system;
    // The variable index of each clock number, static clocks first.
    std::vector<int32_t> positions;
};

#endif
