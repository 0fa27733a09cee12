// The unit in which zones measure time while a query compares clocks with binary fractions.
//
// Zones hold integer bounds. A query such as `E<> x < 1.5 && y > 1.5 && x == y` is decided exactly by
// measuring time in halves: while it runs, every clock constant applied to a zone, every value a clock
// is set to and every bound the extrapolations keep is multiplied by 2^clockScaleShift, so each
// fraction of the query is a whole number of units and no conjunction of fractions is ever rounded.
// The shift is 0 outside such queries; the model checker sets it for one check and restores it.
#ifndef KALVEX_RUNTIME_CLOCK_SCALE_H
#define KALVEX_RUNTIME_CLOCK_SCALE_H

#include <cstdint>
#include <string>

#include "foundation/dbm/federation.h"
#include "foundation/dbm/raw_bound.h"

extern int32_t clockScaleShift;
// The largest value, in the zone unit, a clock may be set to during the current check; beyond it the
// sums the zones form could leave their range (see largestClockConstantSum).
extern int32_t clockResetLimit;

// The zones a search forms between two extrapolations hold differences along paths that take each
// clock's largest constant at most twice (before and after a reset), and the closure adds up to three
// such values before comparing: with the constants of all clocks summed at most to this, in the zone
// unit, no sum leaves the range of a bound.
inline constexpr int64_t largestClockConstantSum = dbm::maxBoundValue / 6;

// The zone unit of a check (its shift) and the largest value, in that unit, a clock may be set to.
struct ClockScale {
    int32_t shift = 0;
    int32_t resetLimit = dbm::maxBoundValue;
};

// The most bits of fraction a query bound may need; a value finer than that (0.1 is not a binary
// fraction) is refused rather than rounded.
inline constexpr int32_t maxClockScaleShift = 20;

// The fewest bits b, up to maxClockScaleShift, with value * 2^b a whole number; -1 when there is none
// (also for NaN and infinities).
int32_t fractionBits(double value) noexcept;

// value * 2^shift when that is a whole number inside the range zones hold.
bool scaledFraction(double value, int32_t shift, int32_t& scaled) noexcept;

// A bound of the model in the zone unit: infinity stays; SystemException when the value leaves the
// range zones hold.
dbm::RawBound scaledBound(dbm::RawBound bound);
// A value a clock is set to, in the zone unit; SystemException out of range.
int32_t scaledClockValue(int32_t value);
// A plain extrapolation bound in the zone unit: no bound stays, a value beyond the range is held at
// its end (a larger bound only keeps the zones more exact).
int32_t scaledExtrapolationBound(int32_t value) noexcept;

// The shortest decimal text that reads back as the value ("0.1", "1e-09").
std::string fractionText(double value);

// Conjoins constraints written in model units to the zone, in its unit; false when nothing is left.
// SystemException when a bound leaves the range.
bool constrainInZoneUnit(dbm::fed_t& zone, const dbm::ClockConstraint* constraints, uint32_t n);

// The zone with every bound in the zone unit; SystemException when one leaves the range.
dbm::fed_t scaledZone(const dbm::fed_t& zone);

// The value of a raw bound in the zone unit, written in model units: "5", "2.5", "-0.25".
std::string scaledValueText(dbm::RawBound bound);

// Sets the shift and the reset limit for its lifetime and puts the ones before back.
class ClockScaleScope {
  public:
    explicit ClockScaleScope(int32_t shift, int32_t resetLimit = dbm::maxBoundValue) noexcept
        : before(clockScaleShift), resetLimitBefore(clockResetLimit) {
        clockScaleShift = shift;
        clockResetLimit = resetLimit;
    }
    ClockScaleScope(const ClockScaleScope&) = delete;
    ClockScaleScope& operator=(const ClockScaleScope&) = delete;
    ~ClockScaleScope() {
        clockScaleShift = before;
        clockResetLimit = resetLimitBefore;
    }

  private:
    int32_t before;
    int32_t resetLimitBefore;
};

#endif
