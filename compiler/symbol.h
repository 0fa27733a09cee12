// The layout tree: where each declared thing of the compiled model lies in the cell space.
//
// A cell is an index into the System's variable table (static variables first, then the extended ones
// of processes spawned at run time). Every declared variable, array element type, record field,
// reference, process parameter or local, function, function local and loop variable has a node with
// its size in cells and its offset relative to its parent; code generation resolves a front-end symbol
// to its node and adds the offsets along the parent chain to get the absolute cell.
//
// A reference occupies one cell holding the absolute cell of the referenced datum, which its only
// child describes; an array node has one child, the element node (laid out once, at relative offset
// 0); a record node has one child per field. Nodes are counted; a node lives while its parent (or the
// compiler, for the root) holds it, and the link to the parent is a plain pointer.
#ifndef KALVEX_COMPILER_SYMBOL_H
#define KALVEX_COMPILER_SYMBOL_H

#include <cstdint>
#include <iosfwd>
#include <string>

#include "foundation/base/object.h"
#include "language/model/expression.h"
#include "language/model/statement_visitor.h"
#include "language/model/symbols.h"
#include "language/model/type.h"

namespace Ardun {
struct instance_t;
struct template_t;
}  // namespace Ardun

class Symbol : public base::Object, private Ardun::AbstractStatementVisitor {
  public:
    Symbol();
    ~Symbol() override;
    Symbol(const Symbol&) = delete;
    Symbol& operator=(const Symbol&) = delete;

    // Appends a new child with that name and type.
    Symbol* addChild(const std::string& childName, const Ardun::type_t& childType);
    // The node or nodes of one declaration; data is the parsed record behind it (a variable_t, a
    // function_t or an instance_t), or null. Returns the declaration's node, or null when the
    // declaration takes no node (void adds one but returns null).
    Symbol* add(const std::string& childName, const Ardun::type_t& childType, void* childData);
    // One child per symbol of the scope, in order; returns the scope's size.
    int32_t addFrame(const Ardun::scope_t& scope);
    // The node of a process of the template spawned at run time.
    Symbol* addInstance(Ardun::template_t* templ);

    // The node of the front-end symbol among the children here, else up the parents; null when none.
    Symbol* resolve(const Ardun::ident_t& frontEndSymbol);
    // The first child with that index (record fields by field number); null when none.
    Symbol* findChild(int32_t childIndex);

    // Stores the offset relative to the ancestors so that getOffset answers `absolute`.
    void setOffset(int32_t absolute);
    // The absolute cell.
    int32_t getOffset() const;

    // "name: 'x', array: 0 to 0, size: 1, offset: 0, ref: 0, type: ..." and the children four blanks
    // further in.
    void dump(std::ostream& out, const std::string& indent) const;
    // The same on standard error: standard output carries the protocol.
    void dump(const std::string& indent) const;

    Symbol* getParent() const noexcept { return parent; }
    Symbol* getFirstChild() const noexcept { return firstChild.get(); }
    Symbol* getNextSibling() const noexcept { return nextSibling.get(); }
    // Creation order, to order nodes without looking at addresses.
    uint64_t getSerial() const noexcept { return serial; }

    // Empty for an element node; "return value" for a function's result node.
    std::string name;
    Ardun::type_t type;
    // The initialiser, or the argument bound to a process parameter.
    Ardun::expression_t value;
    bool hasValue = false;
    // A parameter of a spawned process, or a declaration of it whose initialiser reads one: its value
    // changes when the process is re-initialised for other arguments.
    bool followsArguments = false;
    // For such a declaration, the start of code kept to compute its initial values again; -1 for none.
    int32_t initialiserCode = -1;
    bool isParameter = false;
    bool isReference = false;
    // Array index range, or the range of the parameter a process-set level expands.
    int32_t lower = 0;
    int32_t upper = 0;
    // Functions: the cell of the "return" cell.
    int32_t returnSlot = 0;
    int32_t size = 0;
    // Position in the front-end scope, or the field number.
    int32_t index = 0;
    Ardun::ident_t symbol;
    // Relative to the parent; absolute for the root.
    int32_t offset = 0;
    // The parsed record behind the node, not owned.
    void* data = nullptr;

  private:
    int32_t visitBlockStatement(Ardun::BlockStatement* statement) override;
    int32_t visitIterationStatement(Ardun::IterationStatement* statement) override;
    int32_t visitStatement(Ardun::Statement* statement) override;

    // The parameters and the declarations after them of an instance, under this node.
    void addInstanceMembers(Ardun::instance_t* instance);

    base::Handle<Symbol> firstChild;
    base::Handle<Symbol> lastChild;
    base::Handle<Symbol> nextSibling;
    Symbol* parent = nullptr;
    uint64_t serial;
};

using SymbolHandle = base::Handle<Symbol>;

// The type without its reference constructor, prefixes kept.
Ardun::type_t stripReference(const Ardun::type_t& type);
// Whether cells of the type receive an initial value.
bool holdsValue(const Ardun::type_t& type);

#endif
