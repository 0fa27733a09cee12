// Symbols, the scopes that declare them, and integer intervals.
//
// Every declared name becomes a symbol (ident_t) held by a scope (scope_t). Scopes nest; a name is
// looked up from the innermost scope outwards, and within one scope the latest symbol of a name wins.
// Both are counted handles compared by node identity; the links from a symbol to its owner and from a
// scope to its parent are not counted, so they are only followed while the holder keeps those alive.
// Ordered containers of symbols follow creation order, which keeps every run reproducible.
#ifndef KALVEX_LANGUAGE_MODEL_SYMBOLS_H
#define KALVEX_LANGUAGE_MODEL_SYMBOLS_H

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Ardun {

class type_t;
class scope_t;

// The integers from lower to upper inclusive; empty when upper < lower. The default interval,
// (2147483647, -2147483648), is neutral for join and absorbing for intersect.
struct bounds_t {
    int32_t lower;
    int32_t upper;

    bounds_t();
    explicit bounds_t(int32_t value);
    bounds_t(int32_t lower, int32_t upper);

    bool operator==(const bounds_t& other) const { return lower == other.lower && upper == other.upper; }
    bool operator!=(const bounds_t& other) const { return !(*this == other); }

    bounds_t intersect(const bounds_t& other) const;
    bounds_t operator&(const bounds_t& other) const { return intersect(other); }
    // The smallest interval holding both, gaps included.
    bounds_t join(const bounds_t& other) const;
    bounds_t operator|(const bounds_t& other) const { return join(other); }

    bool contains(int32_t value) const { return lower <= value && value <= upper; }
    bool lowerAtMost(const bounds_t& other) const { return lower <= other.lower; }
    bool isEmpty() const { return upper < lower; }
    // The number of members; saturates at 2147483647 for wider intervals.
    int32_t size() const;
};

class ident_t {
  public:
    // The empty symbol.
    ident_t() noexcept = default;
    ident_t(const ident_t& other) noexcept;
    ident_t(ident_t&& other) noexcept;
    ident_t& operator=(const ident_t& other) noexcept;
    ident_t& operator=(ident_t&& other) noexcept;
    ~ident_t();

    bool operator==(const ident_t& other) const { return node == other.node; }
    bool operator!=(const ident_t& other) const { return node != other.node; }
    // Creation order; the empty symbol comes first.
    bool operator<(const ident_t& other) const;

    type_t getType() const;
    void setType(type_t type);
    // The record the declaring code attached (a variable_t, a function_t, ...); not owned.
    void* getData() const;
    void setData(void* data);
    std::string getName() const;
    void setName(std::string name);
    // The scope that declared the symbol.
    scope_t getFrame() const;

  private:
    friend class scope_t;
    struct symbol_data;
    explicit ident_t(symbol_data* adopted) noexcept : node(adopted) {}

    symbol_data* node = nullptr;
};

class scope_t {
  public:
    // The null scope.
    scope_t() noexcept = default;
    scope_t(const scope_t& other) noexcept;
    scope_t(scope_t&& other) noexcept;
    scope_t& operator=(const scope_t& other) noexcept;
    scope_t& operator=(scope_t&& other) noexcept;
    ~scope_t();

    bool operator==(const scope_t& other) const { return node == other.node; }
    bool operator!=(const scope_t& other) const { return node != other.node; }

    // A new outermost scope.
    static scope_t create();
    // A new scope nested in parent; the parent link is not counted.
    static scope_t createChild(const scope_t& parent);

    uint32_t getSize() const;
    ident_t getSymbol(uint32_t index) const;
    ident_t operator[](uint32_t index) const { return getSymbol(index); }
    // Index by identity, in this scope only; -1 when absent.
    int32_t getIndexOf(const ident_t& symbol) const;
    // Index of the latest symbol of that name, in this scope only; -1 when absent.
    int32_t getIndexOf(const std::string& name) const;

    bool hasParent() const;
    // Throws NoParentException for an outermost scope.
    scope_t getParent() const;

    // Looks name up here and then in the enclosing scopes; sets symbol only when found.
    bool resolve(const std::string& name, ident_t& symbol) const;

    // Declares a new symbol owned by this scope. Duplicates are not refused here: callers that must
    // refuse them test getIndexOf(name) first.
    ident_t addSymbol(const std::string& name, type_t type, void* data = nullptr);
    // Appends an existing symbol; its owner stays as it was.
    void add(const ident_t& symbol);
    // Appends every symbol of other, in order.
    void add(const scope_t& other);
    // Moves every symbol to target, which becomes their owner, and leaves this scope empty.
    void moveTo(scope_t& target);
    // Takes symbol out; the symbols after it move up one index and an older symbol of the same name
    // becomes visible by name again.
    void remove(const ident_t& symbol);

  private:
    friend class ident_t;
    struct scope_data;
    explicit scope_t(scope_data* adopted) noexcept : node(adopted) {}
    void append(const ident_t& symbol);

    scope_data* node = nullptr;
};

// A symbol prints as its type's structural text, a blank and its name.
std::ostream& operator<<(std::ostream& out, const ident_t& symbol);
// A scope prints as its symbols between braces, separated by ", ".
std::ostream& operator<<(std::ostream& out, const scope_t& scope);

}  // namespace Ardun

#endif

// The handle types refer to one another; a user of one gets all of them complete.
#include "language/model/expression.h"
