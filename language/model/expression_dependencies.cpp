// What an expression reads, writes and designates, and the ways of copying and rewriting a tree.
//
// None of this knows what an expression means at run time: the sets are the symbols that may be
// touched, calls contribute what the type checker recorded of the called function, and copies keep
// every field of the nodes they copy unless asked to change a symbol.
#include "language/model/declarations.h"
#include "language/model/expression.h"
#include "language/model/expression_node.h"
#include "language/model/type_node.h"

#include <algorithm>

namespace Ardun {

static bool isAssignment(nodekind_t kind) {
    return kind >= ASSIGN && kind <= ASSIGN_SHIFT_RIGHT;
}

static bool isIncrementOrDecrement(nodekind_t kind) {
    return kind >= POST_INCREMENT && kind <= PRE_DECREMENT;
}

// The record of a called function, or null when the callee is not a declared function.
static const function_t* calledFunction(const expression_t& call) {
    if (call.getSize() == 0) return nullptr;
    ident_t function = call[0].getSymbol();
    if (!function.getType().is(FUNCTION)) return nullptr;
    return static_cast<const function_t*>(function.getData());
}

static bool anyOf(const std::set<ident_t>& collected, const std::set<ident_t>& symbols) {
    return std::any_of(symbols.begin(), symbols.end(),
                       [&collected](const ident_t& symbol) { return collected.count(symbol) != 0; });
}

// A node short of the child that would designate something designates nothing.
void expression_t::collectLvalueSymbols(std::set<ident_t>& symbols) const {
    const expression_t* current = this;
    while (!current->empty()) {
        nodekind_t kind = current->getKind();
        if (isAssignment(kind) || kind == ARRAY_INDEX || kind == PRE_INCREMENT || kind == PRE_DECREMENT ||
            kind == DOT || kind == SYNC) {
            if (current->getSize() < 1) return;
            current = &(*current)[0];  // an array element designates the array, never its index
        } else if (kind == IDENTIFIER) {
            symbols.insert(current->getSymbol());
            return;
        } else if (kind == INLINE_IF) {
            if (current->getSize() < 3) return;
            (*current)[1].collectLvalueSymbols(symbols);  // either branch may be the one assigned
            current = &(*current)[2];
        } else if (kind == COMMA) {
            if (current->getSize() < 2) return;
            current = &(*current)[1];
        } else {
            return;
        }
    }
}

bool expression_t::designatesAnyOf(const std::set<ident_t>& symbols) const {
    std::set<ident_t> designated;
    collectLvalueSymbols(designated);
    return anyOf(designated, symbols);
}

void expression_t::collectChanges(std::set<ident_t>& symbols) const {
    if (empty()) return;
    for (uint32_t i = 0; i < getSize(); ++i)
        (*this)[i].collectChanges(symbols);

    nodekind_t kind = getKind();
    if (isAssignment(kind) || isIncrementOrDecrement(kind)) {
        (*this)[0].collectLvalueSymbols(symbols);
    } else if (kind == SPAWN || kind == EXIT) {
        // Starting or ending a process changes the state without writing any symbol; the empty symbol
        // stands for that change, also in the change set of a function that does it.
        symbols.insert(ident_t());
    } else if (kind == CALL) {
        const function_t* function = calledFunction(*this);
        if (function == nullptr) return;
        symbols.insert(function->changes.begin(), function->changes.end());
        // An argument passed to a non-constant reference parameter counts as written.
        type_t type = function->uid.getType();
        for (uint32_t i = 1; i < type.size() && i < getSize(); ++i) {
            type_t parameter = type.get(i);
            if (parameter.is(REF) && !parameter.isConstant()) (*this)[i].collectLvalueSymbols(symbols);
        }
    }
}

bool expression_t::hasSideEffects() const {
    std::set<ident_t> changes;
    collectChanges(changes);
    return !changes.empty();
}

bool expression_t::changesAnyOf(const std::set<ident_t>& symbols) const {
    std::set<ident_t> changes;
    collectChanges(changes);
    return anyOf(changes, symbols);
}

// The random marker is recorded only for a random call at the top: the children are collected with
// it off, so a caller learns whether this very expression is a random draw.
void expression_t::collectDependencies(std::set<ident_t>& symbols, bool includeRandom) const {
    if (empty()) return;
    for (uint32_t i = 0; i < getSize(); ++i)
        (*this)[i].collectDependencies(symbols, false);

    nodekind_t kind = getKind();
    if (kind == IDENTIFIER) {
        symbols.insert(getSymbol());
    } else if (kind == CALL) {
        // The function's own symbol comes from child 0, an identifier.
        if (const function_t* function = calledFunction(*this)) {
            symbols.insert(function->depends.begin(), function->depends.end());
        }
    } else if (kind == RANDOM && includeRandom) {
        symbols.insert(ident_t());
    }
}

bool expression_t::dependsOnAnyOf(const std::set<ident_t>& symbols) const {
    std::set<ident_t> dependencies;
    collectDependencies(dependencies, false);
    return anyOf(dependencies, symbols);
}

bool expression_t::usesDouble() const {
    if (empty()) return false;
    if (getType().is(DOUBLE)) return true;
    if (getKind() >= COS && getKind() <= FLOOR) return true;
    for (uint32_t i = 0; i < getSize(); ++i) {
        if ((*this)[i].usesDouble()) return true;
    }
    return false;
}

expression_t expression_t::clone() const {
    if (empty()) return expression_t();
    expression_t copy = copyNodeFields(getSize());
    for (uint32_t i = 0; i < getSize(); ++i)
        copy[i] = (*this)[i];
    return copy;
}

template <typename Rename>
expression_t expression_t::cloneRenaming(const Rename& rename) const {
    if (empty()) return expression_t();
    expression_t copy = copyNodeFields(getSize());
    copy.node->symbol = rename(node->symbol);
    for (uint32_t i = 0; i < getSize(); ++i)
        copy[i] = (*this)[i].cloneRenaming(rename);
    return copy;
}

expression_t expression_t::deepClone() const {
    return cloneRenaming([](const ident_t& symbol) { return symbol; });
}

expression_t expression_t::cloneReplacingSymbol(const ident_t& from, const ident_t& to) const {
    return cloneRenaming([&](const ident_t& symbol) { return symbol == from ? to : symbol; });
}

expression_t expression_t::cloneIntoScopes(const scope_t& first, const scope_t& second) const {
    return cloneRenaming([&](const ident_t& symbol) {
        if (symbol == ident_t()) return symbol;
        const std::string name = symbol.getName();
        ident_t resolved;
        if (first == scope_t() || !first.resolve(name, resolved)) {
            if (second != scope_t()) second.resolve(name, resolved);
        }
        return resolved;
    });
}

expression_t expression_t::substitute(const ident_t& symbol, const expression_t& replacement) const {
    if (empty()) return expression_t();
    if (getKind() == IDENTIFIER && node->symbol == symbol) return replacement;
    if (getSize() == 0) return *this;
    expression_t copy = clone();
    for (uint32_t i = 0; i < getSize(); ++i)
        copy[i] = (*this)[i].substitute(symbol, replacement);
    copy.node->measureHeight();
    return copy;
}

type_t type_t::substitute(const ident_t& symbol, const expression_t& replacement) const {
    if (node == nullptr) return type_t();
    type_t copy = create(node->kind, node->position, size());
    for (uint32_t i = 0; i < size(); ++i) {
        copy.node->children[i].label = node->children[i].label;
        copy.node->children[i].type = node->children[i].type.substitute(symbol, replacement);
    }
    if (!node->expression.empty()) copy.node->expression = node->expression.substitute(symbol, replacement);
    return copy;
}

}  // namespace Ardun
