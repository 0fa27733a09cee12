// Expression trees of the model and query languages.
//
// An expression_t is a counted handle to a shared node: kind, source span, value, symbol, type and a
// fixed number of children. Copying a handle shares the node, so a subtree may hang under several
// parents; the last handle frees the node and, without recursion, every node below it that no other
// handle holds.
// Readers build trees with the factories below, the type checker sets each node's type, and from then
// on trees are only read. The null handle is the empty expression (a missing guard, a bare return).
//
// The value is an integer for every kind except constants made by createDouble. For the n-ary kinds
// (PROCESS_PARALLEL, PROCESS_AND, SIMULATE, SIMULATE_FILTERED, PROCESS_PLUS, LIST, CALL, SPAWN) it is
// the number of children; for DOT the field index; for SYNC the direction (0 "?", 1 "!", 2 unmarked).
#ifndef KALVEX_LANGUAGE_MODEL_EXPRESSION_H
#define KALVEX_LANGUAGE_MODEL_EXPRESSION_H

#include "language/model/node_kinds.h"
#include "language/model/position.h"
#include "language/model/symbols.h"
#include "language/model/type.h"

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

namespace Ardun {

class expression_t {
  public:
    // The empty expression.
    expression_t() noexcept = default;
    // A new node of that kind and span, with value 0, no symbol, no type and no children.
    expression_t(nodekind_t kind, const position_t& position);
    expression_t(const expression_t& other) noexcept;
    expression_t(expression_t&& other) noexcept;
    expression_t& operator=(const expression_t& other) noexcept;
    expression_t& operator=(expression_t&& other) noexcept;
    ~expression_t();

    // Accessors; all but empty, getSize and getSymbol require a non-empty expression.
    bool empty() const { return node == nullptr; }
    nodekind_t getKind() const;
    const position_t& getPosition() const;
    // The number of children; 0 for the empty expression.
    uint32_t getSize() const;
    type_t getType() const;
    void setType(type_t type);
    // The value when the type is an INT, otherwise 1 for a non-zero value and 0 for zero (a double
    // constant is tested by its double value).
    int32_t getValue() const;
    double getDoubleValue() const;
    // Field index of a DOT.
    int32_t getIndex() const;
    // Direction of a SYNC.
    int32_t getSync() const;
    // The number of nodes on the longest path from this node down to a leaf: 1 for a leaf, 0 for the
    // empty expression.
    uint32_t getHeight() const;

    // Child i; i must be below getSize().
    expression_t& operator[](uint32_t index);
    const expression_t& operator[](uint32_t index) const;
    expression_t get(uint32_t index) const;

    // The symbol the expression designates: an identifier's own; through child 0 of assignments,
    // array elements, pre-increments and pre-decrements, DOT, SYNC, CALL and SCENARIO; through child 1
    // of INLINE_IF and COMMA; otherwise (post-increments included) the empty symbol.
    ident_t getSymbol() const;

    // Identity: both handles refer to the same node.
    bool operator==(const expression_t& other) const { return node == other.node; }
    bool operator!=(const expression_t& other) const { return node != other.node; }
    // Creation order, to key ordered containers by node identity; the empty expression comes first.
    bool operator<(const expression_t& other) const;
    // Structural equality: kinds, values, symbols (by identity) and children; spans and types are not
    // compared.
    bool equal(const expression_t& other) const;

    // Binding strength of a kind for printing; throws std::runtime_error "Strange expression" for a
    // kind that has no printed form.
    static int32_t getPrecedence(nodekind_t kind);
    int32_t getPrecedence() const;
    // The text of the expression; oldSyntax writes the plain assignment as ":=".
    std::string toString(bool oldSyntax = false) const;

    // Dependency and rewriting operations. The symbol sets are the caller's and only grow.
    void collectLvalueSymbols(std::set<ident_t>& symbols) const;
    bool designatesAnyOf(const std::set<ident_t>& symbols) const;
    // A spawn or an exit adds the empty symbol: it changes the state without writing a symbol.
    void collectChanges(std::set<ident_t>& symbols) const;
    bool hasSideEffects() const;
    bool changesAnyOf(const std::set<ident_t>& symbols) const;
    // With includeRandom, a call of random adds the empty symbol as a marker.
    void collectDependencies(std::set<ident_t>& symbols, bool includeRandom = false) const;
    bool dependsOnAnyOf(const std::set<ident_t>& symbols) const;
    bool usesDouble() const;
    // A new node sharing the children of this one.
    expression_t clone() const;
    // A new tree; symbols and types are shared.
    expression_t deepClone() const;
    expression_t cloneReplacingSymbol(const ident_t& from, const ident_t& to) const;
    // A new tree whose symbols are resolved again by name in first, else in second, else left empty.
    expression_t cloneIntoScopes(const scope_t& first, const scope_t& second) const;
    // A copy with every identifier of symbol replaced by replacement; unchanged leaves are shared.
    expression_t substitute(const ident_t& symbol, const expression_t& replacement) const;

    // Factories. Nodes made without a span carry the default one, (0, 2147483647).
    static expression_t createConstant(int32_t value, const position_t& position = position_t());
    static expression_t createDouble(double value, const position_t& position = position_t());
    // Typed with the symbol's type.
    static expression_t createIdentifier(const ident_t& symbol, const position_t& position = position_t());
    // The only factory of the n-ary kinds: the value is the number of children.
    static expression_t createNary(nodekind_t kind, const std::vector<expression_t>& children,
                                   const position_t& position = position_t(), const type_t& type = type_t());
    static expression_t createUnary(nodekind_t kind, const expression_t& child,
                                    const position_t& position = position_t(), const type_t& type = type_t());
    static expression_t createBinary(nodekind_t kind, const expression_t& left, const expression_t& right,
                                     const position_t& position = position_t(),
                                     const type_t& type = type_t());
    static expression_t createTernary(nodekind_t kind, const expression_t& first, const expression_t& second,
                                      const expression_t& third, const position_t& position = position_t(),
                                      const type_t& type = type_t());
    static expression_t createDot(const expression_t& record, int32_t index,
                                  const position_t& position = position_t(), const type_t& type = type_t());
    static expression_t createSync(const expression_t& channel, int32_t direction,
                                   const position_t& position = position_t());
    static expression_t createDeadlock(const position_t& position = position_t());
    static expression_t createExit(const position_t& position = position_t());

  private:
    // The node layout is in expression_node.h, for the operations defined in other files.
    struct expression_data;
    explicit expression_t(expression_data* adopted) noexcept : node(adopted) {}
    // A new node with childCount empty children.
    static expression_t makeNode(nodekind_t kind, const position_t& position, uint32_t childCount);
    // A new node with this node's kind, span, value, symbol and type and childCount empty children.
    expression_t copyNodeFields(uint32_t childCount) const;
    // A new tree whose every node carries rename(its symbol); the deep copies are made with it.
    template <typename Rename>
    expression_t cloneRenaming(const Rename& rename) const;

    void appendTo(bool oldSyntax, std::string& text) const;
    static void appendBoundPrefix(std::string& text, const expression_t& boundKind);

    expression_data* node = nullptr;
};

// Writes toString with the old syntax off.
std::ostream& operator<<(std::ostream& out, const expression_t& expression);

}  // namespace Ardun

#endif
