/*
 * Checks the builder's starting state, how it passes positions and diagnostics on to the system,
 * and the type operations that work on its stacks. Type operations push onto a type stack and take
 * sizes and bounds from the expression stack, so each script step states the change it expects in
 * both, expressions first. Names are resolved through the stack of scopes, which starts with the
 * system's globals. The span set last is kept and stamped on what is made or reported afterwards,
 * and currentTemplate decides whether a scalar set also belongs to a template.
 */
#include "language/readers/expression_builder.h"

#include "language/model/system.h"
#include "support/model_declarations.h"
#include "support/scripted_builder.h"
#include "support/tree_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

// Reduces symbols to their names so that a set can be compared with plain strings; two symbols of
// the same name would merge into one entry.
std::set<std::string> namesOf(const std::set<ident_t>& symbols) {
    std::set<std::string> names;
    for (const ident_t& symbol : symbols)
        names.insert(symbol.getName());
    return names;
}

TEST(ExpressionBuilderState, StartsWithTheGlobalScopeAloneAndEmptyStacks) {
    TimedAutomataSystem system;
    // Inspectable opens the builder's frames and stacks to the test.
    Inspectable<ExpressionBuilder> builder(&system);
    // Asserted rather than expected, because back() on an empty list is undefined.
    ASSERT_EQ(1u, builder.frames.size());
    EXPECT_TRUE(builder.frames.back() == system.getGlobals().frame);
    ident_t clock;
    // A new system already holds a symbol named t(0) in its global scope, before anything is
    // declared.
    EXPECT_TRUE(builder.resolve("t(0)", clock));
    EXPECT_TRUE(builder.expressions.empty());
    EXPECT_TRUE(builder.types.empty());
    EXPECT_EQ(nullptr, builder.currentTemplate);
    EXPECT_FALSE(builder.isPropertyBuilder());
}

TEST(ExpressionBuilderState, ForwardsPositionsAndDiagnosticsWithTheCurrentSpan) {
    TimedAutomataSystem system;
    ExpressionBuilder builder(&system);
    builder.recordPosition(0, 0, 1, "");
    builder.recordPosition(20, 0, 2, "/nta/declaration");
    builder.setCurrentSpan(21, 24);
    builder.reportError("$Some_error");
    // Replaces the span for the warning only; the error reported before keeps 21 to 24.
    builder.setCurrentSpan(3, 5);
    builder.reportWarning("$Some_warning");

    // Offset 22 has no record of its own and falls to the nearest one before it, at 20.
    EXPECT_EQ(2, system.findPosition(22).line);
    ASSERT_EQ(1u, system.getErrors().size());
    EXPECT_EQ("$Some_error", system.getErrors()[0].message);
    EXPECT_EQ(21, system.getErrors()[0].startPosition);
    EXPECT_EQ(24, system.getErrors()[0].endPosition);
    // The path is derived from offset 21 through the recorded positions, not passed to
    // reportError.
    EXPECT_EQ("/nta/declaration", system.getErrors()[0].start.path);
    ASSERT_EQ(1u, system.getWarnings().size());
    EXPECT_EQ(3, system.getWarnings()[0].startPosition);
}

TEST(ExpressionBuilderTypes, PrimitiveTypesTakeTheirPrefixesAndTheCurrentSpan) {
    // The prefix is a sum of 1 for const, 2 for urgent, 4 for broadcast and 8 for meta. 6 is 2 + 4
    // and puts BROADCAST around URGENT, while 3, const with urgent, yields no prefix at all. A
    // const int also loses the default range that other plain ints carry.
    const struct {
        ScriptedCall call;
        const char* type;
    } cases[] = {
        {TYPE(typeInt(0)), "RANGE(INT, -32767, 32767)"},
        {TYPE(typeInt(1)), "CONSTANT(INT)"},
        {TYPE(typeInt(2)), "URGENT(RANGE(INT, -32767, 32767))"},
        {TYPE(typeInt(3)), "RANGE(INT, -32767, 32767)"},
        {TYPE(typeInt(6)), "BROADCAST(URGENT(RANGE(INT, -32767, 32767)))"},
        {TYPE(typeBool(6)), "BROADCAST(URGENT(BOOL))"},
        {TYPE(typeBool(3)), "BOOL"},
        {TYPE(typeBool(8)), "META(BOOL)"},
        {TYPE(typeDouble(1)), "CONSTANT(DOUBLE)"},
        {TYPE(typeChannel(4)), "BROADCAST(CHANNEL)"},
        {TYPE(typeChannel(2)), "URGENT(CHANNEL)"},
        {TYPE(typeClock()), "CLOCK"},
        {TYPE(typeVoid()), "VOID_TYPE"},
    };
    for (const auto& c : cases) {
        // A system per case, so that no case depends on what an earlier one left.
        TimedAutomataSystem system;
        ScriptedBuilder<ExpressionBuilder> run(system);
        run({STEP(0, 0, setCurrentSpan(7, 9)), c.call});
        EXPECT_EQ(c.type, run.topTypeText()) << c.call.text;
        EXPECT_EQ(position_t(7, 9), run.topType().getPosition()) << c.call.text;
    }
}

