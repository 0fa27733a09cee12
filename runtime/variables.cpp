/*
 * Implements value access for the variable classes on top of two virtual operations, getValue and
 * setValue. The base class derives the double accessors, increment and rebinding from them, so a
 * class that overrides the pair gets the rest, and its range check covers those paths too. Clocks
 * and floating-point variables replace the double accessors as well, to keep fractions. State-held
 * values are found by a slot or clock number fixed at construction, while system-wide ones sit in
 * the variable object.
 */
#include "runtime/variables.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <utility>

#include "foundation/base/exceptions.h"
#include "foundation/dbm/raw_bound.h"
#include "runtime/location.h"
#include "runtime/public_state.h"

TruncatedDouble truncateTowardZero(double value) noexcept {
    // Every double strictly between these two truncates to a representable int; NaN fails both tests.
    constexpr double below = -2147483649.0;
    constexpr double above = 2147483648.0;
    // The range is tested before the cast, because casting an unrepresentable double to int is
    // undefined. 2147483647.9 passes and gives 2147483647; 2147483648.0 does not.
    if (value > below && value < above) return {static_cast<int32_t>(value), true};
    // NaN must be caught before the sign test below, which would turn it into the smallest int.
    if (std::isnan(value)) return {0, false};
    return {value > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min(), false};
}

namespace {

int32_t wrappingSum(int32_t value, int32_t delta) noexcept {
    // Adds as unsigned because signed overflow is undefined: 2147483647 + 1 wraps to -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(delta));
}

}  // namespace

// The base definitions: a value that is only its initial value and cannot be written.

Variable::Variable(bool constant, int32_t initialValue, int32_t lowerBound, int32_t upperBound,
                   std::string name)
    : constant(constant),
      initialValue(initialValue),
      lowerBound(lowerBound),
      upperBound(upperBound),
      name(std::move(name)) {}

int32_t Variable::getValue(PublicState&) {
    return initialValue;
}

double Variable::getDoubleValue(PublicState& state) {
    return static_cast<double>(getValue(state));
}

bool Variable::setValue(PublicState&, int32_t) {
    // Reached by classes that do not override setValue, such as LocationVariable and
    // ConstantVariable.
    throw Bug("Variable::setValue() should never be called.");
}

// The range check in setValue sees the truncated value, so 3.9 is accepted by a variable whose
// upper bound is 3, and stored as 3.
bool Variable::setDoubleValue(PublicState& state, double value) {
    const TruncatedDouble truncated = truncateTowardZero(value);
    if (!truncated.inRange) return false;
    return setValue(state, truncated.value);
}

// The sum passes through setValue, so a variable with range 0 to 5 that holds 5 refuses an
// increment by 1 and stays at 5.
bool Variable::increment(PublicState& state, int32_t delta) {
    return setValue(state, wrappingSum(getValue(state), delta));
}

std::string Variable::getName() const {
    return name;
}

void Variable::printLayout(std::ostream& out) const {
    out << index << ":unknown" << std::endl;
}

bool Variable::rebind(PublicState& state, int32_t value) {
    return setValue(state, value);
}

bool Variable::rebindDouble(PublicState& state, double value) {
    return setDoubleValue(state, value);
}

void Variable::markExtended() {
    extended = true;
}

bool Variable::isExtended() const {
    return extended;
}

void Variable::setIndex(uint32_t newIndex) {
    index = newIndex;
    // Insertion does not remove an index given earlier, so the index should be set once.
    reads.insert(static_cast<int32_t>(newIndex));
}

ConstantVariable::ConstantVariable(int32_t value, bool extended)
    : Variable(!extended, value, value, value, std::string()) {}

void ConstantVariable::printLayout(std::ostream& out) const {
    out << index << ":const:" << initialValue;
}

bool ConstantVariable::rebind(PublicState&, int32_t value) {
    initialValue = lowerBound = upperBound = value;
    return true;
}

