// The node behind a type_t handle. Only the files that define type_t's own operations include this;
// everyone else goes through the handle.
#ifndef KALVEX_LANGUAGE_MODEL_TYPE_NODE_H
#define KALVEX_LANGUAGE_MODEL_TYPE_NODE_H

#include "language/model/type.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ardun {

struct type_t::type_data {
    struct child_t {
        std::string label;
        type_t type;
    };

    int32_t count = 1;
    nodekind_t kind;
    position_t position;
    // Set only in the two bound holders of a RANGE.
    expression_t expression;
    // Creation order, the key of ordered containers.
    uint64_t sequence;
    // Sized by the factory that makes the node and never resized.
    std::vector<child_t> children;

    type_data(nodekind_t kind, const position_t& position, uint32_t childCount);
    // Children are released last first (each its type, then its label), then the expression.
    ~type_data();
    type_data(const type_data&) = delete;
    type_data& operator=(const type_data&) = delete;
};

}  // namespace Ardun

#endif
