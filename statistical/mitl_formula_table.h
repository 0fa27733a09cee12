// The table through which the rewriting of runs makes its conjunctions, disjunctions and windows.
//
// A node is made once per structure: its class, its two children as nodes and its bounds. Since the
// children were made the same way, equal sub-formulas are one node, and the folding of a repeated
// obligation (a conjunction or disjunction that already holds its left side) sees it wherever it
// recurs, at any depth. The table holds no reference: a node leaves it when its last holder drops it,
// so it lists the nodes of the formulas in use and no more. Instantiated quantifiers, which the
// rewriting updates in place, never enter it, nor do atoms and constants.
#ifndef KALVEX_STATISTICAL_MITL_FORMULA_TABLE_H
#define KALVEX_STATISTICAL_MITL_FORMULA_TABLE_H

#include <cstddef>
#include <cstdint>

#include "compiler/mitl_formula.h"
#include "foundation/base/hash_table.h"

class MitlFormulaTable {
  public:
    MitlFormulaTable() = default;
    MitlFormulaTable(const MitlFormulaTable&) = delete;
    MitlFormulaTable& operator=(const MitlFormulaTable&) = delete;
    // Nodes still held elsewhere stay valid and no longer look for the table.
    ~MitlFormulaTable();

    MitlHandle conj(const MitlHandle& left, const MitlHandle& right);
    MitlHandle disj(const MitlHandle& left, const MitlHandle& right);
    // A node of the class and with the children of `node`, whose window is [lower, upper] in times
    // of the run.
    MitlHandle window(const MitlUntil& node, double lower, double upper);
    MitlHandle window(const MitlRelease& node, double lower, double upper);
    // `formula` with its equal sub-formulas made one node, so that a rewriting that takes each
    // distinct node once takes every copy of it: atoms with equal source expressions (the same
    // symbols) are one, conjunctions, disjunctions and windows are made through the table (windows
    // not yet anchored apart from anchored ones), and next operators and quantifiers are new nodes
    // over shared operands, one per operand. Atoms without a source expression and instantiated
    // quantifiers are kept as they are. The compiled nodes are not changed.
    MitlHandle share(const MitlHandle& formula);
    // A window of the given class over `left` and `right`.
    MitlHandle until(const MitlHandle& left, const MitlHandle& right, double lower, double upper,
                     bool anchored);
    MitlHandle release(const MitlHandle& left, const MitlHandle& right, double lower, double upper,
                       bool anchored);

    size_t size() const noexcept { return nodes.size(); }

  private:
    template <class Node>
    MitlHandle make(const MitlHandle& left, const MitlHandle& right, double lower, double upper,
                    bool anchored = true);

    // A formula in use holds a few nodes: the table starts small (one per query) and grows with them.
    base::HashTable nodes{5};
};

#endif
