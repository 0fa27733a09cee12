// What symmetry reduction knows of one scalar set of the compiled model: its size, the variables whose
// values are elements of the set, and per element the processes, variables and clocks that belong to
// it.
//
// The compiler fills these while it lays out declarations and instantiates processes; the symmetry
// stage copies them. The lists of two elements are aligned by position (the i-th variable of element a
// plays the role of the i-th variable of element b), because every element's declarations are made in
// the same order: permuting elements permutes these lists entry by entry.
#ifndef KALVEX_RUNTIME_SCALARSET_RECORD_H
#define KALVEX_RUNTIME_SCALARSET_RECORD_H

#include <cstdint>
#include <vector>

class Variable;

struct ScalarsetElement {
    int32_t value = 0;
    std::vector<int32_t> processes;
    std::vector<Variable*> variables;
    std::vector<int32_t> clocks;
};

struct ScalarsetRecord {
    int32_t size = 0;
    // Variables declared with the set as their type: their values are element numbers.
    std::vector<Variable*> data;
    // Element k at position k.
    std::vector<ScalarsetElement> elements;
};

#endif