TEST(ExpressionBuilderTypes, PlainIntRangeBoundsAreConstantsAtTheCurrentSpan) {
    TimedAutomataSystem system;
    ScriptedBuilder<ExpressionBuilder> run(system);
    run({STEP(0, 0, setCurrentSpan(4, 7)), TYPE(typeInt(0))});
    // The default bounds are not written in the text, so they borrow the span of the type itself.
    auto [lower, upper] = run.topType().getRange();
    EXPECT_EQ(position_t(4, 7), lower.getPosition());
    EXPECT_EQ(position_t(4, 7), upper.getPosition());
}

TEST(ExpressionBuilderTypes, BoundedIntTakesItsBoundsFromTheExpressionStack) {
    TimedAutomataSystem system;
    declareVariable(system, system.getGlobals(), "N", constInt(), expression_t::createConstant(4));
    ScriptedBuilder<ExpressionBuilder> run(system);
    // The lower bound is pushed first. The upper one stays the expression N and is not replaced by
    // its value 4, and a const keeps a range that was written out.
    run({PUSH(exprNar(1)), PUSH(exprId("N")), STEP(-2, 1, typeBoundedInt(1))});
    EXPECT_EQ("CONSTANT(RANGE(INT, 1, N))", run.topTypeText());
    EXPECT_EQ(0u, run.depth());
}

TEST(ExpressionBuilderTypes, DuplicateSharesTheTypeAndPopDropsIt) {
    TimedAutomataSystem system;
    ScriptedBuilder<ExpressionBuilder> run(system);
    run({TYPE(typeClock()), TYPE(typeDuplicate())});
    // A declaration duplicates its type for each declarator and pops the original at the end, so
    // the copy has to equal the original.
    EXPECT_TRUE(run.builder.types[0] == run.builder.types[1]);
    // The second run goes on with the same builder: two pops clear the two entries, one each.
    run({STEP(0, -1, typePop()), STEP(0, -1, typePop())});
}

