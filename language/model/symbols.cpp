/*
 * Implements integer intervals and the reference-counted nodes behind symbols and scopes. A scope
 * holds counted handles to its symbols in a vector, with a map from name to vector position beside
 * it; append is the one place that fills both, so moveTo and remove rebuild a scope through it. A
 * handle built from a raw node adopts a count that already exists, which is why getFrame and
 * getParent raise the count first.
 */
#include "language/model/symbols.h"

#include "language/model/front_end_exceptions.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

namespace Ardun {

// ---------------------------------------------------------------- bounds_t

bounds_t::bounds_t()
    : lower(std::numeric_limits<int32_t>::max()), upper(std::numeric_limits<int32_t>::min()) {}

bounds_t::bounds_t(int32_t value) : lower(value), upper(value) {}

bounds_t::bounds_t(int32_t lower, int32_t upper) : lower(lower), upper(upper) {}

// Disjoint inputs give an inverted pair: 1..2 and 5..9 yield (5, 2), which isEmpty reports. Empty
// intervals may differ in their ends, so test with isEmpty rather than ==.
bounds_t bounds_t::intersect(const bounds_t& other) const {
    return bounds_t(std::max(lower, other.lower), std::min(upper, other.upper));
}

bounds_t bounds_t::join(const bounds_t& other) const {
    return bounds_t(std::min(lower, other.lower), std::max(upper, other.upper));
}

int32_t bounds_t::size() const {
    if (isEmpty()) return 0;
    // Counted in 64 bits because the full int32_t range has 4294967296 members, too many for the
    // return type.
    const int64_t count = int64_t{upper} - int64_t{lower} + 1;
    return static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

// ---------------------------------------------------------------- nodes

namespace {
// Incremented before use, so the first symbol gets 1 and 0 stays free for the empty symbol in
// operator<.
uint64_t lastSymbolSequence = 0;
}

struct ident_t::symbol_data {
    int32_t count = 1;
    // Not counted: the scope already counts its symbols, and a counted link back would form a
    // cycle that is never freed.
    scope_t::scope_data* owner;
    type_t type;
    void* data;
    std::string name;
    uint64_t sequence = ++lastSymbolSequence;
};

struct scope_t::scope_data {
    int32_t count = 1;
    scope_data* parent = nullptr;
    std::vector<ident_t> symbols;
    // Symbols with an empty name have no entry; a name maps to its latest symbol.
    std::map<std::string, int32_t> names;
};

// ---------------------------------------------------------------- ident_t

ident_t::ident_t(const ident_t& other) noexcept : node(other.node) {
    if (node) ++node->count;
}

ident_t::ident_t(ident_t&& other) noexcept : node(std::exchange(other.node, nullptr)) {}

// The old node is released when copy is destroyed, after the new one has been counted, so
// self-assignment cannot free the node.
ident_t& ident_t::operator=(const ident_t& other) noexcept {
    ident_t copy(other);
    std::swap(node, copy.node);
    return *this;
}

ident_t& ident_t::operator=(ident_t&& other) noexcept {
    ident_t taken(std::move(other));
    std::swap(node, taken.node);
    return *this;
}

ident_t::~ident_t() {
    if (node && --node->count == 0) delete node;
}

bool ident_t::operator<(const ident_t& other) const {
    const uint64_t mine = node ? node->sequence : 0;
    const uint64_t theirs = other.node ? other.node->sequence : 0;
    return mine < theirs;
}

type_t ident_t::getType() const {
    return node->type;
}

void ident_t::setType(type_t type) {
    node->type = std::move(type);
}

void* ident_t::getData() const {
    return node->data;
}

void ident_t::setData(void* data) {
    node->data = data;
}

std::string ident_t::getName() const {
    return node->name;
}

// Scopes index a symbol by the name it had when appended. Renaming does not touch their maps, so
// lookups go by the old name until moveTo or remove rebuilds the index.
void ident_t::setName(std::string name) {
    node->name = std::move(name);
}

scope_t ident_t::getFrame() const {
    scope_t::scope_data* owner = node->owner;
    if (owner) ++owner->count;
    return scope_t(owner);
}

// ---------------------------------------------------------------- scope_t

scope_t::scope_t(const scope_t& other) noexcept : node(other.node) {
    if (node) ++node->count;
}

scope_t::scope_t(scope_t&& other) noexcept : node(std::exchange(other.node, nullptr)) {}

scope_t& scope_t::operator=(const scope_t& other) noexcept {
    scope_t copy(other);
    std::swap(node, copy.node);
    return *this;
}

scope_t& scope_t::operator=(scope_t&& other) noexcept {
    scope_t taken(std::move(other));
    std::swap(node, taken.node);
    return *this;
}

scope_t::~scope_t() {
    if (node && --node->count == 0) {
        node->names.clear();
        // Symbols are released in declaration order.
        for (ident_t& symbol : node->symbols)
            symbol = ident_t();
        delete node;
    }
}

scope_t scope_t::create() {
    return scope_t(new scope_data());
}

scope_t scope_t::createChild(const scope_t& parent) {
    scope_t child = create();
    child.node->parent = parent.node;
    return child;
}

uint32_t scope_t::getSize() const {
    return static_cast<uint32_t>(node->symbols.size());
}

ident_t scope_t::getSymbol(uint32_t index) const {
    assert(index < node->symbols.size());
    return node->symbols[index];
}

int32_t scope_t::getIndexOf(const ident_t& symbol) const {
    const auto& symbols = node->symbols;
    const auto found = std::find(symbols.begin(), symbols.end(), symbol);
    return found == symbols.end() ? -1 : static_cast<int32_t>(found - symbols.begin());
}

int32_t scope_t::getIndexOf(const std::string& name) const {
    const auto found = node->names.find(name);
    return found == node->names.end() ? -1 : found->second;
}

bool scope_t::hasParent() const {
    return node->parent != nullptr;
}

scope_t scope_t::getParent() const {
    if (!hasParent()) throw NoParentException();
    ++node->parent->count;
    return scope_t(node->parent);
}

// Follows the raw parent links without counting. A null scope finds nothing and returns false.
bool scope_t::resolve(const std::string& name, ident_t& symbol) const {
    for (const scope_data* scope = node; scope != nullptr; scope = scope->parent) {
        const auto found = scope->names.find(name);
        if (found != scope->names.end()) {
            symbol = scope->symbols[found->second];
            return true;
        }
    }
    return false;
}

// For symbols named a, b, a the map holds a at 2 and b at 1; the first a stays reachable by index
// only. The owner is left to the callers.
void scope_t::append(const ident_t& symbol) {
    node->symbols.push_back(symbol);
    if (!symbol.node->name.empty()) {
        node->names[symbol.node->name] = static_cast<int32_t>(node->symbols.size() - 1);
    }
}

ident_t scope_t::addSymbol(const std::string& name, type_t type, void* data) {
    // The count of 1 belongs to this handle, and the copy in the vector adds a second. The values
    // follow the field order of symbol_data; sequence is left out and takes its default.
    ident_t symbol(new ident_t::symbol_data{1, node, std::move(type), data, name});
    append(symbol);
    return symbol;
}

void scope_t::add(const ident_t& symbol) {
    append(symbol);
}

void scope_t::add(const scope_t& other) {
    // Copied first: adding a scope to itself must not walk a growing vector.
    const std::vector<ident_t> symbols = other.node->symbols;
    for (const ident_t& symbol : symbols)
        append(symbol);
}

// This scope is emptied before the appends, so target may even be the same scope. A moved symbol
// takes over its name in target if that name was already there.
void scope_t::moveTo(scope_t& target) {
    std::vector<ident_t> moved = std::move(node->symbols);
    node->symbols.clear();
    node->names.clear();
    for (ident_t& symbol : moved) {
        target.append(symbol);
        symbol.node->owner = target.node;
    }
}

// Later positions shift when an entry goes, so the index is rebuilt: with a, b, a, removing the
// second a leaves a at 0 and b at 1. Each symbol kept also gets this scope as its owner, even one
// that add had brought in from another scope.
void scope_t::remove(const ident_t& symbol) {
    std::vector<ident_t> kept = std::move(node->symbols);
    node->symbols.clear();
    node->names.clear();
    for (const ident_t& other : kept) {
        if (other == symbol) continue;
        append(other);
        other.node->owner = node;
    }
}

// ---------------------------------------------------------------- printing

std::ostream& operator<<(std::ostream& out, const ident_t& symbol) {
    return out << symbol.getType().toString() << ' ' << symbol.getName();
}

std::ostream& operator<<(std::ostream& out, const scope_t& scope) {
    out << '{';
    for (uint32_t i = 0; i < scope.getSize(); ++i) {
        if (i > 0) out << ", ";
        out << scope.getSymbol(i);
    }
    return out << '}';
}

}  // namespace Ardun
