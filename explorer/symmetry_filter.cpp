/*
 * Replaces each state by a representative of the states that differ from it by exchanging elements
 * of a scalarset, so that later stages meet fewer variants of one state. put splits a zone of
 * several DBMs into states of one DBM each, because the order of the elements may differ between
 * them. canonicalise then sorts the elements of each set by locations, variables and clocks, and
 * carries the order out by pairwise exchanges on the state. The permutations are working space
 * shared by these steps and are the identity again after each set. The system must be set before
 * states with processes to exchange arrive.
 */
#include "explorer/symmetry_filter.h"

#include <numeric>
#include <utility>

#include "foundation/dbm/federation_transformations.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/symbolic_state.h"
#include "runtime/variables.h"

namespace {

constexpr int32_t comesFirst = -1;
constexpr int32_t comesAfter = 1;
constexpr int32_t ties = 0;

int32_t byValue(int32_t first, int32_t second) {
    return first < second ? comesFirst : first > second ? comesAfter : ties;
}

// A variable holding an element number points at the element it names: the element named first.
int32_t byNamedElement(int32_t value, const ScalarsetElement& first, const ScalarsetElement& second) {
    // A variable holding 2 puts element 2 before element 5, but says nothing about elements 3 and
    // 5.
    if (value == first.value) return comesFirst;
    if (value == second.value) return comesAfter;
    return ties;
}

}  // namespace

void SymmetryFilter::setProperty(const char* key, void* value) {
    using namespace pipeline::property;
    if (key == SCALARSET_INFO) {
        // The records are copied, and the permutations must be rebuilt with them, since both are
        // read by the same index.
        records = *static_cast<const std::vector<ScalarsetRecord>*>(value);
        resetPermutations();
    } else if (key == SYSTEM) {
        system = static_cast<System*>(value);
    }
}

void SymmetryFilter::start() {
    resetPermutations();
}

void SymmetryFilter::resetPermutations() {
    permutations.clear();
    for (const ScalarsetRecord& record : records) {
        // canonicalise relies on each permutation holding every position from 0 to size - 1
        // exactly once.
        std::vector<int32_t> identity(static_cast<size_t>(record.size));
        std::iota(identity.begin(), identity.end(), 0);
        permutations.push_back(std::move(identity));
    }
}

bool SymmetryFilter::put(Successor* successor) {
    SymbolicState* state = successor->state;
    dbm::fed_t& zone = state->getZone();
    bool taken = false;
    try {
        if (zone.size() > 1) {
            // Starts at the second DBM: the first stays with the original state, which goes on
            // last.
            for (auto matrix = ++zone.begin(); matrix != zone.end(); ++matrix) {
                SymbolicState* part = state->cloneDiscrete();
                try {
                    part->getZone() = *matrix;
                    canonicalise(*part);
                } catch (...) {
                    part->release();
                    throw;
                }
                Successor partSuccessor{part, successor->edges, successor->predicate};
                // The call stands left of `||` so that it is made even when an earlier part was
                // taken. From here on the part belongs to the next stage, which is why it lies
                // outside the inner try.
                taken = next->put(&partSuccessor) || taken;
            }
            // Copied out first, because the matrix lives in the very zone that the assignment
            // replaces.
            const dbm::matrix_t first = *zone.begin();
            zone = first;
        }
        // The clock comparison reads the zone's first DBM, so an empty zone goes on as it is.
        if (!zone.isEmpty()) canonicalise(*state);
    } catch (...) {
        state->release();
        throw;
    }
    // Outside the try: the next stage owns the state now, and releasing it here as well would give
    // it back twice.
    return next->put(successor) || taken;
}

