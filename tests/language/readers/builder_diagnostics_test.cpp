// Every diagnostic of the statement and system builders, each triggered once: those the builder
// records carry the span current at the call; those it throws reach the reader as the exception's
// text.
#include "language/readers/system_builder.h"

#include "language/model/front_end_exceptions.h"
#include "language/model/system.h"
#include "support/scripted_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

// The three ways a case can end, which pick the checks at the end of the test. An error or a
// warning is looked up in the system's own lists, while thrown means a TypeException that leaves
// the builder call and adds nothing to the errors.
enum class Outcome { error, warning, thrown };

// A case is two scripts with the change of span between them. The context must finish without an
// error or warning, so that whatever is found after the trigger comes from the trigger.
struct DiagnosticCase {
    // Streamed into the assertions, because one test body runs the whole table and a failure would
    // otherwise not tell which row it came from.
    const char* name;
    std::vector<ScriptedCall> context;  // run before the span is set
    // May hold preparing pushes too, such as the type a declaration takes, as long as the whole
    // script yields a single diagnostic.
    std::vector<ScriptedCall> trigger;
    Outcome outcome;
    // Compared in full, so names the builder adds belong here: "$Duplicate_definition_of P" ends
    // in the name that clashed, "x $shadows_a_variable" begins with it. It must not be empty, or a
    // thrown case in which nothing is thrown would pass.
    std::string message;
};

// chan c; int x; P(const int a, const int b) { L0, L1, branch point B } and Q() { }.
std::vector<ScriptedCall> prelude() {
    // The order matters: a type goes before the declaration that takes it, and a and b are
    // declared before procBegin("P"), which takes them as its parameters. Q begins with none
    // pending. The cases rely on this: one argument is too few for P and too many for Q, and x
    // serves as a taken name that is no template.
    return {TYPE(typeChannel(0)),
            STEP(0, -1, declVar("c", false)),
            TYPE(typeInt(0)),
            STEP(0, -1, declVar("x", false)),
            TYPE(typeInt(1)),
            STEP(0, -1, declParameter("a", false)),
            TYPE(typeInt(1)),
            STEP(0, -1, declParameter("b", false)),
            STEP(0, 0, procBegin("P", true, "", "")),
            STEP(0, 0, procState("L0", false, false)),
            STEP(0, 0, procState("L1", false, false)),
            STEP(0, 0, procBranchpoint("B")),
            STEP(0, 0, procEnd()),
            STEP(0, 0, procBegin("Q", true, "", "")),
            STEP(0, 0, procEnd())};
}