ConstantFPVariable::ConstantFPVariable(double value) : Variable(true, 0, 0, 0, std::string()), value(value) {}

void ConstantFPVariable::printLayout(std::ostream& out) const {
    out << "const:" << value;
}

bool ConstantFPVariable::rebindDouble(PublicState&, double newValue) {
    value = newValue;
    return true;
}

// Constant is true because getValue yields the fixed clock number. The bounds passed to the base
// are not what setValue tests; it checks against dbm::maxBoundValue.
ClockVariable::ClockVariable(std::string name, int32_t clockNumber, double initialClockValue)
    : Variable(true, 0, 0, 1073741823, std::move(name)),
      clockNumber(clockNumber),
      initialClockValue(initialClockValue) {}

double ClockVariable::getDoubleValue(PublicState& state) {
    // Stays 0 if the state leaves the output argument untouched.
    double value = 0;
    state.getClockValue(clockNumber, value);
    return value;
}

bool ClockVariable::setValue(PublicState& state, int32_t value) {
    // A larger value would not fit a zone bound.
    if (value < 0 || value > dbm::maxBoundValue) return false;
    state.resetClock(clockNumber, value);
    return true;
}

// Unlike the base version this neither truncates nor checks a range, so 2.5 reaches the state as
// 2.5.
bool ClockVariable::setDoubleValue(PublicState& state, double value) {
    state.setClockValue(clockNumber, value);
    return true;
}

void ClockVariable::printLayout(std::ostream& out) const {
    out << index << ":clock:" << clockNumber << ":" << name;
}

StateVariable::StateVariable(int32_t initialValue, int32_t lowerBound, int32_t upperBound, std::string name,
                             uint32_t slot)
    : Variable(false, initialValue, lowerBound, upperBound, std::move(name)), slot(slot) {}

int32_t StateVariable::getValue(PublicState& state) {
    // as_const selects the read-only accessor; the plain call would go through the writable one
    // and break reads during simultaneous updates.
    return std::as_const(state).getVariables()[slot];
}

bool StateVariable::setValue(PublicState& state, int32_t value) {
    // The check comes before the writable vector is requested, so a refused value leaves the state
    // untouched.
    if (!inRange(value)) return false;
    state.getVariables()[slot] = value;
    return true;
}

void StateVariable::printLayout(std::ostream& out) const {
    out << index << ":var:" << lowerBound << ":" << upperBound << ":" << initialValue << ":" << slot << ":"
        << name;
}

// The slot counts within the meta vector, so slot 3 here and slot 3 of a StateVariable are
// different storage.
StateMetaVariable::StateMetaVariable(int32_t initialValue, int32_t lowerBound, int32_t upperBound,
                                     std::string name, uint32_t slot)
    : Variable(false, initialValue, lowerBound, upperBound, std::move(name)), slot(slot) {}

int32_t StateMetaVariable::getValue(PublicState& state) {
    return state.getMetaVariables()[slot];
}

bool StateMetaVariable::setValue(PublicState& state, int32_t value) {
    if (!inRange(value)) return false;
    state.getMetaVariables()[slot] = value;
    return true;
}

void StateMetaVariable::printLayout(std::ostream& out) const {
    out << index << ":meta:" << lowerBound << ":" << upperBound << ":" << initialValue << ":" << slot << ":"
        << name;
}

// The base receives 0 as initial value and bounds; the true start value is available only through
// getInitialDoubleValue().
FPVariable::FPVariable(double initialValue, std::string name, uint32_t slot)
    : Variable(false, 0, 0, 0, std::move(name)), slot(slot), initialDoubleValue(initialValue) {}

int32_t FPVariable::getValue(PublicState& state) {
    // Only the saturated value is used: 3e9 reads as 2147483647 and NaN as 0, with no sign to the
    // caller that it was out of range.
    return truncateTowardZero(std::as_const(state).getFPVariables()[slot]).value;
}

