/*
 * Rebuilds a symbolic state from the client's text. readState takes a new state from the system
 * and lets the helpers consume one shared stream in a fixed order: locations, constraints,
 * variables. Each helper must leave the stream exactly where the next one begins, which is why the
 * end marks between the parts are consumed with their newline. All failures leave as exceptions,
 * and readState gives the state back before passing them on.
 */
#include "server/state_text.h"

#include <sstream>

#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/raw_bound.h"
#include "runtime/process.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "server/protocol_errors.h"

namespace {

[[noreturn]] void throwInconsistent() {
    throw ProtocolError("$State_inconsistent_with_current_system");
}

// `what` names the field in the refusal of text that is no integer.
int32_t readInteger(std::istream& in, const std::string& what) {
    int32_t value;
    // Extraction skips blanks and newlines, so numbers may be spread over lines; it also fails for
    // a number outside 32 bits, so 3000000000 is refused here.
    if (!(in >> value)) throwBadInteger(what);
    return value;
}

void readLocations(std::istream& in, System& system, SymbolicState& state) {
    for (int32_t process = 0; process < state.getProcessCount(); ++process) {
        const std::vector<Location*>& locations = system.getProcess(process)->getLocations();
        const int32_t index = readInteger(in, "the location of process " + system.getProcess(process)->name);
        if (index < 0 || static_cast<size_t>(index) >= locations.size()) throwInconsistent();
        state.setLocation(process, locations[static_cast<size_t>(index)]);
    }
}

// One constraint per pass until the "." line.
void readConstraints(std::istream& in, SymbolicState& state) {
    dbm::fed_t& zone = state.getZone();
    const auto dim = static_cast<int32_t>(zone.getDimension());
    std::string line;
    while (true) {
        // Text that ends before the closing "." line is refused, not taken as a shorter list.
        if (!std::getline(in, line)) throwInconsistent();
        if (line == ".") return;
        std::istringstream lineIn(line);
        int32_t i;
        int32_t j;
        int32_t w;
        if (!(lineIn >> i)) throwBadInteger();
        // The writer's form holds the whole constraint on its line; the client's takes j and w after it.
        if (!(lineIn >> j >> w)) {
            // Both numbers are read from the stream after the line, even if the line also held j.
            // The lines "1", "0", "10" thus give the same constraint as "1 0 10".
            j = readInteger(in, "a clock constraint");
            w = readInteger(in, "a clock constraint");
        }
        if (i < 0 || i >= dim || j < 0 || j >= dim) throwInconsistent();
        // The zone kernels take only bounds whose sums cannot overflow.
        const dbm::RawBound bound = w ^ 1;
        // Flipping the lowest bit turns the client's strictness flag into the internal one: "<= 5"
        // arrives as 10 and becomes 11, "< 5" arrives as 11 and becomes 10. Infinity is exempt
        // from the range test because it is no ordinary value.
        if (bound != dbm::infinity && !dbm::isRepresentableValue(dbm::boundValue(bound))) throwInconsistent();
        dbm::constrain(zone, static_cast<uint32_t>(i), static_cast<uint32_t>(j), bound);
        // Taking the mark's newline as well puts the next getline at the start of a line, where it
        // can recognise the closing ".".
        if (!skipToEndMark(in)) throwInconsistent();
    }
}

void storeValue(std::istream& in, Variable& variable, SymbolicState& state) {
    if (!variable.setValue(state, readInteger(in, "variable " + variable.getName()))) throwInconsistent();
}

void readVariables(std::istream& in, System& system, SymbolicState& state) {
    const System::IndexList& integers = system.getIntVariableIndices();
    // Integers beyond the model's own count are not in the text: with 5 indices and a model count
    // of 3, only the first three are read.
    const size_t modelIntegers = std::min(integers.size(), static_cast<size_t>(system.modelIntVariableCount));
    for (size_t variable = 0; variable < modelIntegers; ++variable)
        storeValue(in, *system.getVariable(integers[variable]), state);
    for (int32_t index : system.getMetaVariableIndices()) {
        Variable* meta = system.getVariable(index);
        const std::string name = meta->getName();
        // Skipped without reading a number; a value sent for such a variable would be taken for
        // the next one.
        if (!name.empty() && name[0] == '#') continue;
        storeValue(in, *meta, state);
    }
}

}  // namespace

bool skipToEndMark(std::istream& in) {
    std::istream::int_type c;
    while ((c = in.get()) != std::istream::traits_type::eof()) {
        if (c != '.') continue;
        c = in.get();
        if (c == '\n') return true;
        // A final dot without a newline is no end mark.
        if (c == std::istream::traits_type::eof()) return false;
    }
    return false;
}

SymbolicState* readState(System& system, const std::string& text) {
    SymbolicState* state = system.newSymbolicState();
    try {
        // Constraints can only narrow the zone, so it needs its initial value before the first one
        // is applied.
        state->getZone().setInit();
        std::istringstream in(text);
        readLocations(in, system, *state);
        if (!skipToEndMark(in)) throwInconsistent();
        readConstraints(in, *state);
        readVariables(in, system, *state);
        if (!skipToEndMark(in)) throwInconsistent();
        return state;
    } catch (...) {
        // The caller gets no pointer when an exception leaves, so the state must be released here.
        state->release();
        throw;
    }
}
