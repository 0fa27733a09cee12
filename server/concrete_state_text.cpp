/*
 * Writes a concrete state as blank-separated numbers and fills one from a client's text, taking
 * locations, integers, visible metas and clocks in the same order both ways. Both directions get
 * their value count from the same helpers, so the loops that write and read must skip exactly what
 * those helpers skip. The writer adds a rate to each value and ends with a delay bound, found by
 * evaluating the invariants through a GuardCollector; the reader expects values alone. Reading
 * changes the state in place, so a refusal midway leaves the earlier parts already set.
 */
#include "server/concrete_state_text.h"

#include <cfloat>
#include <cmath>
#include <iomanip>
#include <string>
#include <vector>

#include "foundation/base/bit_string.h"
#include "foundation/base/exceptions.h"
#include "runtime/concrete_state.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/stopped_clocks.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "server/guard_collector.h"
#include "server/protocol_errors.h"

namespace {

void writeFixed(std::ostream& out, double value) {
    const std::ios_base::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision();
    out << std::fixed << std::setprecision(6) << value;
    out.flags(flags);
    out.precision(precision);
}

bool isVisibleMeta(Variable& meta) {
    const std::string name = meta.getName();
    return name.empty() || name[0] != '#';
}

// The clock that times a fastest trace is the search's own, like the meta variables whose names begin
// with '#': neither is written, counted or read, so that a state reads back as it was written whatever
// query the verifier last served.
bool isVisibleClock(size_t clock) {
    return static_cast<int32_t>(clock) != tauClock;
}

// Clock 0, the reference clock, is counted too: 2 integers, metas "m" and "#t", and clocks 0 to 2
// with none of them tauClock give 2 + 1 + 3 = 6.
size_t visibleValueCount(const System& system, size_t integerCount) {
    size_t count = integerCount;
    for (int32_t index : system.getMetaVariableIndices())
        if (isVisibleMeta(*system.getVariable(index))) ++count;
    for (size_t clock = 0; clock < system.getClockIndices().size(); ++clock)
        if (isVisibleClock(clock)) ++count;
    return count;
}

// Integer variables listed beyond modelIntVariableCount are neither written, counted nor read.
size_t modelIntegerCount(const System& system) {
    return std::min(system.getIntVariableIndices().size(), static_cast<size_t>(system.modelIntVariableCount));
}

[[noreturn]] void throwInconsistent() {
    throw ProtocolError("$State_inconsistent_with_current_system");
}

// `what` names the field in the refusal of text that is no number.
double readNumber(std::istream& in, const std::string& what) {
    double value;
    if (!(in >> value)) throwBadInteger(what);
    return value;
}

std::string variableField(const System& system, int32_t index) {
    return "variable " + system.getVariable(index)->getName();
}

// Truncated towards zero; values no int holds do not fit any variable.
int32_t readIntegerValue(std::istream& in, const System& system, int32_t index) {
    // Truncation comes before the range test, so 2.9 gives 2 and 2147483647.5 still fits. The test
    // is negated so that a NaN, which fails every comparison, is refused before the cast.
    const double value = std::trunc(readNumber(in, variableField(system, index)));
    if (!(value >= INT32_MIN && value <= INT32_MAX)) throwInconsistent();
    return static_cast<int32_t>(value);
}

}  // namespace

void writeBound(std::ostream& out, bool strict, double value) {
    // An unbounded delay is marked strict whatever the caller passed.
    if (value >= DBL_MAX) {
        out << "inf 1 ";
        return;
    }
    writeFixed(out, value);
    out << " " << (strict ? 1 : 0) << " ";
}

