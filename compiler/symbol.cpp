/*
 * Builds the layout tree from parsed declarations and answers absolute cells from it. One
 * declaration becomes a node, with further nodes below it for elements, fields or process members;
 * a function's node itself visits the function body to collect locals and loop variables. Sizes
 * and index ranges keep their defaults here, and offsets stay 0 until they are set from outside.
 * Nodes are found again by front-end symbol or by index, both of which are filled in after the
 * node has been added.
 */
#include "compiler/symbol.h"

#include <iostream>

#include "language/model/declarations.h"
#include "language/model/statement.h"
#include "language/model/template.h"

using namespace Ardun;

namespace {

// Shared by all trees, so serials also order nodes that belong to different roots.
uint64_t nextSerial = 0;

}  // namespace

Symbol::Symbol() : serial(nextSerial++) {}

// Siblings hang off one another; dropping them one by one instead of recursively keeps a long list of
// children from deepening the stack.
Symbol::~Symbol() {
    // Each sibling link is moved out before its node is dropped, so that node's destructor has no
    // chain to follow. Nested levels still recurse, one step per level of the tree.
    SymbolHandle child = std::move(firstChild);
    lastChild.release();
    while (child)
        child = std::move(child->nextSibling);
}

// Appends through lastChild, so declaration order is kept without walking the list. The returned
// pointer does not own the node; the tree does.
Symbol* Symbol::addChild(const std::string& childName, const type_t& childType) {
    SymbolHandle child(new Symbol());
    child->name = childName;
    child->type = childType;
    child->parent = this;
    if (lastChild) {
        lastChild->nextSibling = child;
    } else {
        firstChild = child;
    }
    lastChild = child;
    return child.get();
}

Symbol* Symbol::add(const std::string& childName, const type_t& childType, void* childData) {
    Symbol* node = nullptr;
    if (childType.is(REF)) {
        node = addChild(childName, childType);
        node->isReference = true;
        // The child describes the referenced datum under the same name. It gets no data, so an
        // initialiser is recorded on the reference node and not on the child.
        node->add(childName, stripReference(childType), nullptr);
        node->data = childData;
    } else if (childType.is(INT) || childType.is(BOOL) || childType.is(PROCESSVAR) || childType.is(CLOCK) ||
               childType.is(CHANNEL) || childType.is(LOCATION) || childType.is(SCALAR) ||
               childType.is(COST) || childType.is(DOUBLE)) {
        node = addChild(childName, childType);
        node->data = childData;
    } else if (childType.is(ARRAY_INDEX)) {
        node = addChild(childName, childType);
        node->data = childData;
        // The element receives the same data, so where the type holds values, both the array node
        // and its element node carry the whole initialiser.
        node->add("", childType.getSub(), childData);
    } else if (childType.is(RECORD)) {
        node = addChild(childName, childType);
        node->data = childData;
        // Fields get null data: the record node alone carries the initialiser, and each field is
        // numbered so that findChild can look it up.
        for (uint32_t field = 0; field < childType.getFieldCount(); ++field) {
            Symbol* fieldNode =
                node->add(childType.getFieldLabel(field), childType.getSubField(field), nullptr);
            if (fieldNode != nullptr) fieldNode->index = static_cast<int32_t>(field);
        }
    } else if (childType.is(PROCESS) || childType.is(PROCESS_SET)) {
        auto* instance = static_cast<instance_t*>(childData);
        node = addChild(childName, childType);
        node->data = instance;
        Symbol* members = node;
        // One nested level per unbound parameter, with the members under the deepest. With unbound
        // at 2, the chain is node, level, level, members; with 0 the members hang directly under
        // node.
        for (uint32_t level = 0; level < instance->unbound; ++level) {
            members = members->addChild(childName, childType);
        }
        members->addInstanceMembers(instance);
    } else if (childType.is(FUNCTION)) {
        auto* function = static_cast<function_t*>(childData);
        node = addChild(childName, childType);
        node->data = function;
        // Must be added before the body is visited: visitReturnStatement reads the result type
        // from the function's first child. A void result still leaves a child here, although add
        // returns null for it.
        node->add("return value", childType.strip().get(0), nullptr);
        if (function != nullptr && function->body) function->body->accept(node);
    } else if (childType.is(VOID_TYPE)) {
        addChild(childName, childType);
        return nullptr;
    } else {
        return nullptr;
    }
    // holdsValue also guards the cast: it is false for processes and functions, whose data points
    // to an instance_t or a function_t instead of a variable_t.
    if (childData != nullptr && holdsValue(childType)) {
        node->hasValue = true;
        node->value = static_cast<variable_t*>(childData)->expr;
    }
    return node;
}