void SymmetryFilter::canonicalise(SymbolicState& state) {
    // Sets are handled in turn, so a later set is sorted on the state that the earlier exchanges
    // have left.
    for (size_t r = 0; r < records.size(); ++r) {
        const ScalarsetRecord& record = records[r];
        std::vector<int32_t>& permutation = permutations[r];
        sortElements(record, permutation, state);
        // permutation[l] names the element whose part of the state becomes element l's. Each
        // exchange puts one position right; the position that wanted element l now wants the
        // element that took l's part.
        const int32_t size = record.size;
        // With the permutation {2, 0, 1}, l = 0 exchanges elements 2 and 0 and leaves {0, 2, 1}; l
        // = 1 exchanges 2 and 1 and leaves {0, 1, 2}. Parts a, b, c thus become c, b, a and then
        // c, a, b, as was asked.
        for (int32_t l = 0; l < size; ++l) {
            const int32_t wanted = permutation[static_cast<size_t>(l)];
            if (wanted == l) continue;
            // Positions below l are settled, so the one that holds l lies further on and the
            // search needs no bound.
            int32_t m = l + 1;
            while (permutation[static_cast<size_t>(m)] != l)
                ++m;
            exchange(record, record.elements[static_cast<size_t>(wanted)],
                     record.elements[static_cast<size_t>(l)], state);
            permutation[static_cast<size_t>(m)] = wanted;
            permutation[static_cast<size_t>(l)] = l;
        }
    }
}

void SymmetryFilter::sortElements(const ScalarsetRecord& record, std::vector<int32_t>& permutation,
                                  SymbolicState& state) {
    const int32_t size = record.size;
    auto element = [&](int32_t position) -> const ScalarsetElement& {
        return record.elements[static_cast<size_t>(permutation[static_cast<size_t>(position)])];
    };
    // Exchanges the neighbours at l - 1 and l when the one at l comes first.
    auto orderPair = [&](int32_t l) {
        if (compare(record, element(l), element(l - 1), state) >= 0) return false;
        std::swap(permutation[static_cast<size_t>(l - 1)], permutation[static_cast<size_t>(l)]);
        return true;
    };
    // A cocktail shaker sort: the comparison need not be a total order (clocks may be incomparable),
    // so the passes are fixed to make the result depend on the state alone.
    for (int32_t j = 1, k = size; j < k; ++j, --k) {
        bool exchanged = false;
        for (int32_t l = j; l < k; ++l)
            exchanged = orderPair(l) || exchanged;
        // An upward pass without an exchange would find the same on the way back.
        if (!exchanged) break;
        for (int32_t l = size - j - 1; l >= j; --l)
            orderPair(l);
    }
}

int32_t SymmetryFilter::compare(const ScalarsetRecord& record, const ScalarsetElement& first,
                                const ScalarsetElement& second, SymbolicState& state) {
    // A later criterion counts only when the earlier ones tie. Clocks come last, as the zone may
    // leave them unordered.
    int32_t order = compareLocations(first, second, state);
    if (order == ties) order = compareVariables(record, first, second, state);
    if (order == ties) order = compareClocks(first, second, state);
    return order;
}

int32_t SymmetryFilter::compareLocations(const ScalarsetElement& first, const ScalarsetElement& second,
                                         const SymbolicState& state) {
    // Processes are matched by position, so both elements must list theirs in the same sequence.
    // The same holds for variables and clocks below.
    for (size_t i = 0; i < first.processes.size(); ++i) {
        const int32_t order = byValue(state.getLocation(first.processes[i])->getIndex(),
                                      state.getLocation(second.processes[i])->getIndex());
        if (order != ties) return order;
    }
    return ties;
}

int32_t SymmetryFilter::compareVariables(const ScalarsetRecord& record, const ScalarsetElement& first,
                                         const ScalarsetElement& second, SymbolicState& state) {
    // The set's data variables and the first element's variables are walked together by index; the
    // second element's variables keep step with the first's.
    const std::vector<Variable*>& data = record.data;
    const std::vector<Variable*>& own = first.variables;
    const std::vector<Variable*>& other = second.variables;
    size_t d = 0;
    size_t v = 0;
    // Works only if both lists ascend by variable index, since the smaller index is the one taken
    // next.
    while (d < data.size() || v < own.size()) {
        if (v == own.size() || (d < data.size() && data[d]->getIndex() < own[v]->getIndex())) {
            const int32_t order = byNamedElement(data[d]->getValue(state), first, second);
            if (order != ties) return order;
            ++d;
            continue;
        }
        const int32_t value = own[v]->getValue(state);
        int32_t otherValue = other[v]->getValue(state);
        const bool isData = d < data.size() && data[d]->getIndex() == own[v]->getIndex();
        // Say the elements are 1 and 2 and each one's variable holds its own number. The second's
        // 2 is read as 1, equal to the first's value, and the pair ties as it should; comparing 1
        // with 2 directly would order two symmetric elements.
        if (isData) {
            // Seen from the first element, the second's value names elements with the two exchanged.
            if (otherValue == first.value) {
                otherValue = second.value;
            } else if (otherValue == second.value) {
                otherValue = first.value;
            }
            ++d;
        }
        const int32_t order = byValue(value, otherValue);
        if (order != ties) return order;
        ++v;
    }
    return ties;
}

