/*
 * Copies the System's clock index lists once, then resolves each clock number through that copy to
 * a variable and its name.
 */
#include "runtime/system_clock_accessor.h"

#include "foundation/base/exceptions.h"
#include "runtime/system.h"

SystemClockAccessor::SystemClockAccessor(const System& system) : system(system) {
    positions = system.getClockIndices();
    // Static clocks come first, as in the System's numbering: with 3 static clocks, number 4 is
    // the second extended one.
    positions.insert(positions.end(), system.getExtendedClockIndices().begin(),
                     system.getExtendedClockIndices().end());
}

std::string SystemClockAccessor::getClockName(uint32_t clock) const {
    // Clocks added after this accessor was built have no name here.
    if (clock >= positions.size()) throw Bug("SystemClockAccessor: no such clock");
    // Looked up at call time, so the System must outlive this accessor.
    return system.getVariable(positions[clock])->getName();
}
