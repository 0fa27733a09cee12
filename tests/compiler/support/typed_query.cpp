/*
 * Returns the expression of a text that holds exactly one property; a text that fails to parse, or
 * holds none or several, gives an empty expression.
 */
#include "support/typed_query.h"

#include <vector>

#include "language/readers/expression_builder.h"
#include "language/readers/parser.h"
#include "language/typecheck/type_checker.h"

namespace compiler_testing {

namespace {

class PropertyKeeper : public Ardun::ExpressionBuilder {
  public:
    using ExpressionBuilder::ExpressionBuilder;

    bool isPropertyBuilder() override { return true; }
    // Taking the expression off the builder's stack keeps it beyond the parse, and a second
    // property shows up as a second entry.
    void property() override { properties.push_back(popExpression()); }

    std::vector<Ardun::expression_t> properties;
};

}  // namespace

Ardun::expression_t typedQuery(Ardun::TimedAutomataSystem& system, const std::string& text) {
    PropertyKeeper builder(&system);
    if (Ardun::parsePropertyText(text.c_str(), builder) != 0 || builder.properties.size() != 1) return {};
    Ardun::TypeChecker checker(system);
    // The result is not looked at: a property with type errors is still returned.
    checker.checkProperty(builder.properties.front());
    return builder.properties.front();
}

}  // namespace compiler_testing
