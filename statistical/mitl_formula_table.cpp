/*
 * Makes the nodes of rewritten formulas so that equal structure means the same node, and rebuilds
 * a compiled formula over such nodes. The factory methods end in make, which hashes the child
 * addresses, the bounds and a kind number, searches one chain of the table for an equal node, and
 * creates and lists a new one if none is found. share runs a Sharing pass that works bottom up,
 * because comparing children by address finds equal parents only when equal children are already
 * one node.
 */
#include "statistical/mitl_formula_table.h"

#include <bit>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/variables.h"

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

// Windows not yet anchored measure their bounds from where they are read: kinds of their own.
template <class Node>
constexpr uint32_t kindOf(bool anchored) {
    // The number must differ per class, since make casts a listed node to Node on the strength of
    // an equal kind.
    if constexpr (std::is_same_v<Node, MitlConj>)
        return 1;
    else if constexpr (std::is_same_v<Node, MitlDisj>)
        return 2;
    else if constexpr (std::is_same_v<Node, MitlUntil>)
        return anchored ? 3 : 5;
    else
        return anchored ? 4 : 6;
}

// The caller has already compared the kind, and with it the class and the anchoring, so only
// children and bounds are left. Children are compared by address, without descending into them.
template <class Node>
bool hasStructure(const Node& node, const Structure& structure) {
    if (node.getLeft().get() != structure.left || node.getRight().get() != structure.right) return false;
    if constexpr (std::is_base_of_v<MitlBounded, Node>)
        return node.getLower() == structure.lower && node.getUpper() == structure.upper;
    else
        return true;
}

template <class Node>
Node* made(const MitlHandle& left, const MitlHandle& right, double lower, double upper, bool anchored) {
    if constexpr (std::is_base_of_v<MitlBounded, Node>)
        return new Node(left, right, lower, upper, anchored);
    else
        return new Node(left, right);
}

}  // namespace

// The table owns no node, so nothing is freed here. Each node still listed is told to let go, as
// it would otherwise look for a destroyed table when its last holder drops it.
MitlFormulaTable::~MitlFormulaTable() {
    base::HashTable::Iterator listed(nodes);
    base::HashNode* entry = nullptr;
    while (listed.next(entry))
        static_cast<MitlBinary::Listing*>(entry)->node->leaveTable();
}

template <class Node>
MitlHandle MitlFormulaTable::make(const MitlHandle& left, const MitlHandle& right, double lower, double upper,
                                  bool anchored) {
    const uint32_t kind = kindOf<Node>(anchored);
    // Adding 0 makes -0 the +0 it equals, so equal bounds hash alike.
    const Structure structure{left.get(), right.get(), lower + 0.0, upper + 0.0, kind};
    const uint32_t hash = hashOf(structure);
    for (base::HashNode* entry = nodes.getChain(hash); entry != nullptr; entry = entry->next) {
        const auto* listing = static_cast<const MitlBinary::Listing*>(entry);
        // A chain can hold entries of other hashes and kinds. The two integers are compared first,
        // and the equal kind is what makes the cast below valid.
        if (listing->hash != hash || listing->kind != kind) continue;
        auto* node = static_cast<Node*>(listing->node);
        if (hasStructure(*node, structure)) return MitlHandle(node);
    }
    Node* node = made<Node>(left, right, lower, upper, anchored);
    // The table counts as no holder, so this handle is what keeps the new node alive while it is
    // listed and returned.
    MitlHandle held(node);
    node->enterTable(nodes, hash, kind);
    return held;
}

// The order of the children is part of the structure: conj(a, b) and conj(b, a) are two nodes.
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

namespace {

// One pass of sharing over a compiled formula, which may itself share nodes.
class Sharing {
  public:
    explicit Sharing(MitlFormulaTable& table) : table(table) {}

