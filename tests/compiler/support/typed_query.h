// Queries over a loaded model, parsed and typed as the server's query builder does: the text parser
// drives a builder that keeps the property it is given, and the type checker checks it.
#ifndef KALVEX_TESTS_COMPILER_SUPPORT_TYPED_QUERY_H
#define KALVEX_TESTS_COMPILER_SUPPORT_TYPED_QUERY_H

#include <string>

#include "language/model/expression.h"
#include "language/model/system.h"

namespace compiler_testing {

// The checked property (EF, AG, ...); its diagnostics go to the system's error list.
Ardun::expression_t typedQuery(Ardun::TimedAutomataSystem& system, const std::string& text);

}  // namespace compiler_testing

#endif
