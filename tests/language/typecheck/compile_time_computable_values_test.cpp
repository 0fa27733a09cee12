// Which symbols and expressions are fixed before the model runs, and which expressions name one
// variable known in advance.
#include "language/typecheck/compile_time_computable_values.h"

#include "language/model/collecting_visitors.h"
#include "language/model/statement.h"
#include "language/model/system.h"
#include "language/readers/expression_builder.h"
#include "language/readers/parser.h"
#include "language/readers/system_builder.h"
#include "language/readers/xml_reader.h"
#include "language/typecheck/type_checker.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Ardun {
namespace {

// Loads one small model through the XML reader, then puts two questions to a TypeChecker built
// over it: whether an expression is fixed before the model runs, and whether it names one variable
// known in advance. SetUp has to finish first, as it reads the model, fills the depends of each
// function and creates the checker. The tests then get expressions by looking up declared symbols,
// by taking initialisers out of the loaded system, or by parsing text against its globals.
constexpr int expressionListFragment = 13;

// Each declaration serves some row below. viaConstants, viaVariable and draw are there so that a
// call can be fetched as their initialiser, and f must stay the last function because a row finds
// it with functions.back(). The ampersand of the reference parameter is escaped since the text is
// XML.
const char* const model = R"(<nta><declaration>
const int N = 3;
int v;
int a[N];
int m[2][N];
typedef struct { int f; } rec_t;
rec_t s;
int readsConstants() { return N * 2; }
int readsVariable() { return v; }
const int viaConstants = readsConstants();
const int viaVariable = readsVariable();
double draw = random(2.0);
void f() { const int local = 1; }
</declaration>
<template><name>P</name><parameter>const int value, const int &amp;reference, int plain</parameter>
  <declaration>const int C = value; int w;</declaration>
  <location id="a"/><init ref="a"/>
  <transition><source ref="a"/><target ref="a"/><label kind="select">i : int[0,3]</label></transition>
</template>
<system>Q = P(1, v, 2); system Q;</system></nta>)";

class CompileTimeComputableValuesTest : public ::testing::Test {
  protected:
    // A failed ASSERT leaves SetUp early, and GoogleTest then skips the test body, so no test
    // meets an empty checker.
    void SetUp() override {
        SystemBuilder builder(&system);
        ASSERT_EQ(0, parseXmlBuffer(model, builder, true));
        ASSERT_FALSE(system.hasErrors()) << system.getErrors().front().message;
        // The check of each function fills what its body reads; done here as that check does.
        for (function_t& function : system.getGlobals().functions) {
            // The call in viaVariable names no variable itself; v appears in the body of
            // readsVariable alone, so the checker can learn of it through depends.
            CollectDependenciesVisitor collector(function.depends);
            function.body->accept(&collector);
        }
        checker = std::make_unique<TypeChecker>(system);
    }

    template_t& templateP() { return system.getTemplates().front(); }
    // A negative index means the name is absent. Throwing makes a misspelt name fail the test
    // instead of indexing the scope with it.
    static ident_t symbolIn(const scope_t& scope, const std::string& name) {
        const int32_t index = scope.getIndexOf(name);
        if (index < 0) throw std::logic_error("no symbol " + name);
        return scope[index];
    }
    variable_t& globalVariable(const std::string& name) {
        for (variable_t& variable : system.getGlobals().variables) {
            if (variable.uid.getName() == name) return variable;
        }
        throw std::logic_error("no variable " + name);
    }
    static bool computable(TypeChecker& checker, const ident_t& symbol) {
        return checker.isCompileTimeComputable(expression_t::createIdentifier(symbol));
    }
    // An expression over the global declarations.
    expression_t parse(const std::string& text) {
        // Names resolve against the loaded system, so the text can use N, v, a, m and s. The
        // checks here are EXPECT because ASSERT cannot be used in a function that returns a value.
        ExpressionBuilder builder(&system);
        EXPECT_EQ(0, parseFragment(text.c_str(), builder, true, expressionListFragment, "")) << text;
        EXPECT_EQ(1u, builder.getExpressions().size()) << text;
        return builder.getExpressions().back();
    }

    TimedAutomataSystem system;
    // Held by pointer since it can be built only once the system is loaded. Declared after system,
    // it is destroyed before it.
    std::unique_ptr<TypeChecker> checker;
};

TEST_F(CompileTimeComputableValuesTest, ConstantsAndConstantValueParametersAreComputable) {
    struct Case {
        const char* what;
        // Called in the loop at the end of the test, so an expression is looked up or parsed only
        // when its row is reached.
        std::function<expression_t()> expression;
        bool computable;
    };
    const scope_t& global = system.getGlobals().frame;
    // Being const is not enough: the local of f and the reference parameter are both const and
    // both refused. C passes although its initialiser is the parameter value, which is itself a
    // const value parameter and accepted.
    const std::vector<Case> cases = {
        {"a const global", [&] { return expression_t::createIdentifier(symbolIn(global, "N")); }, true},
        {"an array size bound by it",
         [&] { return globalVariable("a").uid.getType().getArraySize().getRange().second; }, true},
        {"a literal", [&] { return parse("2 * 3"); }, true},
        {"a variable", [&] { return parse("v + 1"); }, false},
        {"a const local of a function",
         [&] {
             function_t& f = system.getGlobals().functions.back();
             return expression_t::createIdentifier(f.variables.front().uid);
         },
         false},
        {"a const value parameter",
         [&] { return expression_t::createIdentifier(symbolIn(templateP().parameters, "value")); }, true},
        {"a const reference parameter",
         [&] { return expression_t::createIdentifier(symbolIn(templateP().parameters, "reference")); },
         false},
        {"a parameter that is not const",
         [&] { return expression_t::createIdentifier(symbolIn(templateP().parameters, "plain")); }, false},
        {"a template constant",
         [&] { return expression_t::createIdentifier(symbolIn(templateP().frame, "C")); }, true},
        {"a template variable",
         [&] { return expression_t::createIdentifier(symbolIn(templateP().frame, "w")); }, false},
        {"a call of a function that reads constants", [&] { return globalVariable("viaConstants").expr; },
         true},
        {"a call of a function that reads a variable", [&] { return globalVariable("viaVariable").expr; },
         false},
        {"a draw of random", [&] { return globalVariable("draw").expr; }, false},
        {"a select variable",
         [&] { return expression_t::createIdentifier(templateP().edges.front().select[0]); }, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.computable, checker->isCompileTimeComputable(c.expression())) << c.what;
}

// What counts is which variable is meant, not what it holds. With N = 3, a[N - 1] is a[2] in every
// run, while a[v] moves with v. Assignments and ++v stand for the variable they change, but v++
// and v-- yield the old value and so name none. A comma is judged by its right operand, and an
// inline if is refused even when both branches are v.
TEST_F(CompileTimeComputableValuesTest, UniqueReferencesNameOneVariableKnownInAdvance) {
    struct Case {
        const char* text;
        bool unique;
    };
    const std::vector<Case> cases = {
        {"v", true},        {"a[N - 1]", true},       {"m[1][2]", true},
        {"s.f", true},      {"v = 2", true},          {"v += 2", true},
        {"++v", true},      {"v, a[0]", true},        {"a[v]", false},
        {"m[v][0]", false}, {"v > 0 ? v : v", false}, {"v++", false},
        {"v--", false},     {"v + 0", false},         {"3", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.unique, checker->isUniqueReference(parse(c.text))) << c.text;
}

}  // namespace
}  // namespace Ardun
