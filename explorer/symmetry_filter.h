// Symmetry reduction: states that differ only by a renaming of the elements of a scalar set are
// equivalent, so every state is brought into a representative form before it is stored.
//
// Per scalar set the elements are sorted by what the state holds for them (the locations of their
// processes, then their variables, then the order of their clocks in the zone), and the state is
// permuted so that element k is the k-th in that order. This is a cheap normal form, not a canonical
// one: symmetric states whose elements tie under the comparison may stay apart. Clock order is only
// defined on one DBM, so a zone of several DBMs is split into one state per DBM first.
#ifndef KALVEX_EXPLORER_SYMMETRY_FILTER_H
#define KALVEX_EXPLORER_SYMMETRY_FILTER_H

#include <cstdint>
#include <vector>

#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/scalarset_record.h"
#include "runtime/successor.h"
#include "runtime/system.h"

class SymbolicState;

class SymmetryFilter : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    // "verifier:SCALARSET_INFO" (a vector of the compiler's records, copied) and "verifier:SYSTEM".
    void setProperty(const char* key, void* value) override;
    // Identity permutations, one per scalar set.
    void start() override;
    // Passes one state per DBM of the zone, the later DBMs first, each brought into its
    // representative form; answers whether the next stage took any of them.
    bool put(Successor* successor) override;

  private:
    // Permutes the state (whose zone has at most one DBM) into its representative form.
    void canonicalise(SymbolicState& state);
    // The order of two elements of one set: negative when `first` comes before `second`, positive
    // when after, 0 when they tie.
    static int32_t compare(const ScalarsetRecord& record, const ScalarsetElement& first,
                           const ScalarsetElement& second, SymbolicState& state);
    static int32_t compareLocations(const ScalarsetElement& first, const ScalarsetElement& second,
                                    const SymbolicState& state);
    static int32_t compareVariables(const ScalarsetRecord& record, const ScalarsetElement& first,
                                    const ScalarsetElement& second, SymbolicState& state);
    static int32_t compareClocks(const ScalarsetElement& first, const ScalarsetElement& second,
                                 const SymbolicState& state);
    // Sorts the permutation of the set by the element order; the state is only read.
    static void sortElements(const ScalarsetRecord& record, std::vector<int32_t>& permutation,
                             SymbolicState& state);
    void resetPermutations();
    // Renames element a to b and b to a everywhere in the state.
    void exchange(const ScalarsetRecord& record, const ScalarsetElement& a, const ScalarsetElement& b,
                  SymbolicState& state) const;

    std::vector<ScalarsetRecord> records;
    // Per record, the identity between uses.
    std::vector<std::vector<int32_t>> permutations;
    SystemHandle system;
};

pipeline::Connectable* createSymmetryFilter(pipeline::StageRegistry& registry, const char* name);

#endif
