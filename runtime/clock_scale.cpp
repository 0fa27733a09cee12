/*
 * Converts clock bounds and values from model units into the zone unit, 2^clockScaleShift units to
 * one model unit, and writes zone values back as model-unit text. The bound, value and zone
 * conversions read the global shift at the moment of the call, so a zone and the constraints
 * applied to it have to be handled under the same shift. Values that leave the representable range
 * throw, except extrapolation bounds, which are clamped.
 */
#include "runtime/clock_scale.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/federation_union.h"
#include "foundation/dbm/scratch_buffer.h"

int32_t clockScaleShift = 0;
int32_t clockResetLimit = dbm::maxBoundValue;

namespace {

bool isWhole(double value) noexcept {
    return std::floor(value) == value;
}

// The product is formed in 64 bits, so that callers can check its range before narrowing it.
int64_t scaledInteger(int32_t value) noexcept {
    return static_cast<int64_t>(value) * (int64_t{1} << clockScaleShift);
}

}  // namespace

// Scaling by a power of two only moves the exponent, so the test is exact: 1.25 gives 1.25, 2.5,
// then 5, and the result is 2.
int32_t fractionBits(double value) noexcept {
    if (!std::isfinite(value)) return -1;
    for (int32_t bits = 0; bits <= maxClockScaleShift; ++bits)
        if (isWhole(std::ldexp(value, bits))) return bits;
    return -1;
}

// On false, scaled keeps its old content. For example, 1.5 with shift 1 yields 3, while shift 0 is
// refused.
bool scaledFraction(double value, int32_t shift, int32_t& scaled) noexcept {
    const double product = std::ldexp(value, shift);
    // The comparisons fail for NaN, so no conversion below sees a value out of range.
    if (!(product >= dbm::minBoundValue && product <= dbm::maxBoundValue) || !isWhole(product)) return false;
    scaled = static_cast<int32_t>(product);
    return true;
}

dbm::RawBound scaledBound(dbm::RawBound bound) {
    if (bound == dbm::infinity || clockScaleShift == 0) return bound;
    const int64_t value = scaledInteger(dbm::boundValue(bound));
    if (!dbm::isRepresentableValue(value))
        throw SystemException(
            "The clock bound %d is out of range in the finer time unit of the query's "
            "fractional clock bounds",
            dbm::boundValue(bound));
    return dbm::makeBound(static_cast<int32_t>(value), dbm::isStrict(bound));
}

int32_t scaledClockValue(int32_t value) {
    const int64_t scaled = scaledInteger(value);
    if (!dbm::isRepresentableValue(scaled))
        throw SystemException(
            "The clock value %d is out of range in the finer time unit of the query's "
            "fractional clock bounds",
            value);
    return static_cast<int32_t>(scaled);
}

int32_t scaledExtrapolationBound(int32_t value) noexcept {
    // The marker for no bound must pass before any arithmetic, since scaling would change it.
    if (value <= dbm::noBound) return value;
    const int64_t scaled = scaledInteger(value);
    if (scaled > dbm::maxBoundValue) return dbm::maxBoundValue;
    if (scaled < dbm::minBoundValue) return dbm::minBoundValue;
    return static_cast<int32_t>(scaled);
}

std::string fractionText(double value) {
    std::string text;
    // Seventeen significant digits identify any finite double, so the last round is always
    // sufficient; 0.1 already stops at the first.
    for (int precision = 1; precision <= 17; ++precision) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        text = buffer;
        if (std::strtod(buffer, nullptr) == value) break;
    }
    return text;
}

bool constrainInZoneUnit(dbm::fed_t& zone, const dbm::ClockConstraint* constraints, uint32_t n) {
    if (clockScaleShift == 0) return dbm::constrainAll(zone, constraints, n);
    // All bounds are scaled into a copy first, so a bound out of range throws before the zone is
    // touched.
    dbm::ScratchBuffer<dbm::ClockConstraint, 8> scaled(n);
    for (uint32_t k = 0; k < n; ++k)
        scaled[k] = {constraints[k].i, constraints[k].j, scaledBound(constraints[k].value)};
    return dbm::constrainAll(zone, scaled.data(), n);
}

dbm::fed_t scaledZone(const dbm::fed_t& zone) {
    if (clockScaleShift == 0) return zone;
    const uint32_t dim = zone.getDimension();
    dbm::fed_t scaled(dim);
    std::vector<dbm::RawBound> entries(static_cast<size_t>(dim) * dim);
    for (const dbm::matrix_t& matrix : zone) {
        matrix.copyTo(entries.data(), dim);
        // One positive factor for all entries preserves the shortest-path relations between them,
        // so a closed matrix stays closed.
        for (dbm::RawBound& entry : entries)
            entry = scaledBound(entry);
        scaled |= dbm::matrix_t(entries.data(), dim);
    }
    return scaled;
}

std::string scaledValueText(dbm::RawBound bound) {
    const int64_t value = dbm::boundValue(bound);
    const int64_t unit = int64_t{1} << clockScaleShift;
    // The sign is written separately because the whole part may be 0. With shift 2, the value -1
    // has whole part 0 and fraction 1 of 4, which gives digits 2 and 5: "-0.25".
    const int64_t magnitude = value < 0 ? -value : value;
    std::string text = value < 0 ? "-" : "";
    text += std::to_string(magnitude / unit);
    int64_t fraction = magnitude % unit;
    if (fraction != 0) text += '.';
    // Each step moves one decimal digit out; a fraction of b bits ends within b digits.
    while (fraction != 0) {
        fraction *= 10;
        text += static_cast<char>('0' + fraction / unit);
        fraction %= unit;
    }
    return text;
}