void Symbol::addInstanceMembers(instance_t* instance) {
    const template_t& templ = *instance->templ;
    for (uint32_t i = 0; i < instance->parameters.getSize(); ++i) {
        const ident_t parameter = instance->parameters[i];
        Symbol* node = add(parameter.getName(), parameter.getType(), parameter.getData());
        if (node == nullptr) continue;
        const int32_t position = templ.frame.getIndexOf(parameter);
        // The index is the position in the template's frame, not in the instance's parameter list;
        // a parameter that is absent from that frame gets 0.
        node->index = position < 0 ? 0 : position;
        node->symbol = parameter;
        node->isParameter = true;
        // The bound argument replaces whatever value add took from the parameter's own
        // declaration.
        node->hasValue = true;
        node->value = instance->mapping[parameter];
    }
    // The template's frame begins with its parameters, so starting after them avoids adding those
    // a second time.
    for (uint32_t i = templ.parameters.getSize(); i < templ.frame.getSize(); ++i) {
        const ident_t declared = templ.frame[i];
        Symbol* node = add(declared.getName(), declared.getType(), declared.getData());
        if (node == nullptr) continue;
        node->index = static_cast<int32_t>(i);
        node->symbol = declared;
    }
}

// Indexes follow scope positions, so a declaration without a node leaves a gap: if the second of
// three has none, the nodes get 0 and 2, and the result is still 3.
int32_t Symbol::addFrame(const scope_t& scope) {
    const uint32_t count = scope.getSize();
    for (uint32_t i = 0; i < count; ++i) {
        const ident_t declared = scope[i];
        Symbol* node = add(declared.getName(), declared.getType(), declared.getData());
        if (node == nullptr) continue;
        node->index = static_cast<int32_t>(i);
        node->symbol = declared;
    }
    return static_cast<int32_t>(count);
}

Symbol* Symbol::addInstance(template_t* templ) {
    Symbol* node = addChild("", type_t::createProcess(templ->frame));
    node->data = templ;
    // The template serves as its own instance, and its members go directly under the node without
    // levels for unbound parameters.
    node->addInstanceMembers(templ);
    return node;
}

// Looks only at direct children on each level, so the nearest enclosing scope wins and nothing
// below a sibling is found. The search must therefore start at or below the node that holds the
// declaration.
Symbol* Symbol::resolve(const ident_t& frontEndSymbol) {
    for (Symbol* scope = this; scope != nullptr; scope = scope->parent) {
        for (Symbol* child = scope->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
            if (child->symbol == frontEndSymbol) return child;
        }
    }
    return nullptr;
}

Symbol* Symbol::findChild(int32_t childIndex) {
    for (Symbol* child = getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (child->index == childIndex) return child;
    }
    return nullptr;
}

// The parent's offset must be final first: under a parent at 10, absolute 14 is stored as 4.
// Moving that parent to 20 afterwards makes getOffset answer 24.
void Symbol::setOffset(int32_t absolute) {
    offset = parent == nullptr ? absolute : absolute - parent->getOffset();
}

int32_t Symbol::getOffset() const {
    int32_t absolute = 0;
    for (const Symbol* node = this; node != nullptr; node = node->parent)
        absolute += node->offset;
    return absolute;
}

void Symbol::dump(std::ostream& out, const std::string& indent) const {
    out << indent << "name: '" << name << "', array: " << lower << " to " << upper << ", size: " << size
        << ", offset: " << offset << ", ref: " << (isReference ? 1 : 0) << ", type: " << type.toString()
        << std::endl;
    const std::string childIndent = indent + "    ";
    for (const Symbol* child = getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        child->dump(out, childIndent);
    }
}

void Symbol::dump(const std::string& indent) const {
    dump(std::cerr, indent);
}

// Locals of nested blocks all become children of this one function node. Each block numbers its
// locals from 0 again, so an index does not identify a local here, whereas its symbol does.
int32_t Symbol::visitBlockStatement(BlockStatement* statement) {
    addFrame(statement->frame);
    return AbstractStatementVisitor::visitBlockStatement(statement);
}

int32_t Symbol::visitIterationStatement(IterationStatement* statement) {
    // No data is passed, so the variable has no initial value of its own; the compiled loop stores
    // the lower bound before its first round.
    Symbol* node = add(statement->symbol.getName(), statement->symbol.getType(), nullptr);
    if (node != nullptr) node->symbol = statement->symbol;
    return AbstractStatementVisitor::visitIterationStatement(statement);
}

int32_t Symbol::visitStatement(Statement*) {
    return 0;
}

// Removes references at any depth of the prefix chain and rebuilds the prefixes around the rest: a
// prefix around a reference to T becomes that prefix around T.
type_t stripReference(const type_t& type) {
    if (type.getKind() == REF) return stripReference(type.get(0));
    if (type.isPrefix())
        return type_t::createPrefix(stripReference(type.get(0)), type.getKind(), type.getPosition());
    return type;
}

bool holdsValue(const type_t& type) {
    switch (type.getKind()) {
        case RECORD:
            // One field that holds a value is enough, and a record without fields holds none.
            for (uint32_t field = 0; field < type.size(); ++field) {
                if (holdsValue(type.get(field))) return true;
            }
            return false;
        case CLOCK:
        case INT:
        case DOUBLE:
        case BOOL:
            return true;
        case PROCESS:
        case PROCESS_SET:
        case INSTANCE:
        case FUNCTION:
        case LSC_INSTANCE:
            return false;
        default:
            // Other types are judged by their first component; the size check ends the recursion
            // at types that have none.
            return !type.isUnknown() && type.size() > 0 && holdsValue(type.get(0));
    }
}