void writeConcreteState(std::ostream& out, ConcreteState& state) {
    System& system = *state.getSystem();
    // The collector keeps only a pointer to these bits, so stopped must outlive it.
    StoppedClocks stopped(state, static_cast<uint32_t>(state.getClockValuation().total));
    GuardCollector collector(state, stopped.bits());
    // Evaluating the invariants narrows the collector's interval, which starts at 0 up to DBL_MAX.
    // With x at 2 and running, x <= 5 lowers upper to 5 - 2 = 3, written as "3.000000 0 "; a
    // stopped x leaves upper alone.
    if (!system.checkInvariants(collector, nullptr))
        throw Bug("writeConcreteState: State does not satisfy the invariant");
    // Invariants alone do not tell that time may not pass here, so the bound is cut to exactly 0,
    // not strict: staying at no delay remains allowed.
    if (!state.canDelay(static_cast<const char*>(nullptr))) {
        collector.upper = 0;
        collector.upperStrict = false;
    }

    out << state.getProcessCount() << " ";
    for (int32_t process = 0; process < state.getProcessCount(); ++process)
        out << state.getLocation(process)->getIndex() << " ";
    const System::IndexList& integers = system.getIntVariableIndices();
    const System::IndexList& metas = system.getMetaVariableIndices();
    const System::IndexList& clocks = system.getClockIndices();
    const size_t integerCount = modelIntegerCount(system);
    out << visibleValueCount(system, integerCount) << " ";
    for (size_t variable = 0; variable < integerCount; ++variable)
        out << system.getVariable(integers[variable])->getValue(state) << " 0 ";
    for (int32_t index : metas) {
        Variable* meta = system.getVariable(index);
        if (isVisibleMeta(*meta)) out << meta->getValue(state) << " 0 ";
    }
    // The reference clock has value 0 and rate 0. It is part of the value count, so this pair must
    // stay, and the loop below starts at 1.
    out << "0 0 ";
    const uint32_t* stoppedBits = stopped.bits();
    for (size_t clock = 1; clock < clocks.size(); ++clock) {
        if (!isVisibleClock(clock)) continue;
        double value;
        state.getClockValue(static_cast<int32_t>(clock), value);
        writeFixed(out, value);
        out << " " << (stoppedBits != nullptr && base::testBit(stoppedBits, clock) ? 0 : 1) << " ";
    }
    writeBound(out, collector.upperStrict, collector.upper);
}

void readConcreteState(std::istream& in, ConcreteState& state) {
    System& system = *state.getSystem();
    readNumber(in, "the first number of the state");
    const double processes = readNumber(in, "the process count");
    // Compared as doubles, so a count such as 2.5 is refused rather than cut to 2.
    if (processes != state.getProcessCount()) throwInconsistent();
    for (int32_t process = 0; process < state.getProcessCount(); ++process) {
        const std::vector<Location*>& locations = system.getProcess(process)->getLocations();
        const double index = readNumber(in, "the location of process " + system.getProcess(process)->name);
        // With 3 locations only 0, 1 and 2 pass; 1.5 is refused, not rounded. This must precede
        // the cast, which picks the vector element.
        if (!(index >= 0 && index < static_cast<double>(locations.size())) || index != std::trunc(index))
            throwInconsistent();
        state.setLocation(process, locations[static_cast<size_t>(index)]);
    }
    const System::IndexList& integers = system.getIntVariableIndices();
    const System::IndexList& metas = system.getMetaVariableIndices();
    const System::IndexList& clocks = system.getClockIndices();
    const size_t integerCount = modelIntegerCount(system);
    if (readNumber(in, "the value count") != static_cast<double>(visibleValueCount(system, integerCount)))
        throwInconsistent();
    for (size_t variable = 0; variable < integerCount; ++variable)
        if (!system.getVariable(integers[variable])
                 ->setValue(state, readIntegerValue(in, system, integers[variable])))
            throwInconsistent();
    for (int32_t index : metas)
        if (isVisibleMeta(*system.getVariable(index)) &&
            !system.getVariable(index)->setValue(state, readIntegerValue(in, system, index)))
            throwInconsistent();
    // The text holds a number for the reference clock as well, matching the count. The state is
    // addressed by the clock's position in the list, the name by the variable index stored there.
    for (size_t clock = 0; clock < clocks.size(); ++clock) {
        if (!isVisibleClock(clock)) continue;
        const double value = readNumber(in, "clock " + system.getVariable(clocks[clock])->getName());
        if (!std::isfinite(value)) throwInconsistent();
        state.setClockValue(static_cast<int32_t>(clock), value);
    }
}
