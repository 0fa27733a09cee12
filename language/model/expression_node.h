// The node behind an expression_t handle. Only the files that define expression_t's own operations
// include this; everyone else goes through the handle.
#ifndef KALVEX_LANGUAGE_MODEL_EXPRESSION_NODE_H
#define KALVEX_LANGUAGE_MODEL_EXPRESSION_NODE_H

#include "language/model/expression.h"

#include <cstdint>
#include <vector>

namespace Ardun {

struct expression_t::expression_data {
    int32_t count = 1;
    position_t position;
    nodekind_t kind;
    // Only constants made by createDouble hold a double; every other node holds an integer. Keeping
    // the two apart (instead of one reinterpreted cell) lets a reader ask for either form safely.
    bool holdsDouble = false;
    int32_t value = 0;
    double doubleValue = 0.0;
    // Creation order, the key of ordered containers.
    uint64_t sequence;
    ident_t symbol;
    type_t type;
    std::vector<expression_t> children;
    // The number of nodes on the longest path down from this one (a leaf has 1); readers bound it so
    // that the recursive walks over a tree stay within the stack.
    uint32_t height = 1;
    // Links the nodes that have lost their last handle and wait to be freed (see ~expression_t).
    expression_data* nextUnreferenced = nullptr;

    expression_data(nodekind_t kind, const position_t& position, uint32_t childCount);
    // Releases the type, then the symbol; the children have been taken out by ~expression_t.
    ~expression_data();
    // Sets height from the children's.
    void measureHeight();
    expression_data(const expression_data&) = delete;
    expression_data& operator=(const expression_data&) = delete;
};

}  // namespace Ardun

#endif
