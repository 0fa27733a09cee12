#include "statistical/mitl_formula_table.h"

#include <bit>
#include <type_traits>

namespace {

// What makes two nodes of the table one.
struct Structure {
    const MitlExpr* left;
    const MitlExpr* right;
    double lower;
    double upper;
    uint32_t kind;
};

// Each word is mixed in by a multiplication, so every bit of every word acts on the top bits, which
// index the table. Every step of a run makes nodes: this costs a few instructions where a byte-wise
// hash of the structure costs a hundred.
uint32_t hashOf(const Structure& structure) {
    constexpr uint64_t golden = 0x9e3779b97f4a7c15;
    uint64_t mixed = structure.kind;
    for (const uint64_t word :
         {static_cast<uint64_t>(reinterpret_cast<uintptr_t>(structure.left)),
          static_cast<uint64_t>(reinterpret_cast<uintptr_t>(structure.right)),
          std::bit_cast<uint64_t>(structure.lower), std::bit_cast<uint64_t>(structure.upper)})
        mixed = (mixed ^ word) * golden;
    return static_cast<uint32_t>(mixed >> 32);
}

template <class Node>
constexpr uint32_t kindOf() {
    if constexpr (std::is_same_v<Node, MitlConj>)
        return 1;
    else if constexpr (std::is_same_v<Node, MitlDisj>)
        return 2;
    else if constexpr (std::is_same_v<Node, MitlUntil>)
        return 3;
    else
        return 4;
}

template <class Node>
bool hasStructure(const Node& node, const Structure& structure) {
    if (node.getLeft().get() != structure.left || node.getRight().get() != structure.right) return false;
    if constexpr (std::is_base_of_v<MitlBounded, Node>)
        return node.getLower() == structure.lower && node.getUpper() == structure.upper;
    else
        return true;
}

template <class Node>
Node* made(const MitlHandle& left, const MitlHandle& right, double lower, double upper) {
    if constexpr (std::is_base_of_v<MitlBounded, Node>)
        return new Node(left, right, lower, upper, true);
    else
        return new Node(left, right);
}

}  // namespace

MitlFormulaTable::~MitlFormulaTable() {
    base::HashTable::Iterator listed(nodes);
    base::HashNode* entry = nullptr;
    while (listed.next(entry))
        static_cast<MitlBinary::Listing*>(entry)->node->leaveTable();
}

template <class Node>
MitlHandle MitlFormulaTable::make(const MitlHandle& left, const MitlHandle& right, double lower,
                                  double upper) {
    constexpr uint32_t kind = kindOf<Node>();
    // Adding 0 makes -0 the +0 it equals, so equal bounds hash alike.
    const Structure structure{left.get(), right.get(), lower + 0.0, upper + 0.0, kind};
    const uint32_t hash = hashOf(structure);
    for (base::HashNode* entry = nodes.getChain(hash); entry != nullptr; entry = entry->next) {
        const auto* listing = static_cast<const MitlBinary::Listing*>(entry);
        if (listing->hash != hash || listing->kind != kind) continue;
        auto* node = static_cast<Node*>(listing->node);
        if (hasStructure(*node, structure)) return MitlHandle(node);
    }
    Node* node = made<Node>(left, right, lower, upper);
    MitlHandle held(node);
    node->enterTable(nodes, hash, kind);
    return held;
}

MitlHandle MitlFormulaTable::conj(const MitlHandle& left, const MitlHandle& right) {
    return make<MitlConj>(left, right, 0, 0);
}

MitlHandle MitlFormulaTable::disj(const MitlHandle& left, const MitlHandle& right) {
    return make<MitlDisj>(left, right, 0, 0);
}

MitlHandle MitlFormulaTable::window(const MitlUntil& node, double lower, double upper) {
    return make<MitlUntil>(node.getLeft(), node.getRight(), lower, upper);
}

MitlHandle MitlFormulaTable::window(const MitlRelease& node, double lower, double upper) {
    return make<MitlRelease>(node.getLeft(), node.getRight(), lower, upper);
}