// Inside template T with location L0 and branch point B.
std::vector<ScriptedCall> inTemplate(std::vector<ScriptedCall> more = {}) {
    // There is no procEnd here, so T is still open when the added calls and then the trigger run,
    // and L0 and B can be found by name.
    std::vector<ScriptedCall> calls = {STEP(0, 0, procBegin("T", true, "", "")),
                                       STEP(0, 0, procState("L0", false, false)),
                                       STEP(0, 0, procBranchpoint("B"))};
    // Appended after the opening calls because they use what those declare: procStateUrgent("L0")
    // needs the location, and an edge needs both of its ends.
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

// Inside chart S with the instance line A.
std::vector<ScriptedCall> inChart(std::vector<ScriptedCall> more = {}) {
    // The second argument of procBegin is false here and true for the templates. An instance line
    // is opened first and named second. A is declared nowhere and its name is accepted without a
    // diagnostic, whereas naming the template P without its arguments is one of the error cases.
    std::vector<ScriptedCall> calls = {STEP(0, 0, procBegin("S", false, "", "")),
                                       STEP(0, 0, procInstanceLine()), STEP(0, 0, instanceName("A", false))};
    // The cases about naming a second line pass a further procInstanceLine here, so that the
    // trigger has an open line to name.
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

// Leaves the body of f open, so the trigger runs inside it. The return type decides what is wrong
// there: a returned value in the void function, a bare return or a missing one in the int
// function.
std::vector<ScriptedCall> inFunction(bool isVoid) {
    // The return type is pushed first because declFuncBegin takes it off the type stack, hence its
    // -1. The recursive call case calls f by this name from within.
    return {isVoid ? TYPE(typeVoid()) : TYPE(typeInt(0)), STEP(0, -1, declFuncBegin("f"))};
}

// Takes each row through the same path: prelude, context, new span, trigger, then the checks its
// outcome asks for. Rows share no model, so a name can be used again, as d is by the two channel
// cases.
TEST(BuilderDiagnostics, EachIsRecordedAtTheCurrentSpanOrThrown) {
    // The two numbers of STEP are the net change in expressions and in types. typeBoundedInt(0)
    // has -2 and 1, as it takes two bounds and leaves a type; declVar("d", true) has -1 and -1, as
    // it takes an initialiser and a type. The argument 1 of typeInt makes the type const, 0 leaves
    // it plain.
    const std::vector<DiagnosticCase> cases = {
        // Declarations and statements
        {"initialised channel",
         {},
         {TYPE(typeChannel(0)), PUSH(exprNar(0)), STEP(-1, -1, declVar("d", true))},
         Outcome::error,
         "$Cannot_have_initialiser"},
        {"const without initialiser",
         {},
         {TYPE(typeInt(1)), STEP(0, -1, declVar("k", false))},
         Outcome::error,
         "$Constants_must_have_an_initialiser"},
        {"channel in a function",
         inFunction(true),
         {TYPE(typeChannel(0)), STEP(0, -1, declVar("d", false))},
         Outcome::error,
         "$Type_is_not_allowed_in_functions"},
        {"int function without return",
         inFunction(false),
         {STEP(0, 0, declFuncEnd())},
         Outcome::error,
         "$Return_statement_expected"},
        {"return at global level",
         {},
         {STEP(0, 0, returnStatement(false))},
         Outcome::error,
         "$Cannot_return_outside_of_function_declaration"},
        {"value from a void function",
         inFunction(true),
         {PUSH(exprNar(1)), STEP(-1, 0, returnStatement(true))},
         Outcome::error,
         "$return_with_a_value_in_function_returning_void"},
        {"no value from an int function",
         inFunction(false),
         {STEP(0, 0, returnStatement(false))},
         Outcome::error,
         "$return_with_no_value_in_function_returning_non-void"},
        {"recursive call",
         inFunction(true),
         {PUSH(exprId("f")), STEP(0, 0, exprCallBegin())},
         Outcome::error,
         "$Recursion_is_not_allowed"},
        {"array over bool",
         {},
         {TYPE(typeInt(0)), TYPE(typeBool(0)), STEP(0, -1, typeArrayOfType(1))},
         Outcome::error,
         "$Array_must_be_defined_over_an_integer_range_or_a_scalar_set"},
        {"const struct field",
         {},
         {TYPE(typeInt(1)), STEP(0, -1, structField("k"))},
         Outcome::error,
         "$Constant_fields_not_allowed_in_struct"},
        {"clock struct field",
         {},
         {TYPE(typeClock()), STEP(0, -1, structField("t"))},
         Outcome::error,
         "$Invalid_type_in_structure"},
        {"function named as a template",
         {},
         {TYPE(typeVoid()), STEP(0, -1, declFuncBegin("P"))},
         Outcome::error,
         "$Duplicate_definition_of P"},
        {"type name taken",
         {},
         {TYPE(typeInt(0)), STEP(0, -1, declTypeDef("x"))},
         Outcome::thrown,
         "$Duplicate_definition_of x"},
        {"variable name taken",
         {},
         {TYPE(typeInt(0)), STEP(0, -1, declVar("x", false))},
         Outcome::thrown,
         "$Duplicate_definition_of x"},

        // Templates, locations and edges
        {"dynamic template body with other parameters",
         {TYPE(typeInt(0)), STEP(0, -1, declParameter("n", false)), STEP(0, 0, declDynamicTemplate("D")),
          TYPE(typeBool(0)), STEP(0, -1, declParameter("n", false))},
         {STEP(0, 0, procBegin("D", true, "", ""))},
         Outcome::error,
         "Inconsistent parameters"},
        {"template name taken",
         {},
         {STEP(0, 0, procBegin("P", true, "", ""))},
         Outcome::error,
         "$Duplicate_definition_of P"},
        {"committed non-location",
         inTemplate(),
         {STEP(0, 0, procStateCommit("B"))},
         Outcome::error,
         "$Location_expected"},
        {"urgent location made committed",
         inTemplate({STEP(0, 0, procStateUrgent("L0"))}),
         {STEP(0, 0, procStateCommit("L0"))},
         Outcome::error,
         "$States_cannot_be_committed_and_urgent_at_the_same_time"},
        {"edge from nowhere",
         inTemplate(),
         {STEP(0, 0, procEdgeBegin("nowhere", "L0", false, ""))},
         Outcome::error,
         "$No_such_location_or_branchpoint_(source)"},
        {"edge to nowhere",
         inTemplate(),
         {STEP(0, 0, procEdgeBegin("B", "nowhere", false, ""))},
         Outcome::error,
         "$No_such_location_or_branchpoint_(destination)"},
        {"select over bool",
         inTemplate({STEP(0, 0, procEdgeBegin("L0", "L0", false, ""))}),
         {TYPE(typeBool(0)), STEP(0, -1, procSelect("s"))},
         Outcome::error,
         "$Scalar_set_or_integer_expected"},
        {"select over an int without range",
         inTemplate({STEP(0, 0, procEdgeBegin("L0", "L0", false, ""))}),
         {TYPE(typeInt(1)), STEP(0, -1, procSelect("s"))},
         Outcome::error,
         "$Range_expected"},
        {"select named as a global",
         inTemplate({STEP(0, 0, procEdgeBegin("L0", "L0", false, "")), PUSH(exprNar(0)), PUSH(exprNar(1)),
                     STEP(-2, 1, typeBoundedInt(0))}),
         {STEP(0, -1, procSelect("x"))},
         Outcome::warning,
         "x $shadows_a_variable"},
        {"location name taken",
         inTemplate(),
         {STEP(0, 0, procState("L0", false, false))},
         Outcome::thrown,
         "$Duplicate_definition_of L0"},
        {"branch point name taken",
         inTemplate(),
         {STEP(0, 0, procBranchpoint("L0"))},
         Outcome::thrown,
         "$Duplicate_definition_of L0"},

        // Charts, the system line, priorities and dynamic templates
        {"instance line of a non-template",
         inChart({STEP(0, 0, procInstanceLine())}),
         {STEP(0, 0, instanceName("x(1)", true))},
         Outcome::error,
         "$Not_a_template"},
        {"instance line of a template without its arguments",
         inChart({STEP(0, 0, procInstanceLine())}),
         {STEP(0, 0, instanceName("P", false))},
         Outcome::error,
         "$Wrong_number_of_arguments_in_instance_line_name"},
        {"instance line with too few arguments",
         inChart({STEP(0, 0, procInstanceLine()), STEP(0, 0, instanceNameBegin("P")), PUSH(exprNar(1))}),
         {STEP(-1, 0, instancNameEnd("P", 1))},
         Outcome::error,
         "$Too_few_arguments"},
        {"instantiation with too many arguments",
         {STEP(0, 0, instantiationBegin("q", 0, "Q")), PUSH(exprNar(1))},
         {STEP(-1, 0, instantiationEnd("q", 0, "Q", 1))},
         Outcome::error,
         "$Too_many_arguments"},
        {"message from nowhere",
         inChart(),
         {STEP(0, 0, procMessage("Z", "A", 1, false))},
         Outcome::error,
         "$No_such_instance_line_(source)"},
        {"message to nowhere",
         inChart(),
         {STEP(0, 0, procMessage("A", "Z", 1, false))},
         Outcome::error,
         "$No_such_instance_line_(destination)"},
        {"update on nowhere",
         inChart(),
         {STEP(0, 0, procLscUpdate("Z", 1, false))},
         Outcome::error,
         "$No_such_instance_line_(anchor)"},
        {"hot condition in the prechart",
         inChart(),
         {STEP(0, 0, procCondition({"A"}, 1, true, true))},
         Outcome::warning,
         "$In_the_prechart_all_conditions_are_cold"},
        {"instantiation of a non-template",
         {},
         {STEP(0, 0, instantiationBegin("q", 0, "x"))},
         Outcome::error,
         "$Not_a_template"},
        {"instance name taken",
         {},
         {STEP(0, 0, instantiationBegin("x", 0, "Q"))},
         Outcome::error,
         "$Duplicate_definition_of x"},
        {"dynamic template name taken",
         {},
         {STEP(0, 0, declDynamicTemplate("x"))},
         Outcome::error,
         "$Duplicate_definition_of x"},
        {"dynamic template over a broadcast channel reference",
         {TYPE(typeChannel(4)), STEP(0, -1, declParameter("r", true))},
         {STEP(0, 0, declDynamicTemplate("E"))},
         Outcome::error,
         "Parameters to a dynamic template must be either booleans or integers and cannot be references"},
        {"priority of an undeclared process",
         {},
         {STEP(0, 0, procPriority("z"))},
         Outcome::error,
         "$No_such_process: z"},
        {"undeclared process", {}, {STEP(0, 0, process("z"))}, Outcome::thrown, "$No_such_process: z"},
        {"process of a variable", {}, {STEP(0, 0, process("x"))}, Outcome::thrown, "$Not_a_template: x"},
    };

    // Raised by 10 before it is used, so the first row gets the span 110 to 113 and the second 120
    // to 123. The width of 3 is smaller than the step, so no two rows share a position.
    int32_t start = 100;
    for (const DiagnosticCase& c : cases) {
        // A new system per row starts with empty diagnostics and keeps the prelude from clashing
        // with its own names from the row before. It is declared ahead of the builder made from it
        // and so outlives it.
        TimedAutomataSystem system;
        ScriptedBuilder<SystemBuilder> run(system);
        run(prelude());
        run(c.context);
        // An assertion rather than an expectation, because a row whose context already failed
        // proves nothing. It ends the whole test, so later rows do not run. The call to front() is
        // evaluated after the check has failed, when there is an error to show.
        ASSERT_TRUE(run.errors().empty()) << c.name << ": " << run.errors().front();
        ASSERT_TRUE(run.warnings().empty()) << c.name;
        start += 10;
        // Set after the context and right before the trigger, so that the positions checked below
        // can be told from those of the calls that only prepare the row.
        run.builder.setCurrentSpan(start, start + 3);

        if (c.outcome == Outcome::thrown) {
            // Stays empty when nothing is thrown, and the comparison with the expected message
            // then fails.
            std::string thrown;
            try {
                // The calls go straight to the builder, one at a time, and the exception ends the
                // loop at the call that threw. For "variable name taken" that is declVar, after
                // typeInt has gone through.
                for (const ScriptedCall& call : c.trigger)
                    call.run(run.builder);
            } catch (const TypeException& error) {
                // Copied into a string because the exception object does not outlive the handler.
                thrown = error.what();
            }
            EXPECT_EQ(c.message, thrown) << c.name;
            // A thrown diagnostic must not be recorded as an error as well, or it would show up
            // twice.
            EXPECT_TRUE(run.errors().empty()) << c.name;
            // The checks below expect a recorded diagnostic, which a thrown case does not have.
            continue;
        }
        run(c.trigger);
        const std::vector<diagnostic_t>& recorded =
            c.outcome == Outcome::error ? system.getErrors() : system.getWarnings();
        // The list that must stay empty: the warnings for an error case, the errors for a warning
        // case.
        const std::vector<diagnostic_t>& others =
            c.outcome == Outcome::error ? system.getWarnings() : system.getErrors();
        // Exactly one, so a trigger that sets off a follow-up diagnostic fails too. It has to stop
        // the test, since front() on an empty vector is undefined.
        ASSERT_EQ(1u, recorded.size()) << c.name;
        EXPECT_EQ(c.message, recorded.front().message) << c.name;
        // Both ends must be those given to setCurrentSpan, 110 and 113 in the first row.
        EXPECT_EQ(start, recorded.front().startPosition) << c.name;
        EXPECT_EQ(start + 3, recorded.front().endPosition) << c.name;
        // The select named x, for example, has to give its warning with no error beside it.
        EXPECT_TRUE(others.empty()) << c.name;
    }
}

}  // namespace
}  // namespace Ardun::testing
