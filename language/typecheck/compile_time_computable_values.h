// The symbols whose values the model text fixes before the model runs: constants of the global and
// template declarations, and constant value parameters of templates and instantiations. Array sizes,
// range bounds, initialisers and instantiation arguments must be computable from these alone.
//
// The set is collected once, by walking the parsed system when a type checker is made; the checker's
// predicates isCompileTimeComputable and isUniqueReference consult it (defined with this file).
#ifndef KALVEX_LANGUAGE_TYPECHECK_COMPILE_TIME_COMPUTABLE_VALUES_H
#define KALVEX_LANGUAGE_TYPECHECK_COMPILE_TIME_COMPUTABLE_VALUES_H

#include "language/model/declarations.h"
#include "language/model/instance.h"
#include "language/model/symbols.h"
#include "language/model/system_visitor.h"

#include <set>

namespace Ardun {

class CompileTimeComputableValues : public SystemVisitor {
  public:
    // A variable whose type is constant throughout (every field of a record).
    void visitVariable(variable_t& variable) override;
    // Every parameter, bound or not, that is constant throughout and not a reference. Processes are
    // not instances here, so their parameters never count.
    void visitInstance(instance_t& instance) override;

    bool contains(const ident_t& symbol) const { return symbols.count(symbol) != 0; }

  private:
    std::set<ident_t> symbols;
};

}  // namespace Ardun

#endif
