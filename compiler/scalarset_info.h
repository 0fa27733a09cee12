// The compiler's record of scalar-set use, for symmetry reduction.
//
// While declarations are laid out and processes instantiated, the compiler opens a scope for every
// array and process set it expands (`enterScope` with the index type) and binds each index in turn
// (`pushElement`). What is declared while an element is bound is noted in the innermost scope's table
// under that element; when a scope over a scalar set closes, its table is merged into the set's
// element records. Scopes over other types (integer ranges) are discarded when they close, so only
// what hangs under a scalar set is recorded.
#ifndef KALVEX_COMPILER_SCALARSET_INFO_H
#define KALVEX_COMPILER_SCALARSET_INFO_H

#include <cstdint>
#include <map>
#include <vector>

#include "language/model/type.h"
#include "runtime/scalarset_record.h"

class Compiler;
class Variable;

class ScalarsetInfo {
  public:
    // The compiler evaluates the bounds of scalar-set types; it is not owned.
    explicit ScalarsetInfo(Compiler* compiler);

    bool empty() const noexcept { return records.empty(); }

    void enterScope(const Ardun::type_t& type);
    void pushElement(int32_t value);
    void popElement();
    void addVariable(const Ardun::type_t& type, Variable* variable);
    void addLocation(int32_t processIndex);
    void addClock(int32_t clockNumber);
    void leaveScope();

    // In order of first use; `getTypes()[i]` is the type that identifies record i.
    const std::vector<ScalarsetRecord>& getRecords() const noexcept { return records; }
    const std::vector<Ardun::type_t>& getTypes() const noexcept { return types; }

  private:
    // The position of the record of the scalar set the type denotes, made when it is new.
    size_t findOrCreate(const Ardun::type_t& type);
    // The element record of each open scope for the element bound there.
    template <typename Add>
    void addToOpenScopes(const Add& add);

    static constexpr int32_t notAScalarset = -1;

    std::vector<int32_t> elementStack;
    // Per open scope: the position of its scalar set's record, or notAScalarset.
    std::vector<int32_t> scopeStack;
    std::vector<std::map<int32_t, ScalarsetElement>> scopeTables;
    std::vector<ScalarsetRecord> records;
    std::vector<Ardun::type_t> types;
    Compiler* compiler;
};

#endif
