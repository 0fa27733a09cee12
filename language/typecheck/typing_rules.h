// The rules by which the type checker types one node once its children are typed: the value operators
// (expression_typing.cpp) and the queries, statistical queries, MITL formulas and dynamic-template
// expressions (query_typing.cpp). The driver, TypeChecker::inferExpressionType, applies them.
#ifndef KALVEX_LANGUAGE_TYPECHECK_TYPING_RULES_H
#define KALVEX_LANGUAGE_TYPECHECK_TYPING_RULES_H

#include "language/model/expression.h"
#include "language/model/system.h"
#include "language/model/template.h"
#include "language/model/type.h"

namespace Ardun {

class TypeChecker;

// What a rule reads besides the node: the checker's own checks, the system that receives the
// diagnostics and the template whose contents are being checked (null elsewhere).
struct TypingContext {
    TypeChecker& checker;
    TimedAutomataSystem& system;
    const template_t* currentTemplate;
};

enum class RuleOutcome {
    decided,    // the node takes the result type; an unset one is a "$Type_error" at the node
    failed,     // the rule has reported why (or, for a spawn, stays silent): the node stays untyped
    keepsType,  // no rule, or a rule that accepts the node with the type it was built with
};

// The rule of the node's kind; result is the type to store when the outcome is decided.
RuleOutcome applyTypingRule(const TypingContext& context, const expression_t& expression, type_t& result);
// The part of applyTypingRule for queries, statistical queries, MITL formulas and dynamic templates;
// every kind it has no rule for keeps its type.
RuleOutcome applyQueryTypingRule(const TypingContext& context, const expression_t& expression,
                                 type_t& result);

}  // namespace Ardun

#endif