// Scalar sets are told apart by their labels; one declared in a template also carries the template's
// label, and the symbols its size depends on become restricted in that template.
TEST(ExpressionBuilderTypes, ScalarSetsAreLabelledInOrderAndRestrictWhatTheirSizeReads) {
    TimedAutomataSystem system;
    declarations_t& global = system.getGlobals();
    declareVariable(system, global, "M", constInt(), expression_t::createConstant(2));
    ident_t m;
    // The initialiser of N below needs the symbol of M itself, not just its name.
    ASSERT_TRUE(global.frame.resolve("M", m));
    declareVariable(
        system, global, "N", constInt(),
        expression_t::createBinary(ADD, expression_t::createIdentifier(m), expression_t::createConstant(1)));
    // K sizes a set outside the template only, so it must be missing from the restricted symbols
    // at the end.
    declareVariable(system, global, "K", constInt(), expression_t::createConstant(9));
    declareFunction(global, "f", constInt(), {}, {});
    template_t* templ = system.addTemplate("P", scope_t::create(), true, "", "");

    ScriptedBuilder<ExpressionBuilder> run(system);
    // No template is current yet, so these sets get only their own label. The size 3 gives the
    // range 0 to SUBTRACT(3, 1), which is left unevaluated, and the const prefix goes inside the
    // label.
    run({PUSH(exprNar(3)), STEP(-1, 1, typeScalar(0)), PUSH(exprId("K")), STEP(-1, 1, typeScalar(1))});
    EXPECT_EQ("LABEL(#scalarset0=RANGE(SCALAR, 0, SUBTRACT(3, 1)))", treeText(run.builder.types[0]));
    EXPECT_EQ("LABEL(#scalarset1=CONSTANT(RANGE(SCALAR, 0, SUBTRACT(K, 1))))",
              treeText(run.builder.types[1]));

    // The size N + f() reads N, through N's initialiser M, and the function f, which has no
    // initialiser to follow.
    run.builder.currentTemplate = templ;
    // The call f() has no arguments, so it replaces just the function's name; the addition then
    // joins N and the call into one size.
    run({PUSH(exprId("N")), PUSH(exprId("f")), REDUCE(1, exprCallEnd(0)), REDUCE(2, exprBinary(ADD)),
         STEP(-1, 1, typeScalar(0))});
    // The template's label P:: wraps the set's own label, and the numbering runs on from the two
    // global sets to 2.
    EXPECT_EQ("LABEL(P::=LABEL(#scalarset2=RANGE(SCALAR, 0, SUBTRACT(ADD(N, CALL(f)), 1))))",
              run.topTypeText());
    // M is not written in the size; it is found through N's initialiser M + 1.
    EXPECT_EQ((std::set<std::string>{"M", "N", "f"}), namesOf(templ->restricted));
    EXPECT_TRUE(run.errors().empty());
}

TEST(ExpressionBuilderTypes, TypeNameLabelsTheDefinedTypeWithTheTypedefsName) {
    TimedAutomataSystem system;
    declareTypedef(system.getGlobals(), "T", intRange(0, 3));
    ScriptedBuilder<ExpressionBuilder> run(system);
    // The const prefix goes outside the label, so the labelled type is the same whatever the
    // prefix.
    run({TYPE(typeName(1, "T"))});
    EXPECT_EQ("CONSTANT(LABEL(T=RANGE(INT, 0, 3)))", run.topTypeText());
    EXPECT_TRUE(run.errors().empty());
}

TEST(ExpressionBuilderTypes, TypeNameOfAnythingButATypedefLeavesAVoidPlaceholder) {
    // x resolves but names a variable, nosuch does not resolve; both take the same path.
    for (const char* name : {"x", "nosuch"}) {
        TimedAutomataSystem system;
        declareVariable(system, system.getGlobals(), "x", intRange(0, 3));
        ScriptedBuilder<ExpressionBuilder> run(system);
        // The failed lookup still pushes one type, so the duplicate and pop operations of a
        // declaration stay balanced.
        run({STEP(0, 0, setCurrentSpan(5, 6)), TYPE(typeName(0, name))});
        EXPECT_EQ("VOID_TYPE", run.topTypeText()) << name;
        // Unlike the result of typeVoid, the placeholder does not take the current span.
        EXPECT_EQ(position_t(), run.topType().getPosition()) << name;
        EXPECT_EQ(std::vector<std::string>{"$Identifier_is_undeclared_or_not_a_type_name"}, run.errors())
            << name;
    }
}

TEST(ExpressionBuilderTypes, IsTypeNameFollowsTheScopeChain) {
    TimedAutomataSystem system;
    declareTypedef(system.getGlobals(), "T", intRange(0, 3));
    declareVariable(system, system.getGlobals(), "x", intRange(0, 3));
    declarations_t inner;
    // The frame must be set before U is declared, since the typedef goes into this scope; its
    // parent link is what makes T visible from inside.
    inner.frame = scope_t::createChild(system.getGlobals().frame);
    declareTypedef(inner, "U", intRange(0, 1));
    ExpressionBuilder builder(&system);

    builder.pushFrame(inner.frame);
    EXPECT_TRUE(builder.isTypeName("T"));
    EXPECT_TRUE(builder.isTypeName("U"));
    // Back to the global scope alone, where U is out of reach.
    builder.popFrame();

    EXPECT_FALSE(builder.isTypeName("U"));
    EXPECT_FALSE(builder.isTypeName("x"));
    EXPECT_FALSE(builder.isTypeName("nosuch"));
}

}  // namespace
}  // namespace Ardun::testing