int32_t SymmetryFilter::compareClocks(const ScalarsetElement& first, const ScalarsetElement& second,
                                      const SymbolicState& state) {
    if (first.clocks.empty()) return ties;
    // Reads one DBM only, which put ensures by splitting the zone beforehand.
    const dbm::matrix_t& zone = *state.getZone().begin();
    for (size_t i = 0; i < first.clocks.size(); ++i) {
        const auto c = static_cast<uint32_t>(first.clocks[i]);
        const auto b = static_cast<uint32_t>(second.clocks[i]);
        // x_c <= x_b in the whole zone puts c first, unless the two are always equal; c and b
        // unordered by the zone tie.
        if (zone(c, b) < dbm::lessThan(1)) {
            // In raw bounds "< 1" comes right after "<= 0", so the test above accepts differences
            // of at most 0. Bounds of "<= 0" both ways mean equal clocks, and the next pair
            // decides; "<= 0" one way and "<= 3" the other puts the first element first.
            if (zone(c, b) == dbm::lessEqualZero && zone(b, c) == dbm::lessEqualZero) continue;
            return comesFirst;
        }
        if (zone(b, c) < dbm::lessThan(1)) return comesAfter;
    }
    return ties;
}

void SymmetryFilter::exchange(const ScalarsetRecord& record, const ScalarsetElement& a,
                              const ScalarsetElement& b, SymbolicState& state) const {
    // References to the two elements are renamed as well as their parts moved. With elements 1 and
    // 2, a variable of the first that holds 1 becomes 2 here and then moves to the second, which
    // so still names itself.
    for (Variable* variable : record.data) {
        const int32_t value = variable->getValue(state);
        if (value == a.value) {
            variable->setValue(state, b.value);
        } else if (value == b.value) {
            variable->setValue(state, a.value);
        }
    }
    for (size_t i = 0; i < a.processes.size(); ++i) {
        const int32_t processA = a.processes[i];
        const int32_t processB = b.processes[i];
        // Both indices are read before either location is set. The index is what carries over, as
        // each process looks it up in its own list of locations, so paired processes must number
        // theirs alike.
        const int32_t locationA = state.getLocation(processA)->getIndex();
        const int32_t locationB = state.getLocation(processB)->getIndex();
        state.setLocation(processA,
                          system->getProcess(processA)->getLocations()[static_cast<size_t>(locationB)]);
        state.setLocation(processB,
                          system->getProcess(processB)->getLocations()[static_cast<size_t>(locationA)]);
    }
    for (size_t i = 0; i < a.variables.size(); ++i) {
        const int32_t valueA = a.variables[i]->getValue(state);
        a.variables[i]->setValue(state, b.variables[i]->getValue(state));
        b.variables[i]->setValue(state, valueA);
    }
    // The zone's rows and columns follow the elements too, or the clock values would stay with the
    // wrong one.
    for (size_t i = 0; i < a.clocks.size(); ++i)
        dbm::swapClocks(state.getZone(), static_cast<uint32_t>(a.clocks[i]),
                        static_cast<uint32_t>(b.clocks[i]));
}

pipeline::Connectable* createSymmetryFilter(pipeline::StageRegistry&, const char*) {
    // The caller receives a bare pointer to a new filter. Until scalarsets are set it reorders
    // nothing, though it still splits zones of several DBMs.
    return new SymmetryFilter();
}
