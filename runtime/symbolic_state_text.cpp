// The texts of a symbolic state: the readable zone for diagnostics and the protocol text exchanged
// with the client.
//
// The protocol text has three sections, each ended by "." on a line of its own: the location of every
// static process (its number within the process), one line "i j b" per written entry of the first DBM
// of the zone (b is the raw bound with its lowest bit inverted, so 2c for <= c and 2c + 1 for < c),
// and the values of the model's integer variables and of the meta variables whose name does not
// start with "#". The hidden clock of the fastest-trace criterion is never written.
#include <algorithm>
#include <ostream>
#include <string>

#include "foundation/base/exceptions.h"
#include "foundation/dbm/encoded_dbm.h"
#include "foundation/dbm/scratch_buffer.h"
#include "runtime/location.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

namespace {

void printDBM(std::ostream& out, const dbm::matrix_t& matrix, const System& system) {
    const uint32_t dim = matrix.getDimension();
    const auto clockName = [&system](uint32_t clock) {
        return system.getClockVariable(static_cast<int32_t>(clock))->getName();
    };
    bool first = true;
    for (uint32_t i = 0; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            const dbm::RawBound bound = matrix(i, j);
            if (i == j || bound == dbm::infinity) continue;
            if (i == 0 && bound == dbm::lessEqualZero) continue;
            if (!first) out << ", ";
            first = false;
            if (i != 0) {
                out << clockName(i);
                if (j != 0) out << "-" << clockName(j);
                out << (dbm::isStrict(bound) ? "<" : "<=") << dbm::boundValue(bound);
            } else {
                out << clockName(j) << (dbm::isStrict(bound) ? ">" : ">=")
                    << static_cast<int32_t>(0u - static_cast<uint32_t>(dbm::boundValue(bound)));
            }
        }
    }
}

void writeEntry(std::ostream& out, uint32_t i, uint32_t j, dbm::RawBound bound) {
    out << i << " " << j << " " << (bound ^ 1) << "\n.\n";
}

bool isHidden(uint32_t clock) noexcept {
    return tauClock >= 0 && clock == static_cast<uint32_t>(tauClock);
}

}  // namespace

void SymbolicState::printZone(std::ostream& out) const {
    const bool several = zone.size() > 1;
    bool first = true;
    for (const dbm::matrix_t& matrix : zone) {
        if (!first) out << " or ";
        first = false;
        if (several) out << "(";
        printDBM(out, matrix, *system);
        if (several) out << ")";
    }
}

void SymbolicState::write(std::ostream& out, bool minimalGraph) {
    if (zone.isEmpty()) throw Bug("SymbolicState::write of a zone without DBM");
    for (int32_t process = 0; process < processCount; ++process)
        out << locations[process]->getIndex() << " ";
    out << "\n.\n";

    dbm::matrix_t matrix = *zone.begin();
    const uint32_t dim = matrix.getDimension();
    if (minimalGraph) {
        if (tauClock >= 0 && static_cast<uint32_t>(tauClock) < dim)
            matrix.freeClock(static_cast<uint32_t>(tauClock));
        dbm::ScratchBuffer<uint32_t, 64> bits(dbm::bitMatrixWords(dim));
        dbm::analyseMinimalGraph(matrix.getMatrix(), dim, bits.data());
        for (uint32_t i = 0; i < dim; ++i)
            for (uint32_t j = 0; j < dim; ++j) {
                const uint32_t bit = i * dim + j;
                if ((bits[bit / 32] >> (bit % 32) & 1u) == 0 || isHidden(i) || isHidden(j)) continue;
                writeEntry(out, i, j, matrix(i, j));
            }
    } else {
        for (uint32_t i = 0; i < dim; ++i)
            for (uint32_t j = 0; j < dim; ++j)
                if (!isHidden(i) && !isHidden(j) && matrix(i, j) != dbm::infinity)
                    writeEntry(out, i, j, matrix(i, j));
    }
    out << ".\n";

    const System::IndexList& integers = system->getIntVariableIndices();
    const size_t modelIntegers =
        std::min(integers.size(), static_cast<size_t>(system->modelIntVariableCount));
    for (size_t variable = 0; variable < modelIntegers; ++variable)
        out << system->getVariable(integers[variable])->getValue(*this) << " ";
    for (int32_t index : system->getMetaVariableIndices()) {
        Variable* meta = system->getVariable(index);
        const std::string name = meta->getName();
        if (!name.empty() && name[0] == '#') continue;
        out << meta->getValue(*this) << " ";
    }
    out << "\n.\n";
}