double FPVariable::getDoubleValue(PublicState& state) {
    return std::as_const(state).getFPVariables()[slot];
}

bool FPVariable::setValue(PublicState& state, int32_t value) {
    state.getFPVariables()[slot] = static_cast<double>(value);
    return true;
}

bool FPVariable::setDoubleValue(PublicState& state, double value) {
    state.getFPVariables()[slot] = value;
    return true;
}

void FPVariable::printLayout(std::ostream& out) const {
    out << index << ":fpvar:" << initialDoubleValue << ":" << slot << ":" << name;
}

// Only the bit's position inside its word is derived here: bit 37 gives position 5, so mask 32.
// The caller must supply the matching word.
StateBitVariable::StateBitVariable(std::string name, int32_t bit, bool initialValue, uint32_t word)
    : Variable(false, initialValue ? 1 : 0, 0, 1, std::move(name)),
      mask(1u << (static_cast<uint32_t>(bit) % 32u)),
      word(word) {}

int32_t StateBitVariable::getValue(PublicState& state) {
    // Through the writable vector: the bit shares its slot with the other elements of the array.
    return (static_cast<uint32_t>(state.getVariables()[word]) & mask) != 0 ? 1 : 0;
}

// Rewrites the whole word but changes one bit: with word 5 and mask 2, any non-zero value gives 7,
// and 0 leaves 5. Working in unsigned keeps bit 31 from needing special care. No value is refused.
bool StateBitVariable::setValue(PublicState& state, int32_t value) {
    int32_t& slot = state.getVariables()[word];
    const uint32_t bits = static_cast<uint32_t>(slot);
    slot = static_cast<int32_t>(value != 0 ? bits | mask : bits & ~mask);
    return true;
}

void StateBitVariable::printLayout(std::ostream& out) const {
    out << index << ":var:0:1:" << initialValue << ":" << word << ":" << name;
}

SystemMetaVariable::SystemMetaVariable(int32_t initialValue, int32_t lowerBound, int32_t upperBound,
                                       std::string name)
    : Variable(false, initialValue, lowerBound, upperBound, std::move(name)), currentValue(lowerBound) {}

// The state is ignored, so restoring or copying a state does not bring back an earlier value.
bool SystemMetaVariable::setValue(PublicState&, int32_t value) {
    if (!inRange(value)) return false;
    currentValue = value;
    return true;
}

void SystemMetaVariable::printLayout(std::ostream& out) const {
    out << index << ":sys_meta:" << lowerBound << ":" << upperBound << ":" << name;
}

SystemMetaFPVariable::SystemMetaFPVariable(double value, std::string name)
    : Variable(false, 0, 0, 0, std::move(name)), currentValue(value) {}

int32_t SystemMetaFPVariable::getValue(PublicState&) {
    return truncateTowardZero(currentValue).value;
}

bool SystemMetaFPVariable::setValue(PublicState&, int32_t value) {
    currentValue = static_cast<double>(value);
    return true;
}

bool SystemMetaFPVariable::setDoubleValue(PublicState&, double value) {
    currentValue = value;
    return true;
}

void SystemMetaFPVariable::printLayout(std::ostream& out) const {
    out << index << ":sys_meta_fpvar:" << currentValue << ":" << name;
}

LocationVariable::LocationVariable(std::string name, int32_t process, Location* location)
    : Variable(false, 0, 0, 1, std::move(name)), process(process), location(location) {}

// Compares Location pointers, so the variable matches that very object and not an equal-looking
// one.
int32_t LocationVariable::getValue(PublicState& state) {
    return state.getLocation(process) == location ? 1 : 0;
}

// Urgent wins when a location is both. An ordinary location leaves the field empty, as in
// "7:location::name".
void LocationVariable::printLayout(std::ostream& out) const {
    out << index << ":location:";
    if (location->isUrgent())
        out << "urgent";
    else if (location->isCommitted())
        out << "committed";
    out << ":" << name;
}
