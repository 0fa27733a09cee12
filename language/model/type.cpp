/*
 * Builds, shares and inspects trees of type nodes. A type_t is a counted handle: copies share one
 * node, and the last handle to go deletes it. The factories obtain their nodes from create and
 * fill in the children, while the queries mostly follow child 0 downwards and differ in which
 * wrapper kinds they pass. A null handle reports the kind UNKNOWN, but size, get, getLabel,
 * getExpression and getPosition read the node directly and need one.
 */
#include "language/model/type.h"

#include "language/model/expression.h"
#include "language/model/type_node.h"

#include <cassert>
#include <initializer_list>
#include <ostream>
#include <utility>

namespace Ardun {

namespace {

// Incremented before use, so the first node gets 1 and 0 remains for the null handle in operator<.
uint64_t lastTypeSequence = 0;

// The kinds at which the look-through operations stop; every other kind is a prefix.
bool isBaseKind(nodekind_t kind) {
    // The spans depend on the order of the enumerators in nodekind_t: a kind inserted inside one
    // of them becomes a base kind, and one placed outside becomes a prefix unless it is named
    // here.
    return kind == RATE || kind == FRACTION || kind == ARRAY_INDEX ||
           (kind >= UNKNOWN && kind <= BRANCHPOINT) || (kind >= TIGRAPH && kind <= REF) ||
           (kind >= TYPEDEF && kind <= INSTANCE) || kind == FUNCTION || kind == LSC_INSTANCE;
}

// Whether the look-through operations continue below this node: through prefixes and the given
// named kinds, but never below a node without children.
bool looksThrough(const type_t& type, std::initializer_list<nodekind_t> alsoThrough) {
    // Callers go on to get(0), so a node without children must stop them. Testing the kind first
    // also keeps size() away from a null handle.
    if (type.getKind() == UNKNOWN || type.size() == 0) return false;
    if (type.isPrefix()) return true;
    for (nodekind_t kind : alsoThrough) {
        if (type.getKind() == kind) return true;
    }
    return false;
}

}  // namespace

type_t::type_data::type_data(nodekind_t kind, const position_t& position, uint32_t childCount)
    : kind(kind), position(position), sequence(++lastTypeSequence), children(childCount) {}

type_t::type_data::~type_data() {
    // Children are released from last to first and the expression after them. Where this held the
    // last handle to a child, that child's own destructor runs here, so a deep tree is taken down
    // recursively.
    while (!children.empty()) {
        children.back().type = type_t();
        children.pop_back();
    }
    expression = expression_t();
}

// ---------------------------------------------------------------- handle

type_t::type_t(const type_t& other) noexcept : node(other.node) {
    if (node) ++node->count;
}

type_t::type_t(type_t&& other) noexcept : node(std::exchange(other.node, nullptr)) {}

type_t& type_t::operator=(const type_t& other) noexcept {
    // The new node is counted before the old one is released, which happens when copy goes out of
    // scope. Assigning a handle to itself, or one that lives inside the old node, therefore never
    // uses a deleted node.
    type_t copy(other);
    std::swap(node, copy.node);
    return *this;
}

type_t& type_t::operator=(type_t&& other) noexcept {
    // Leaves the source null and releases the old node on return. Moving a handle onto itself
    // keeps its node, because the swap puts it back.
    type_t taken(std::move(other));
    std::swap(node, taken.node);
    return *this;
}

type_t::~type_t() {
    if (node && --node->count == 0) delete node;
}

// Orders by creation, not by structure: two trees built separately with the same content still
// count as different, and a null handle sorts first.
bool type_t::operator<(const type_t& other) const {
    const uint64_t mine = node ? node->sequence : 0;
    const uint64_t theirs = other.node ? other.node->sequence : 0;
    return mine < theirs;
}

// ---------------------------------------------------------------- accessors

nodekind_t type_t::getKind() const {
    return node ? node->kind : UNKNOWN;
}

bool type_t::isUnknown() const {
    return getKind() == UNKNOWN;
}

uint32_t type_t::size() const {
    return static_cast<uint32_t>(node->children.size());
}

type_t type_t::get(uint32_t index) const {
    assert(index < node->children.size());
    return node->children[index].type;
}

// The reference points into the node, so it is valid only while some handle keeps that node alive;
// get, by contrast, returns a handle that keeps the child alive itself.
const std::string& type_t::getLabel(uint32_t index) const {
    assert(index < node->children.size());
    return node->children[index].label;
}

expression_t type_t::getExpression() const {
    return node->expression;
}

const position_t& type_t::getPosition() const {
    return node->position;
}

bool type_t::isPrefix() const {
    return node != nullptr && !isBaseKind(node->kind);
}

// ---------------------------------------------------------------- kind tests

bool type_t::is(nodekind_t kind) const {
    const nodekind_t own = getKind();
    // UNKNOWN and PROCESSVAR answer only to their own kind and are never looked through.
    if (own == UNKNOWN) return kind == UNKNOWN;
    if (own == PROCESSVAR) return kind == PROCESSVAR;
    if (own == kind) return true;
    // The own kind is tested before each step down, so a REF to a RANGE over INT is a REF, a RANGE
    // and an INT at once. An array stops the search: an array of INT is not an INT.
    return looksThrough(*this, {RANGE, REF, LABEL}) && get(0).is(kind);
}

bool type_t::isIntegral() const {
    return is(INT) || is(BOOL) || is(PROCESSVAR);
}

// The tests from isIntegral to isFormula form a chain, each accepting whatever the one before
// accepts, so an INT passes as a formula too. isProbability stands outside it and does not accept
// BOOL.
bool type_t::isInvariant() const {
    return is(INVARIANT) || isIntegral();
}

bool type_t::isGuard() const {
    return is(GUARD) || isInvariant();
}

bool type_t::isConstraint() const {
    return is(CONSTRAINT) || isGuard();
}

bool type_t::isFormula() const {
    return is(FORMULA) || isConstraint();
}

bool type_t::isProbability() const {
    return is(PROBABILITY) || is(INT);
}

bool type_t::isConstant() const {
    switch (getKind()) {
        case RECORD:
            // A record is constant only if all its fields are; one without fields counts as
            // constant.
            for (uint32_t i = 0; i < size(); ++i) {
                if (!get(i).isConstant()) return false;
            }
            return true;
        case CONSTANT:
            return true;
        case PROCESS:
        case INSTANCE:
        case FUNCTION:
        case LSC_INSTANCE:
            return false;
        default:
            // Follows child 0, so an array is as constant as its element.
            return size() > 0 && get(0).isConstant();
    }
}

// Not the negation of isConstant: a record with one constant and one non-constant field is
// neither, and so are processes, instances and functions.
bool type_t::isNonConstant() const {
    switch (getKind()) {
        case RECORD:
            for (uint32_t i = 0; i < size(); ++i) {
                if (!get(i).isNonConstant()) return false;
            }
            return true;
        case CONSTANT:
        case PROCESS:
        case INSTANCE:
        case FUNCTION:
        case LSC_INSTANCE:
            return false;
        default:
            // A node without children was reached with no CONSTANT on the way down.
            return size() == 0 || get(0).isNonConstant();
    }
}

// ---------------------------------------------------------------- look-through accessors

// The element of an array is child 0 below the wrappers, rebuilt as the field 0 of a record is.
type_t type_t::getSub() const {
    return getSubField(0);
}

type_t type_t::getSubField(uint32_t index) const {
    const nodekind_t kind = getKind();
    // LABEL and REF nodes are dropped from the result, unlike prefixes, which are put back around
    // the field.
    if (kind == LABEL || kind == REF) return get(0).getSubField(index);
    if (isPrefix()) {
        // With a prefix above a record whose field 0 is an INT, field 0 comes back as that prefix
        // above INT. The wrapper is a new node with an empty position, so two calls for the same
        // field give types that operator< tells apart.
        type_t wrapper = create(kind, position_t(), 1);
        wrapper.node->children[0].type = get(0).getSubField(index);
        return wrapper;
    }
    return get(index);
}

namespace {

// The first node below the prefixes, LABEL and REF nodes on the child-0 path.
type_t skipWrappersAndNames(type_t type) {
    while (looksThrough(type, {LABEL, REF}))
        type = type.get(0);
    return type;
}

}  // namespace

type_t type_t::getArraySize() const {
    // createArray keeps the size as child 1, so the type below the wrappers has to be an array.
    return skipWrappersAndNames(*this).get(1);
}

uint32_t type_t::getFieldCount() const {
    return skipWrappersAndNames(*this).size();
}

const std::string& type_t::getFieldLabel(uint32_t index) const {
    const type_t base = skipWrappersAndNames(*this);
    // The label lives in a node that this type holds, so it outlives the local handle.
    return base.getLabel(index);
}

// Takes the first RANGE on the child-0 path through nodes of any kind, so an array of ranged
// integers yields its element's range. Without a RANGE both expressions are empty.
std::pair<expression_t, expression_t> type_t::getRange() const {
    type_t type = *this;
    while (type.getKind() != RANGE) {
        if (type.getKind() == UNKNOWN || type.size() == 0) return {};
        type = type.get(0);
    }
    return {type.get(1).getExpression(), type.get(2).getExpression()};
}

type_t type_t::strip() const {
    type_t type = *this;
    while (looksThrough(type, {RANGE, LABEL, REF}))
        type = type.get(0);
    return type;
}

type_t type_t::stripArray() const {
    type_t type = strip();
    // An element may be wrapped again, so each level is stripped before the next test. An array of
    // 3 arrays of 2 ranged INTs ends at INT.
    while (type.getKind() == ARRAY_INDEX)
        type = type.get(0).strip();
    return type;
}

bool type_t::isClockArray() const {
    return is(ARRAY_INDEX) && stripArray().is(CLOCK);
}

int32_t type_t::findFieldIndex(const std::string& name) const {
    const type_t stripped = strip();
    // Only a null handle needs this check, as size() reads the node. Among equal labels the first
    // one wins.
    if (stripped.node == nullptr) return -1;
    for (uint32_t i = 0; i < stripped.size(); ++i) {
        if (stripped.getLabel(i) == name) return static_cast<int32_t>(i);
    }
    return -1;
}

type_t type_t::renameLabel(const std::string& from, const std::string& to) const {
    // Builds a new tree instead of editing in place, because other handles may share these nodes.
    type_t copy = create(node->kind, node->position, size());
    copy.node->expression = node->expression;
    for (uint32_t i = 0; i < size(); ++i) {
        const type_t child = get(i);
        // The recursion reads the node directly, so a null child is passed on as it is.
        copy.node->children[i].type = child.node ? child.renameLabel(from, to) : child;
        copy.node->children[i].label = getLabel(i);
    }
    // Only names held by LABEL nodes change; a record field called the same keeps its name.
    if (node->kind == LABEL && copy.node->children[0].label == from) copy.node->children[0].label = to;
    return copy;
}

// ---------------------------------------------------------------- factories

type_t type_t::create(nodekind_t kind, const position_t& position, uint32_t childCount) {
    return type_t(new type_data(kind, position, childCount));
}

type_t type_t::createPrimitive(nodekind_t kind, const position_t& position) {
    return create(kind, position, 0);
}

type_t type_t::createPrefix(const type_t& type, nodekind_t kind, const position_t& position) {
    type_t prefix = create(kind, position, 1);
    prefix.node->children[0].type = type;
    return prefix;
}

type_t type_t::createLabel(const type_t& type, const std::string& name, const position_t& position) {
    type_t label = create(LABEL, position, 1);
    label.node->children[0] = {name, type};
    return label;
}

type_t type_t::createRange(const type_t& base, const expression_t& lower, const expression_t& upper,
                           const position_t& position) {
    type_t range = create(RANGE, position, 3);
    // The bounds are expressions, but children are types, so each bound sits in an UNKNOWN node
    // without children. getRange reads them back from children 1 and 2.
    type_t lowerHolder = create(UNKNOWN, position, 0);
    lowerHolder.node->expression = lower;
    type_t upperHolder = create(UNKNOWN, position, 0);
    upperHolder.node->expression = upper;
    range.node->children[0].type = base;
    range.node->children[1].type = std::move(lowerHolder);
    range.node->children[2].type = std::move(upperHolder);
    return range;
}

type_t type_t::createArray(const type_t& element, const type_t& size, const position_t& position) {
    type_t array = create(ARRAY_INDEX, position, 2);
    array.node->children[0].type = element;
    array.node->children[1].type = size;
    return array;
}

type_t type_t::createRecord(const std::vector<type_t>& types, const std::vector<std::string>& names,
                            const position_t& position) {
    assert(types.size() == names.size());
    type_t record = create(RECORD, position, static_cast<uint32_t>(types.size()));
    for (size_t i = 0; i < types.size(); ++i)
        record.node->children[i] = {names[i], types[i]};
    return record;
}

type_t type_t::createFunction(const type_t& returnType, const std::vector<type_t>& parameterTypes,
                              const std::vector<std::string>& parameterNames, const position_t& position) {
    assert(parameterTypes.size() == parameterNames.size());
    // One child more than there are parameters: child 0 is the return type and parameter i is
    // child i + 1, so two parameters make three children. function_t::toString relies on this
    // layout.
    type_t function = create(FUNCTION, position, static_cast<uint32_t>(parameterTypes.size() + 1));
    function.node->children[0].type = returnType;
    for (size_t i = 0; i < parameterTypes.size(); ++i) {
        function.node->children[i + 1] = {parameterNames[i], parameterTypes[i]};
    }
    return function;
}

type_t type_t::createTypedef(const std::string& name, const type_t& type, const position_t& position) {
    type_t definition = create(TYPEDEF, position, 1);
    // The defined name is the label of child 0, not a node of its own.
    definition.node->children[0] = {name, type};
    return definition;
}

namespace {

template <class Node>
void labelWithSymbols(std::vector<Node>& children, const scope_t& scope) {
    // Writes by index without growing the vector, so the callers create the node with the size of
    // the same scope.
    for (uint32_t i = 0; i < scope.getSize(); ++i) {
        const ident_t symbol = scope.getSymbol(i);
        children[i].label = symbol.getName();
        children[i].type = symbol.getType();
    }
}

}  // namespace

type_t type_t::createInstance(const scope_t& parameters, const position_t& position) {
    type_t instance = create(INSTANCE, position, parameters.getSize());
    labelWithSymbols(instance.node->children, parameters);
    return instance;
}

type_t type_t::createLscInstance(const scope_t& parameters, const position_t& position) {
    type_t instance = create(LSC_INSTANCE, position, parameters.getSize());
    labelWithSymbols(instance.node->children, parameters);
    return instance;
}

type_t type_t::createProcess(const scope_t& declarations, const position_t& position) {
    type_t process = create(PROCESS, position, declarations.getSize());
    labelWithSymbols(process.node->children, declarations);
    return process;
}

type_t type_t::createProcessSet(const type_t& instanceType, const position_t& position) {
    type_t processSet = create(PROCESS_SET, position, instanceType.size());
    // Copies labels and handles, so the set shares its child types with the instance type and
    // offers the same fields in the same order.
    for (uint32_t i = 0; i < instanceType.size(); ++i)
        processSet.node->children[i] = instanceType.node->children[i];
    return processSet;
}

}  // namespace Ardun
