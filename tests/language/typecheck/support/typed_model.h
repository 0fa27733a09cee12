// A parsed system to type expressions in: declarations read with the text parser, then expressions
// and queries read over them, typed by a checker made over the system, and their diagnostics with the
// text they cover.
//
//     TypedModel model("clock x; int i;");
//     expression_t sum = model.expression("x + 5");
//     EXPECT_TRUE(model.type(sum));
//     EXPECT_EQ(CLOCK, sum.getType().getKind());
#ifndef KALVEX_TESTS_LANGUAGE_TYPECHECK_SUPPORT_TYPED_MODEL_H
#define KALVEX_TESTS_LANGUAGE_TYPECHECK_SUPPORT_TYPED_MODEL_H

#include "language/model/expression.h"
#include "language/model/system.h"
#include "language/readers/system_builder.h"
#include "language/typecheck/type_checker.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Ardun::testing {

// A diagnostic as the text of the last parsed fragment it covers: "(no span)" for the default span
// of nodes made without a source location, "(outside)" for a span beyond the fragment.
struct Finding {
    std::string message;
    std::string covered;
    bool operator==(const Finding&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Finding& finding);

// A system builder that keeps each query instead of handing it on, and notes where each fragment
// starts in the running position counter.
class QueryKeepingBuilder : public SystemBuilder {
  public:
    using SystemBuilder::SystemBuilder;
    void recordPosition(int position, int offset, int line, const std::string& path) override;
    void property() override;

    std::vector<expression_t> queries;
    int32_t fragmentStart = 0;
};

class TypedModel {
  public:
    // Declarations that must parse without a diagnostic.
    explicit TypedModel(const std::string& declarations);

    // More declarations; false when they did not parse without a diagnostic.
    bool declare(const std::string& text);
    // One expression (or, with part code 13, a comma-separated list), parsed but not typed; the
    // builder's diagnostics are kept.
    expression_t expression(const std::string& text, int partCode = 12);
    // One query, parsed but not typed.
    expression_t query(const std::string& text);
    // A checker made now sees every declaration made so far; construction types the system's updates.
    TypeChecker& checker();
    bool type(const expression_t& expression) { return checker().inferExpressionType(expression); }

    // The diagnostics since the last fragment was parsed, with the text of that fragment they cover.
    std::vector<Finding> errors() const;
    std::vector<Finding> warnings() const;
    // Forgets the diagnostics so far.
    void clearDiagnostics();

    TimedAutomataSystem system;

  private:
    std::vector<Finding> findings(const std::vector<diagnostic_t>& diagnostics) const;

    QueryKeepingBuilder builder{&system};
    std::unique_ptr<TypeChecker> typeChecker;
    std::string lastText;
};

}  // namespace Ardun::testing

#endif
