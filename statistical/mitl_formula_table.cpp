#include "statistical/mitl_formula_table.h"

#include <type_traits>

#include "foundation/base/murmur_hash.h"

namespace {

// What makes two nodes of the table one: whole words, so the hash reads no padding.
struct Structure {
    const MitlExpr* left;
    const MitlExpr* right;
    double lower;
    double upper;
    uint32_t kind;
    uint32_t unused;
};
static_assert(sizeof(Structure) == 2 * sizeof(void*) + 2 * sizeof(double) + 2 * sizeof(uint32_t));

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

constexpr uint32_t hashSeed = 0x9e3779b9;

template <class Node>
bool hasStructure(const MitlBinary& listed, const Structure& structure) {
    const auto* node = dynamic_cast<const Node*>(&listed);
    if (node == nullptr || node->getLeft().get() != structure.left ||
        node->getRight().get() != structure.right)
        return false;
    if constexpr (std::is_base_of_v<MitlBounded, Node>)
        return node->getLower() == structure.lower && node->getUpper() == structure.upper;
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
    base::HashNode* node = nullptr;
    while (listed.next(node))
        static_cast<MitlBinary*>(node)->leaveTable();
}

template <class Node>
MitlHandle MitlFormulaTable::make(const MitlHandle& left, const MitlHandle& right, double lower,
                                  double upper) {
    // Adding 0 makes -0 the +0 it equals, so equal bounds hash alike.
    const Structure structure{left.get(), right.get(), lower + 0.0, upper + 0.0, kindOf<Node>(), 0};
    const uint32_t hash = base::murmurHash2(&structure, sizeof structure, hashSeed);
    for (base::HashNode* listed = nodes.getChain(hash); listed != nullptr; listed = listed->next)
        if (listed->hash == hash && hasStructure<Node>(*static_cast<MitlBinary*>(listed), structure))
            return MitlHandle(static_cast<MitlBinary*>(listed));
    Node* node = made<Node>(left, right, lower, upper);
    MitlHandle held(node);
    node->enterTable(nodes, hash);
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
