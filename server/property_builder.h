// The query builder: receives what the query parser read and turns each finished property into a
// property record. Each property is type-checked against the model and refused when the engine cannot
// check it on this model (deadlock predicates outside E<> and A[], robust and scenario formulas and
// deadlock predicates on models with priorities or guarded broadcast receivers, statistical queries
// on models with priorities or with channels that are not broadcast). Refusals are type errors: the
// parser reports them into the parsed system's error list, where the query command finds them.
#ifndef KALVEX_SERVER_PROPERTY_BUILDER_H
#define KALVEX_SERVER_PROPERTY_BUILDER_H

#include <cstdint>
#include <vector>

#include "explorer/property_kind.h"
#include "foundation/base/object.h"
#include "language/model/expression.h"
#include "language/readers/statement_builder.h"
#include "language/typecheck/type_checker.h"

class PropertyBuilder : public Ardun::StatementBuilder, public base::Object {
  public:
    explicit PropertyBuilder(Ardun::TimedAutomataSystem* system);
    ~PropertyBuilder() override;

    // Parses the query text with this builder; the parser's status (0, or -1 when it gave up).
    int parse(const char* text) override;
    const std::vector<property_t>& getProperties() const noexcept { return properties; }

    void property() override;
    void scenario(const char* name) override;
    bool isPropertyBuilder() override { return true; }
    // A query declares nothing: both raise NotSupportedException.
    Ardun::variable_t* addVariable(Ardun::type_t type, const char* name,
                                   Ardun::expression_t initialiser) override;
    bool addFunction(Ardun::type_t type, const char* name) override;

  private:
    void refuseUncheckable(const Ardun::expression_t& expression) const;
    void setKind(property_t& property) const;

    Ardun::TypeChecker checker;
    std::vector<property_t> properties;
};

using PropertyBuilderHandle = base::Handle<PropertyBuilder>;

// Whether the expression or any of its sub-expressions, at any depth, is the deadlock predicate.
bool containsDeadlock(const Ardun::expression_t& expression);

#endif
