// The system part of a model: instantiation arguments, free process parameters, I/O declarations
// and the synchronisation style, progress measures, gantt charts and channel priorities.
#include "support/checked_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

// K and g form the contrast many rows rely on: both are ints, but only K has a value at compile
// time. K is 2, so cs[K] names the last of the three channels in cs.
const char* const globals = "int g; const int K = 2; chan c, d; chan cs[3]; clock x; int arr[2];";

// A template P with the given parameters and one edge with the given synchronisation.
std::string model(const std::string& parameters, const std::string& systemText, const std::string& sync = "",
                  const std::string& declarations = "") {
    // An empty sync leaves the edge without any synchronisation label, which is different from
    // giving it an empty one. The edge then has no style that could clash with the I/O
    // declarations of a case.
    const Labels labels = sync.empty() ? Labels{} : Labels{{"synchronisation", sync}};
    return nta(std::string(globals) + declarations,
               templ("P", parameters, "", location("l") + init("l") + transition("l", "l", labels)),
               systemText);
}

TEST(InstanceChecks, ArgumentsAndFreeParametersAreJudged) {
    struct Case {
        std::string parameters;
        std::string systemText;
        std::vector<Finding> errors;
    };
    // A reference argument must name something fixed at compile time: arr[1] passes for int &r,
    // while arr[g] fails because its index can change. A const parameter, with or without the
    // reference, needs a computable value, so K and K + 1 pass and g does not. The rows with a
    // bare "system P;" leave the parameter free, and there only a bounded integer taken by value
    // is accepted.
    const std::vector<Case> cases = {
        {"const int k", "P1 = P(K + 1); system P1;", {}},
        {"const int k", "P1 = P(g); system P1;", {{"$Incompatible_argument", "g"}}},
        {"int &r", "P1 = P(3); system P1;", {{"$Incompatible_argument", "3"}}},
        {"int &r", "P1 = P(g); P2 = P(arr[1]); system P1, P2;", {}},
        {"int &r", "P1 = P(arr[g]); system P1;", {{"$Incompatible_argument", "arr[g]"}}},
        {"const int &r", "P1 = P(K); system P1;", {}},
        {"const int &r", "P1 = P(g); system P1;", {{"$Incompatible_argument", "g"}}},
        {"int &r", "P1 = P(g++); system P1;", {{"$Argument_must_be_side-effect_free", "g++"}}},
        {"chan &e", "P1 = P(c); P2 = P(cs[1]); system P1, P2;", {}},
        {"chan &e", "P1 = P(x); system P1;", {{"$Incompatible_argument", "x"}}},
        {"broadcast chan &e", "P1 = P(c); system P1;", {}},
        // Free parameters of processes.
        {"int[0,2] k", "system P;", {}},
        {"const int k",
         "system P;",
         {{"$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar", "const int"}}},
        // The reference wrapper takes the span of the type it wraps.
        {"int[0,2] &k",
         "system P;",
         {{"$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar", "int[0,2]"}}},
    };
    for (const Case& c : cases) {
        const std::string document = model(c.parameters, c.systemText);
        CheckedDocument checked(document);
        EXPECT_EQ(c.errors, checked.errors()) << document;
    }
}

TEST(InstanceChecks, AFreeParameterUsedInADeclaredSizeIsRefused) {
    // A free parameter of a bounded integer type is accepted by itself, so the refusal comes from
    // k + 1 in the size of a. The finding carries the span of the parameter's type, not that of
    // the size expression.
    const std::string document =
        nta(globals, templ("P", "const int[0,2] k", "int a[k + 1];", location("l") + init("l")), "system P;");
    CheckedDocument checked(document);
    EXPECT_EQ((std::vector<Finding>{{"$Free_process_parameters_must_not_be_used_directly_or_indirectly_in_an_"
                                     "array_declaration_or_select_expression",
                                     "const int[0,2]"}}),
              checked.errors());
}

