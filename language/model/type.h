// Types of the model language: small trees of shared, immutable nodes.
//
// A node has a kind (the kinds are shared with expressions), a source span, an expression (only the two
// bound holders of a RANGE have one) and labelled children. Qualifiers are nodes of their own that wrap
// what they qualify: a const int is a CONSTANT node over the int type. The kind tests and accessors
// look through such wrappers, so callers never unwrap by hand.
//
// Shapes the builders rely on: a plain int is RANGE(INT, -32767, 32767); an array declared with size N
// has the size type RANGE(INT, 0, N - 1) whose upper bound is a SUBTRACT node with N as child 0; a
// scalar set is a RANGE over SCALAR, inside its prefixes, inside a LABEL.
#ifndef KALVEX_LANGUAGE_MODEL_TYPE_H
#define KALVEX_LANGUAGE_MODEL_TYPE_H

#include "language/model/node_kinds.h"
#include "language/model/position.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace Ardun {

class expression_t;
class ident_t;
class scope_t;

class type_t {
  public:
    // The null type: the absence of a type, of kind UNKNOWN.
    type_t() noexcept = default;
    type_t(const type_t& other) noexcept;
    type_t(type_t&& other) noexcept;
    type_t& operator=(const type_t& other) noexcept;
    type_t& operator=(type_t&& other) noexcept;
    ~type_t();

    // Identity, not structure: two int types made separately differ.
    bool operator==(const type_t& other) const { return node == other.node; }
    bool operator!=(const type_t& other) const { return node != other.node; }
    // Creation order; the null type comes first.
    bool operator<(const type_t& other) const;

    nodekind_t getKind() const;
    bool isUnknown() const;

    // Children; these require a non-null type and an index below size().
    uint32_t size() const;
    type_t get(uint32_t index) const;
    type_t operator[](uint32_t index) const { return get(index); }
    const std::string& getLabel(uint32_t index) const;
    expression_t getExpression() const;
    const position_t& getPosition() const;

    // A wrapper kind (const, urgent, broadcast, ...); false for the null type and every base kind.
    bool isPrefix() const;

    // Whether the type is of kind k, looking through prefixes, RANGE, REF and LABEL. A PROCESSVAR
    // answers only for PROCESSVAR.
    bool is(nodekind_t kind) const;
    bool isIntegral() const;
    bool isInvariant() const;
    bool isGuard() const;
    bool isConstraint() const;
    bool isFormula() const;
    bool isProbability() const;
    // A record with one const field and one other field is neither constant nor non-constant.
    bool isConstant() const;
    bool isNonConstant() const;

    // Accessors that look through wrappers; each requires a type of the shape its name promises.
    // The element of an array; the prefixes over the array are rebuilt around it.
    type_t getSub() const;
    // The type of field i of a record; the prefixes over the record are rebuilt around it.
    type_t getSubField(uint32_t index) const;
    type_t getArraySize() const;
    uint32_t getFieldCount() const;
    const std::string& getFieldLabel(uint32_t index) const;
    // The bounds of the nearest RANGE along the child-0 path.
    std::pair<expression_t, expression_t> getRange() const;
    // Without wrappers, RANGE, LABEL and REF nodes.
    type_t strip() const;
    // strip, repeated through the elements of nested arrays.
    type_t stripArray() const;
    // An array, nested or not, whose elements are clocks.
    bool isClockArray() const;
    // The first field of the stripped type labelled name, or -1.
    int32_t findFieldIndex(const std::string& name) const;

    // A deep copy in which every LABEL labelled from is labelled to.
    type_t renameLabel(const std::string& from, const std::string& to) const;
    // A deep copy in which every expression the type holds has symbol replaced by replacement.
    type_t substitute(const ident_t& symbol, const expression_t& replacement) const;

    // The structural text used in messages: (range (int) "-32767" "32767").
    std::string toString() const;
    // The type as model text: int, int[0,3], int[5], const int, broadcast urgent chan.
    std::string toDeclarationString() const;

    static type_t createPrimitive(nodekind_t kind, const position_t& position = position_t());
    // A wrapper (or REF) of the given kind around type.
    static type_t createPrefix(const type_t& type, nodekind_t kind,
                               const position_t& position = position_t());
    static type_t createLabel(const type_t& type, const std::string& name,
                              const position_t& position = position_t());
    // Each bound is held by a fresh UNKNOWN node at the same position.
    static type_t createRange(const type_t& base, const expression_t& lower, const expression_t& upper,
                              const position_t& position = position_t());
    static type_t createArray(const type_t& element, const type_t& size,
                              const position_t& position = position_t());
    static type_t createRecord(const std::vector<type_t>& types, const std::vector<std::string>& names,
                               const position_t& position = position_t());
    static type_t createFunction(const type_t& returnType, const std::vector<type_t>& parameterTypes,
                                 const std::vector<std::string>& parameterNames,
                                 const position_t& position = position_t());
    static type_t createTypedef(const std::string& name, const type_t& type,
                                const position_t& position = position_t());
    // One child per symbol of the scope, in its order, labelled with the symbol's name.
    static type_t createInstance(const scope_t& parameters, const position_t& position = position_t());
    static type_t createLscInstance(const scope_t& parameters, const position_t& position = position_t());
    static type_t createProcess(const scope_t& declarations, const position_t& position = position_t());
    // Copies of the children of instanceType.
    static type_t createProcessSet(const type_t& instanceType, const position_t& position = position_t());

  private:
    // The node layout is in type_node.h, for the operations defined in other files.
    struct type_data;
    explicit type_t(type_data* adopted) noexcept : node(adopted) {}
    // A node with childCount unlabelled null children, filled in by the factory that made it.
    static type_t create(nodekind_t kind, const position_t& position, uint32_t childCount);

    type_data* node = nullptr;
};

std::ostream& operator<<(std::ostream& out, const type_t& type);

}  // namespace Ardun

#endif

// The handle types refer to one another; a user of one gets all of them complete.
#include "language/model/expression.h"
