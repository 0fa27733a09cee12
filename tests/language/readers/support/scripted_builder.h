// Replays builder calls the way a reader makes them, so builders can be tested before any reader
// exists.
//
// A script is a list of calls, each with the effect it must have on the expression and type stacks;
// the runner checks that effect after every call, so a producing operation that leaves anything but
// exactly one result fails at that call. A TypeException is caught and reported as an error at the
// current span, as the text reader does; a NotSupportedException passes through, as it ends a read.
//
//     ScriptedBuilder<ExpressionBuilder> run(system);
//     run({PUSH(exprId("x")), PUSH(exprNar(5)), REDUCE(2, exprBinary(GREATER))});
//     EXPECT_EQ("GREATER(x, 5)", run.top());
#ifndef KALVEX_TESTS_LANGUAGE_READERS_SUPPORT_SCRIPTED_BUILDER_H
#define KALVEX_TESTS_LANGUAGE_READERS_SUPPORT_SCRIPTED_BUILDER_H

#include "language/model/front_end_exceptions.h"
#include "language/model/system.h"
#include "language/readers/parser_builder.h"
#include "support/tree_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Ardun::testing {

struct ScriptedCall {
    const char* text;  // the call as written in the script
    int expressionEffect;
    int typeEffect;
    std::function<void(ParserBuilder&)> run;
};

// Any call, with its effect on the expression and type stacks.
#define STEP(expressionEffect, typeEffect, call)                                                     \
    ::Ardun::testing::ScriptedCall {                                                                 \
#call, expressionEffect, typeEffect, [&](::Ardun::ParserBuilder & builder) { builder.call; } \
    }
// A call that pushes one expression and takes none.
#define PUSH(call) STEP(1, 0, call)
// A call that takes n expressions and leaves one result in their place.
#define REDUCE(n, call) STEP(1 - (n), 0, call)
// A call that pushes one type.
#define TYPE(call) STEP(0, 1, call)

// Gives the tests the builder's own stacks.
template <class Builder>
class Inspectable : public Builder {
  public:
    using Builder::Builder;
    using Builder::currentTemplate;
    using Builder::dynamicFrames;
    using Builder::expressions;
    using Builder::frames;
    using Builder::types;
};

template <class Builder>
class ScriptedBuilder {
  public:
    explicit ScriptedBuilder(TimedAutomataSystem& system) : system(system), builder(&system) {}

    // Runs the calls in order and checks each one's effect on the stacks.
    void operator()(const std::vector<ScriptedCall>& script) {
        for (const ScriptedCall& call : script) {
            const std::ptrdiff_t expressionsBefore = std::ssize(builder.expressions);
            const std::ptrdiff_t typesBefore = std::ssize(builder.types);
            try {
                call.run(builder);
            } catch (const TypeException& e) {
                builder.reportErrorf("%s", e.what());
            }
            EXPECT_EQ(call.expressionEffect, std::ssize(builder.expressions) - expressionsBefore)
                << "expression stack after " << call.text;
            EXPECT_EQ(call.typeEffect, std::ssize(builder.types) - typesBefore)
                << "type stack after " << call.text;
        }
    }

    std::size_t depth() const { return builder.expressions.size(); }
    const expression_t& topExpression() const { return builder.expressions.back(); }
    const type_t& topType() const { return builder.types.back(); }
    // The tree on top of the expression stack, as text.
    std::string top() const {
        return builder.expressions.empty() ? "(empty stack)" : treeText(topExpression());
    }
    std::string topTypeText() const { return builder.types.empty() ? "(empty stack)" : treeText(topType()); }

    // The messages of the errors reported so far, in order.
    std::vector<std::string> errors() const { return messages(system.getErrors()); }
    std::vector<std::string> warnings() const { return messages(system.getWarnings()); }

    TimedAutomataSystem& system;
    Inspectable<Builder> builder;

  private:
    static std::vector<std::string> messages(const std::vector<diagnostic_t>& diagnostics) {
        std::vector<std::string> texts;
        for (const diagnostic_t& diagnostic : diagnostics)
            texts.push_back(diagnostic.message);
        return texts;
    }
};

}  // namespace Ardun::testing

#endif