TEST(InstanceChecks, InputOutputDeclarationsShareTheSynchronisationStyle) {
    struct Case {
        std::string sync;
        std::string declarations;
        std::vector<Finding> errors;
        // The expected value follows the style of the synchronisations: 1 when they are written
        // with ? or !, 2 when they are bare channels, -1 once both have been seen, and 0 when
        // there is no I/O declaration to store a style.
        int32_t syncKind;
    };
    // Mixing is sticky. In the row with three declarations, c? sets the first style and d clashes
    // with it, which gives one error; c! then gives a second one although it agrees with c?,
    // because the style stays at -1. The last two rows show that a bad index or a non-channel is
    // reported without spoiling the style, which is still 1.
    const std::vector<Case> cases = {
        {"", "system P; IO P { c?, d! }", {}, 1},
        {"", "system P; IO P { c } IO P { d }", {}, 2},
        {"",
         "system P; IO P { c? } IO P { d } IO P { c! }",
         {{"$CSP_and_IO_synchronisations_cannot_be_mixed", "(default span)"},
          {"$CSP_and_IO_synchronisations_cannot_be_mixed", "(default span)"}},
         -1},
        {"c",
         "system P; IO P { d? }",
         {{"$CSP_and_IO_synchronisations_cannot_be_mixed", "(default span)"}},
         -1},
        {"c!", "system P; IO P { d! }", {}, 1},
        // Without I/O declarations the edges' style is not stored.
        {"c", "system P;", {}, 0},
        {"", "system P; IO P { cs[K]?, cs[g]! }", {{"$Must_be_computable_at_compile_time", "g"}}, 1},
        {"", "system P; IO P { x? }", {{"$Channel_expected", "x"}}, 1},
    };
    for (const Case& c : cases) {
        const std::string document = model("", c.declarations, c.sync);
        CheckedDocument checked(document);
        EXPECT_EQ(c.errors, checked.errors()) << document;
        EXPECT_EQ(c.syncKind, checked.system.syncKind) << document;
    }
}

// Parameters written after an I/O declaration's name are declarations, not expressions: the
// declaration is read without parameters instead of taking expressions that are not there.
TEST(InstanceChecks, DeclaredInputOutputParametersAreNotTakenAsExpressions) {
    CheckedDocument checked(model("", "system P; IO P(int a, int b) { c?, d! }"));
    EXPECT_EQ(std::vector<Finding>{}, checked.errors());
    ASSERT_EQ(1u, checked.system.getGlobals().iodecls.size());
    EXPECT_TRUE(checked.system.getGlobals().iodecls.front().param.empty());
    // The two sizes are added, so this checks that both c? and d! survived the dropped parameters,
    // not which list holds which.
    EXPECT_EQ(2u, checked.system.getGlobals().iodecls.front().inputs.size() +
                      checked.system.getGlobals().iodecls.front().outputs.size());
}

// The grammar declares an I/O declaration's parameters rather than giving expressions, so the
// parameter expressions are set by hand here.
TEST(InstanceChecks, InputOutputParametersMustBeComputableIntegers) {
    TypedModel model("int g; const int K = 2; chan c;");
    ioDecl_t* declaration = model.system.addIODecl();
    // Each parameter tests one outcome: K + 1 is a computable integer and passes, g is an integer
    // without a compile-time value, and 1 < 2 is computable but a bool. That gives two messages,
    // in parameter order.
    declaration->param = {model.expression("K + 1"), model.expression("g"), model.expression("1 < 2")};
    model.checker().visitIODecl(*declaration);
    const std::vector<std::string> expected = {"$Must_be_computable_at_compile_time", "$Integer_expected"};
    std::vector<std::string> messages;
    for (const diagnostic_t& error : model.system.getErrors())
        messages.push_back(error.message);
    EXPECT_EQ(expected, messages);
    // The declaration has neither inputs nor outputs, so visiting it leaves the style at its unset
    // value.
    EXPECT_EQ(0, model.system.syncKind);
}

TEST(InstanceChecks, ProgressGanttAndPrioritiesAreJudged) {
    struct Case {
        std::string systemText;
        std::vector<Finding> errors;
    };
    // In a progress entry the guard stands before the colon and the measure after it, so "c : g"
    // fails on its guard and "x;" on its measure. A gantt condition may be a clock comparison such
    // as x > 1, but the value after the arrow must be an integer, so a bare clock is refused
    // there. A priority list takes channels, elements of channel arrays with a computable index,
    // and default.
    const std::vector<Case> cases = {
        {"system P; progress { g; g > 0 : g + 1; }", {}},
        {"system P; progress { x; }", {{"$Progress_measure_must_evaluate_to_a_value", "x"}}},
        {"system P; progress { c : g; }", {{"$Progress_guard_must_evaluate_to_a_boolean", "c"}}},
        {"chan priority c < default, d; chan priority cs[K] < d; system P;", {}},
        {"chan priority c < g; system P;", {{"$Channel_expected", "g"}}},
        {"chan priority cs[g]; system P;", {{"$Must_be_computable_at_compile_time", "g"}}},
        {"system P; gantt { G(i : int[0,1]) : g > i -> K, x > 1 -> g; }", {}},
        {"system P; gantt { G : c -> K, g > 0 -> x; }",
         {{"$Boolean_expected", "c"}, {"$Integer_expected", "x"}}},
    };
    for (const Case& c : cases) {
        const std::string document = model("", c.systemText);
        CheckedDocument checked(document);
        // Only errors are compared here, so a warning raised by one of these documents would go
        // unnoticed.
        EXPECT_EQ(c.errors, checked.errors()) << document;
    }
}

}  // namespace
}  // namespace Ardun::testing
