// Where the zone printers get clock names from.
//
// A zone knows its clocks only by number; the names live in the model that made the zone. The model
// supplies an accessor for one printing task, and the printers ask it for the name of every clock
// they write (never for the reference clock 0).
#ifndef KALVEX_FOUNDATION_DBM_CLOCK_ACCESSOR_H
#define KALVEX_FOUNDATION_DBM_CLOCK_ACCESSOR_H

#include <cstdint>
#include <string>

#include "foundation/base/object.h"

namespace dbm {

class ClockAccessor : public base::Object {
  public:
    // The name of zone clock `clock`, 1 <= clock < the dimension of the zones being printed.
    virtual std::string getClockName(uint32_t clock) const = 0;
};

// Names clock i "x" followed by i, as the constraint printer writes clocks: for zones printed where
// no model is at hand.
class IndexedClockAccessor final : public ClockAccessor {
  public:
    std::string getClockName(uint32_t clock) const override { return "x" + std::to_string(clock); }
};

}  // namespace dbm

#endif