    // The result is remembered by compiled node, so a node reached through several parents is
    // rebuilt once and all of them get the same result.
    MitlHandle shared(const MitlHandle& formula) {
        const auto known = done.find(formula.get());
        if (known != done.end()) return known->second;
        MitlHandle made = make(formula);
        done.emplace(formula.get(), made);
        return made;
    }

  private:
    MitlHandle make(const MitlHandle& formula) {
        if (auto* atom = dynamic_cast<MitlAtom*>(formula.get())) return sharedAtom(formula, *atom);
        if (auto* bounded = dynamic_cast<MitlBounded*>(formula.get())) {
            MitlHandle left = shared(bounded->getLeft());
            MitlHandle right = shared(bounded->getRight());
            return dynamic_cast<MitlUntil*>(bounded) != nullptr
                       ? table.until(left, right, bounded->getLower(), bounded->getUpper(),
                                     bounded->isAnchored())
                       : table.release(left, right, bounded->getLower(), bounded->getUpper(),
                                       bounded->isAnchored());
        }
        bool conjunction = false;
        if (MitlBinary* junction = formula->asJunction(conjunction)) {
            MitlHandle left = shared(junction->getLeft());
            MitlHandle right = shared(junction->getRight());
            return conjunction ? table.conj(left, right) : table.disj(left, right);
        }
        if (auto* next = dynamic_cast<MitlNext*>(formula.get())) {
            MitlHandle operand = shared(next->getOperand());
            // The key is the operand after sharing, so two next operators over equal but
            // separately compiled conjunctions meet in one entry. A new entry starts as a null
            // handle and is filled here.
            MitlHandle& made = nexts[operand.get()];
            if (!made) made = new MitlNext(operand);
            return made;
        }
        if (auto* quantifier = dynamic_cast<MitlQuantifier*>(formula.get())) {
            if (quantifier->isInstantiated()) return formula;
            MitlHandle body = shared(quantifier->getBody());
            VariableHandle variable(quantifier->getVariable());
            if (dynamic_cast<MitlExists*>(quantifier) != nullptr)
                return new MitlExists(std::move(variable), std::move(body), quantifier->getTemplateNumber());
            return new MitlForall(std::move(variable), std::move(body), quantifier->getTemplateNumber());
        }
        return formula;
    }

    // Only plain atoms are compared: a subclass may read the state its own way.
    MitlHandle sharedAtom(const MitlHandle& formula, const MitlAtom& atom) {
        if (typeid(atom) != typeid(MitlAtom) || atom.getSource().empty()) return formula;
        // The text only narrows the search: two expressions can read alike and still refer to
        // different symbols, so equal decides. The first atom of its kind is the one that later
        // equal atoms are replaced by.
        std::vector<MitlHandle>& sameText = atoms[atom.getSource().toString()];
        for (const MitlHandle& candidate : sameText)
            if (static_cast<const MitlAtom&>(*candidate).getSource().equal(atom.getSource()))
                return candidate;
        sameText.push_back(formula);
        return formula;
    }

    MitlFormulaTable& table;
    // Keyed by compiled node. The handles also keep the shared results alive for the whole pass,
    // so that later lookups in the table still find them and the addresses used as keys in nexts
    // are not reused.
    std::unordered_map<const MitlExpr*, MitlHandle> done;
    std::unordered_map<const MitlExpr*, MitlHandle> nexts;
    std::unordered_map<std::string, std::vector<MitlHandle>> atoms;
};

}  // namespace

MitlHandle MitlFormulaTable::until(const MitlHandle& left, const MitlHandle& right, double lower,
                                   double upper, bool anchored) {
    return make<MitlUntil>(left, right, lower, upper, anchored);
}

MitlHandle MitlFormulaTable::release(const MitlHandle& left, const MitlHandle& right, double lower,
                                     double upper, bool anchored) {
    return make<MitlRelease>(left, right, lower, upper, anchored);
}

// The maps of the pass last for this call only, so atoms and next operators are matched within one
// formula, not across calls.
MitlHandle MitlFormulaTable::share(const MitlHandle& formula) {
    return Sharing(*this).shared(formula);
}
