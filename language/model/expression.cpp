/*
 * Manages shared expression nodes through counted handles and provides their construction, access
 * and comparison. A factory makes a node, fills its children and then measures its height from the
 * heights stored in them, so trees grow from the leaves up. Copying a handle raises the node's
 * count, and the handle that brings it to zero frees the node and whatever hung only below it.
 * Since nodes are shared, a change made through one handle shows through the others.
 */
#include "language/model/expression.h"

#include "language/model/expression_node.h"

#include <algorithm>
#include <cassert>
#include <ostream>
#include <utility>

namespace Ardun {

namespace {
// Raised before use, so the first node gets 1 and 0 is left to stand for the empty expression in
// operator<.
uint64_t lastExpressionSequence = 0;
}

expression_t::expression_data::expression_data(nodekind_t kind, const position_t& position,
                                               uint32_t childCount)
    : position(position), kind(kind), sequence(++lastExpressionSequence), children(childCount) {}

// Lets go of the type first and the symbol second, before the members themselves are destroyed.
expression_t::expression_data::~expression_data() {
    type = type_t();
    symbol = ident_t();
}

// Reads only the heights stored in the direct children, which must therefore be final. In a + b *
// c the identifiers have height 1, the product 2 and the sum 3; an empty child counts as 0.
void expression_t::expression_data::measureHeight() {
    uint32_t highest = 0;
    for (const expression_t& child : children)
        highest = std::max(highest, child.getHeight());
    height = highest + 1;
}

// ---------------------------------------------------------------- handle

expression_t::expression_t(nodekind_t kind, const position_t& position)
    : node(new expression_data(kind, position, 0)) {}

// Shares the node; an empty handle has no count to raise.
expression_t::expression_t(const expression_t& other) noexcept : node(other.node) {
    if (node) ++node->count;
}

expression_t::expression_t(expression_t&& other) noexcept : node(std::exchange(other.node, nullptr)) {}

// The copy raises the new node's count before the old node is released at the end of the scope.
// This makes e = e[0] work: the child is already held when its parent goes, and self-assignment
// leaves the count as it was.
expression_t& expression_t::operator=(const expression_t& other) noexcept {
    expression_t copy(other);
    std::swap(node, copy.node);
    return *this;
}

// Leaves other empty and releases the old node when taken goes out of scope. Moving a handle onto
// itself keeps its node, since the swap puts it back.
expression_t& expression_t::operator=(expression_t&& other) noexcept {
    expression_t taken(std::move(other));
    std::swap(node, taken.node);
    return *this;
}

expression_t::~expression_t() {
    if (node == nullptr || --node->count != 0) return;
    // A tree can be far higher than the recursive walks allow before a reader measures and drops it
    // (a process set called with a long argument list is indexed by a chain of one node per
    // argument), so a node does not free its children from its own destructor. The nodes that lose
    // their last handle wait instead in a list threaded through themselves: a tree of any height is
    // freed in this one frame, without allocating; the last child of a node and everything below it
    // go before its earlier children.
    expression_data* unreferenced = std::exchange(node, nullptr);
    // For a node A whose children B and C have no other handles, A is taken off the list, B and
    // then C are put on it, and A is deleted; C follows, then B.
    while (unreferenced != nullptr) {
        expression_data* freed = unreferenced;
        unreferenced = freed->nextUnreferenced;
        for (expression_t& child : freed->children) {
            // Emptying the child handle keeps the delete below from running the handle's
            // destructor on a live node, which would lower the count a second time and bring back
            // the recursion.
            expression_data* below = std::exchange(child.node, nullptr);
            // A node held several times loses one count per handle and joins the list only at
            // zero, so it is queued once.
            if (below != nullptr && --below->count == 0) {
                below->nextUnreferenced = unreferenced;
                unreferenced = below;
            }
        }
        delete freed;
    }
}

expression_t expression_t::makeNode(nodekind_t kind, const position_t& position, uint32_t childCount) {
    return expression_t(new expression_data(kind, position, childCount));
}

// Copies the height although the new children are still empty, so the caller must fill in children
// of the same heights or measure again.
expression_t expression_t::copyNodeFields(uint32_t childCount) const {
    expression_t copy = makeNode(node->kind, node->position, childCount);
    copy.node->holdsDouble = node->holdsDouble;
    copy.node->value = node->value;
    copy.node->doubleValue = node->doubleValue;
    copy.node->symbol = node->symbol;
    copy.node->type = node->type;
    copy.node->height = node->height;
    return copy;
}

// ---------------------------------------------------------------- accessors

nodekind_t expression_t::getKind() const {
    return node->kind;
}

const position_t& expression_t::getPosition() const {
    return node->position;
}

uint32_t expression_t::getSize() const {
    return node ? static_cast<uint32_t>(node->children.size()) : 0;
}

type_t expression_t::getType() const {
    return node->type;
}

void expression_t::setType(type_t type) {
    node->type = std::move(type);
}

int32_t expression_t::getValue() const {
    // A double constant is tested by its own field, so 0.5 gives 1 instead of being cut to 0.
    if (node->holdsDouble) return node->doubleValue != 0.0 ? 1 : 0;
    // An INT keeps its value, so 7 stays 7; with another type, such as a boolean, 7 becomes 1.
    if (node->type.is(INT)) return node->value;
    return node->value != 0 ? 1 : 0;
}

double expression_t::getDoubleValue() const {
    return node->holdsDouble ? node->doubleValue : static_cast<double>(node->value);
}

int32_t expression_t::getIndex() const {
    // The same field as getValue reads, but without regard to the type, so an index of 2 is not
    // reduced to 1.
    return node->value;
}

int32_t expression_t::getSync() const {
    return node->value;
}

uint32_t expression_t::getHeight() const {
    return node ? node->height : 0;
}

// Hands out the child slot itself: assigning through it changes each tree that shares this node,
// and the stored height is not measured again.
expression_t& expression_t::operator[](uint32_t index) {
    assert(index < getSize());
    return node->children[index];
}

const expression_t& expression_t::operator[](uint32_t index) const {
    assert(index < getSize());
    return node->children[index];
}

// Returns a counted handle, so the child stays alive even if its parent is freed.
expression_t expression_t::get(uint32_t index) const {
    assert(index < getSize());
    return node->children[index];
}

// Walks down in a loop, so height costs no stack. For a[i].f = 1 it goes from ASSIGN to DOT to
// ARRAY_INDEX to the identifier a.
ident_t expression_t::getSymbol() const {
    const expression_data* current = node;
    // Follow the designating child down to the node that names the symbol.
    while (current != nullptr) {
        switch (current->kind) {
            case IDENTIFIER:
                return current->symbol;
            case ASSIGN:
            case ASSIGN_ADD:
            case ASSIGN_SUBTRACT:
            case ASSIGN_DIVIDE:
            case ASSIGN_MODULO:
            case ASSIGN_MULTIPLY:
            case ASSIGN_AND:
            case ASSIGN_OR:
            case ASSIGN_XOR:
            case ASSIGN_SHIFT_LEFT:
            case ASSIGN_SHIFT_RIGHT:
            case ARRAY_INDEX:
            case PRE_INCREMENT:
            case PRE_DECREMENT:
            case DOT:
            case SYNC:
            case CALL:
            case SCENARIO:
                // A node without children ends the walk with the empty symbol.
                current = current->children.empty() ? nullptr : current->children[0].node;
                break;
            case INLINE_IF:
            case COMMA:
                // Child 0 is the condition, or the left operand of a comma, so c ? x : y
                // designates x and (a, b) designates b.
                current = current->children.size() < 2 ? nullptr : current->children[1].node;
                break;
            default:
                return ident_t();
        }
    }
    return ident_t();
}

// ---------------------------------------------------------------- comparison

bool expression_t::operator<(const expression_t& other) const {
    // Sequence numbers are unique to a node, so two handles are equivalent in this order exactly
    // when operator== holds, and the order does not depend on memory addresses.
    const uint64_t mine = node ? node->sequence : 0;
    const uint64_t theirs = other.node ? other.node->sequence : 0;
    return mine < theirs;
}

bool expression_t::equal(const expression_t& other) const {
    // Also covers two empty expressions, and saves walking a subtree that both sides share.
    if (node == other.node) return true;
    if (node == nullptr || other.node == nullptr) return false;
    // The constants 2 and 2.0 differ here, because only one of them holds a double.
    if (node->kind != other.node->kind || node->holdsDouble != other.node->holdsDouble ||
        node->value != other.node->value || node->symbol != other.node->symbol ||
        node->children.size() != other.node->children.size()) {
        return false;
    }
    // Compared exactly, without a tolerance.
    if (node->holdsDouble && node->doubleValue != other.node->doubleValue) return false;
    for (size_t i = 0; i < node->children.size(); ++i) {
        if (!node->children[i].equal(other.node->children[i])) return false;
    }
    return true;
}

// ---------------------------------------------------------------- factories

expression_t expression_t::createConstant(int32_t value, const position_t& position) {
    expression_t constant = makeNode(CONSTANT, position, 0);
    constant.node->value = value;
    constant.node->type = type_t::createPrimitive(INT);
    return constant;
}

expression_t expression_t::createDouble(double value, const position_t& position) {
    expression_t constant = makeNode(CONSTANT, position, 0);
    // Sends getValue and getDoubleValue to the double field; the integer value is left at 0.
    constant.node->holdsDouble = true;
    constant.node->doubleValue = value;
    constant.node->type = type_t::createPrimitive(DOUBLE);
    return constant;
}

expression_t expression_t::createIdentifier(const ident_t& symbol, const position_t& position) {
    expression_t identifier = makeNode(IDENTIFIER, position, 0);
    identifier.node->symbol = symbol;
    // An empty symbol leaves the node without a type instead of being asked for one.
    if (symbol != ident_t()) identifier.node->type = symbol.getType();
    return identifier;
}

expression_t expression_t::createNary(nodekind_t kind, const std::vector<expression_t>& children,
                                      const position_t& position, const type_t& type) {
    expression_t nary = makeNode(kind, position, 0);
    // Replaces the empty child list by copies of the handles, so the subtrees are shared with the
    // caller.
    nary.node->children = children;
    nary.node->value = static_cast<int32_t>(children.size());
    nary.node->type = type;
    // Has to follow the filling of the children; measured earlier, the node would count as a leaf.
    nary.node->measureHeight();
    return nary;
}

expression_t expression_t::createUnary(nodekind_t kind, const expression_t& child, const position_t& position,
                                       const type_t& type) {
    expression_t unary = makeNode(kind, position, 1);
    unary.node->children[0] = child;
    unary.node->type = type;
    unary.node->measureHeight();
    return unary;
}

expression_t expression_t::createBinary(nodekind_t kind, const expression_t& left, const expression_t& right,
                                        const position_t& position, const type_t& type) {
    expression_t binary = makeNode(kind, position, 2);
    binary.node->children[0] = left;
    binary.node->children[1] = right;
    binary.node->type = type;
    binary.node->measureHeight();
    return binary;
}

expression_t expression_t::createTernary(nodekind_t kind, const expression_t& first,
                                         const expression_t& second, const expression_t& third,
                                         const position_t& position, const type_t& type) {
    expression_t ternary = makeNode(kind, position, 3);
    ternary.node->children[0] = first;
    ternary.node->children[1] = second;
    ternary.node->children[2] = third;
    ternary.node->type = type;
    ternary.node->measureHeight();
    return ternary;
}

expression_t expression_t::createDot(const expression_t& record, int32_t index, const position_t& position,
                                     const type_t& type) {
    expression_t dot = makeNode(DOT, position, 1);
    dot.node->children[0] = record;
    // The field index lives in the value, so equal tells two fields of the same record apart.
    dot.node->value = index;
    dot.node->type = type;
    dot.node->measureHeight();
    return dot;
}

// The node gets no type here; setType has to supply one.
expression_t expression_t::createSync(const expression_t& channel, int32_t direction,
                                      const position_t& position) {
    expression_t sync = makeNode(SYNC, position, 1);
    sync.node->children[0] = channel;
    sync.node->value = direction;
    sync.node->measureHeight();
    return sync;
}

expression_t expression_t::createDeadlock(const position_t& position) {
    expression_t deadlock = makeNode(DEADLOCK, position, 0);
    deadlock.node->type = type_t::createPrimitive(CONSTRAINT);
    return deadlock;
}

expression_t expression_t::createExit(const position_t& position) {
    expression_t exit = makeNode(EXIT, position, 0);
    exit.node->type = type_t::createPrimitive(VOID_TYPE);
    return exit;
}

std::ostream& operator<<(std::ostream& out, const expression_t& expression) {
    return out << expression.toString(false);
}

}  // namespace Ardun
