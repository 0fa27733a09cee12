/*
 * Checks what AbstractBuilder does on its own, without a real builder on top. RecordingBuilder
 * makes it instantiable and keeps the diagnostics; the table in rejections pairs calls with the
 * exact text expected from NotSupportedException, and one test runs through all its rows. The
 * other two tests cover calls that are accepted and formatted reports, which travel from
 * reportErrorf or reportWarningf in the base to the overrides of reportError and reportWarning.
 * The span is state held by the builder: setCurrentSpan applies to the reports that follow it, not
 * to earlier ones.
 */
#include "language/readers/abstract_builder.h"

#include "language/model/front_end_exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Ardun {
namespace {

// The smallest builder there is: the base with its abstract operations filled in, recording the
// diagnostics it is given together with the span they were given at.
class RecordingBuilder : public AbstractBuilder {
  public:
    // Both members are copies taken at the time of the report, so a later setCurrentSpan leaves
    // stored entries as they were.
    struct Diagnostic {
        std::string message;
        position_t span;
    };
    // Kept in order of arrival and apart from the warnings, so a test can index either list
    // without regard to how the two kinds of report are mixed.
    std::vector<Diagnostic> errors;
    std::vector<Diagnostic> warnings;

    // Position marks are dropped; the spans the tests look at come from setCurrentSpan or from the
    // builder's starting value.
    void recordPosition(int, int, int, const std::string&) override {}
    // currentSpan comes from the base and is read here, at the moment of the call. reportErrorf
    // ends up in this override with the finished text, so the tests see a message after formatting
    // and cutting.
    void reportError(const std::string& message) override { errors.push_back({message, currentSpan}); }
    void reportWarning(const std::string& message) override { warnings.push_back({message, currentSpan}); }
    using AbstractBuilder::exprProbaQuantitative;
    using AbstractBuilder::exprSimulate;
    // Overriding one overload hides the base's others of the same name in this class, hence the
    // using lines above. The empty bodies replace just the overloads with these parameters; the
    // table calls exprProbaQuantitative with four arguments and exprSimulate with three, which
    // reach the rejecting overloads of the base.
    void exprProbaQuantitative(int, int, bool) override {}
    void exprMitlDiamond(int, int) override {}
    void exprMitlBox(int, int) override {}
    void exprSimulate(int, int, int, bool, int) override {}
};

// One expected refusal. The message points to a string literal, which lives as long as the
// program, so the row needs no copy of the text.
struct Rejection {
    const char* message;
    // Takes the base by reference, so the overload is chosen among those of AbstractBuilder and
    // the call is then dispatched virtually. The lambdas in the table capture nothing: a row keeps
    // no state between runs and works on whatever builder it is handed.
    std::function<void(AbstractBuilder&)> call;
};

// Every operation the base implements by rejecting, with the text it rejects with: these texts reach
// the client, misspellings included.
const std::vector<Rejection>& rejections() {
    // Built once, on the first call, and shared from then on. The text is not always the method's
    // name: openBlock and closeBlock give the texts of procBegin and procEnd, and some operations,
    // such as exprSync, declIO and exprSpawn, throw a bare name without "is not supported".
    // Overloads have a row each with the same text, as with procMessage, procCondition,
    // procLscUpdate and exprMitlUntil. The arguments serve to select the overload and do not show
    // up in the text. An operation whose text or behaviour changes in the base needs its row
    // changed too.
    static const std::vector<Rejection> table = {
        {"typeDuplicate is not supported", [](AbstractBuilder& b) { b.typeDuplicate(); }},
        {"typePop is not supported", [](AbstractBuilder& b) { b.typePop(); }},
        {"typeBool is not supported", [](AbstractBuilder& b) { b.typeBool(0); }},
        {"typeInt is not supported", [](AbstractBuilder& b) { b.typeInt(0); }},
        {"typeDouble is not supported", [](AbstractBuilder& b) { b.typeDouble(0); }},
        {"typeBoundedInt is not supported", [](AbstractBuilder& b) { b.typeBoundedInt(0); }},
        {"typeChannel is not supported", [](AbstractBuilder& b) { b.typeChannel(0); }},
        {"typeClock is not supported", [](AbstractBuilder& b) { b.typeClock(); }},
        {"typeVoid is not supported", [](AbstractBuilder& b) { b.typeVoid(); }},
        {"typeArrayOfSize is not supported", [](AbstractBuilder& b) { b.typeArrayOfSize(1); }},
        {"typeArrayOfType is not supported", [](AbstractBuilder& b) { b.typeArrayOfType(1); }},
        {"typeScalar is not supported", [](AbstractBuilder& b) { b.typeScalar(0); }},
        {"typeName is not supported", [](AbstractBuilder& b) { b.typeName(0, "T"); }},
        {"typeStruct is not supported", [](AbstractBuilder& b) { b.typeStruct(0, 1); }},
        {"structField is not supported", [](AbstractBuilder& b) { b.structField("f"); }},
        {"declTypeDef is not supported", [](AbstractBuilder& b) { b.declTypeDef("T"); }},
        {"declVar is not supported", [](AbstractBuilder& b) { b.declVar("x", false); }},
        {"declInitialieserList is not supported", [](AbstractBuilder& b) { b.declInitialieserList(2); }},
        {"declFieldInit is not supported", [](AbstractBuilder& b) { b.declFieldInit("f"); }},
        {"declProgress is not supported", [](AbstractBuilder& b) { b.declProgress(true); }},
        {"ganttDeclStart is not supported", [](AbstractBuilder& b) { b.ganttDeclStart("g"); }},
        {"ganttDeclSelect is not supported", [](AbstractBuilder& b) { b.ganttDeclSelect("i"); }},
        {"ganttDeclEnd is not supported", [](AbstractBuilder& b) { b.ganttDeclEnd(); }},
        {"ganttStart is not supported", [](AbstractBuilder& b) { b.ganttStart(); }},
        {"ganttEntrySelect is not supported", [](AbstractBuilder& b) { b.ganttEntrySelect("j"); }},
        {"ganttEntryEnd is not supported", [](AbstractBuilder& b) { b.ganttEntryEnd(); }},
        {"declParameter is not supported", [](AbstractBuilder& b) { b.declParameter("a", true); }},
        {"declFuncBegin is not supported", [](AbstractBuilder& b) { b.declFuncBegin("f"); }},
        {"declFuncEnd is not supported", [](AbstractBuilder& b) { b.declFuncEnd(); }},
        {"procBegin is not supported", [](AbstractBuilder& b) { b.procBegin("P", true, "", ""); }},
        {"procEnd is not supported", [](AbstractBuilder& b) { b.procEnd(); }},
        {"procState is not supported", [](AbstractBuilder& b) { b.procState("l", false, false); }},
        {"procStateCommit is not supported", [](AbstractBuilder& b) { b.procStateCommit("l"); }},
        {"procStateUrgent is not supported", [](AbstractBuilder& b) { b.procStateUrgent("l"); }},
        {"procStateInit is not supported", [](AbstractBuilder& b) { b.procStateInit("l"); }},
        {"procEdgeBegin is not supported", [](AbstractBuilder& b) { b.procEdgeBegin("a", "b", true, ""); }},
        {"procEdgeEnd is not supported", [](AbstractBuilder& b) { b.procEdgeEnd("a", "b"); }},
        {"procSelect is not supported", [](AbstractBuilder& b) { b.procSelect("i"); }},
        {"procGuard is not supported", [](AbstractBuilder& b) { b.procGuard(); }},
        {"procSync is not supported", [](AbstractBuilder& b) { b.procSync(1); }},
        {"procUpdate is not supported", [](AbstractBuilder& b) { b.procUpdate(); }},
        {"procProb is not supported", [](AbstractBuilder& b) { b.procProb(); }},
        {"procBranchpoint is not supported", [](AbstractBuilder& b) { b.procBranchpoint("b"); }},
        {"procInstanceLine is not supported", [](AbstractBuilder& b) { b.procInstanceLine(); }},
        {"instanceName is not supported", [](AbstractBuilder& b) { b.instanceName("P", false); }},
        {"instanceNameBegin is not supported", [](AbstractBuilder& b) { b.instanceNameBegin("P"); }},
        {"instancNameEnd is not supported", [](AbstractBuilder& b) { b.instancNameEnd("P", 1); }},
        {"procMessage is not supported", [](AbstractBuilder& b) { b.procMessage("A", "B", 1, true); }},
        {"procMessage is not supported", [](AbstractBuilder& b) { b.procMessage(1); }},
        {"procCondition is not supported",
         [](AbstractBuilder& b) { b.procCondition({"A"}, 1, false, true); }},
        {"procCondition is not supported", [](AbstractBuilder& b) { b.procCondition(); }},
        {"procLscUpdate is not supported", [](AbstractBuilder& b) { b.procLscUpdate("A", 1, false); }},
        {"procLscUpdate is not supported", [](AbstractBuilder& b) { b.procLscUpdate(); }},
        {"hasPrechart is not supported", [](AbstractBuilder& b) { b.hasPrechart(true); }},
        {"procBegin is not supported", [](AbstractBuilder& b) { b.openBlock(); }},
        {"procEnd is not supported", [](AbstractBuilder& b) { b.closeBlock(); }},
        {"emptyStatement is not supported", [](AbstractBuilder& b) { b.emptyStatement(); }},
        {"forBegin is not supported", [](AbstractBuilder& b) { b.forBegin(); }},
        {"forEnd is not supported", [](AbstractBuilder& b) { b.forEnd(); }},
        {"iterationBegin is not supported", [](AbstractBuilder& b) { b.iterationBegin("i"); }},
        {"iterationEnd is not supported", [](AbstractBuilder& b) { b.iterationEnd("i"); }},
        {"whileBegin is not supported", [](AbstractBuilder& b) { b.whileBegin(); }},
        {"whileEnd is not supported", [](AbstractBuilder& b) { b.whileEnd(); }},
        {"doWhileBegin is not supported", [](AbstractBuilder& b) { b.doWhileBegin(); }},
        {"doWhileEnd is not supported", [](AbstractBuilder& b) { b.doWhileEnd(); }},
        {"ifBegin is not supported", [](AbstractBuilder& b) { b.ifBegin(); }},
        {"ifElse is not supported", [](AbstractBuilder& b) { b.ifElse(); }},
        {"ifEnd is not supported", [](AbstractBuilder& b) { b.ifEnd(true); }},
        {"breakStatement is not supported", [](AbstractBuilder& b) { b.breakStatement(); }},
        {"continueStatement is not supported", [](AbstractBuilder& b) { b.continueStatement(); }},
        {"switchStatement is not supported", [](AbstractBuilder& b) { b.switchStatement(); }},
        {"switchEnd is not supported", [](AbstractBuilder& b) { b.switchEnd(); }},
        {"caseBegin is not supported", [](AbstractBuilder& b) { b.caseBegin(); }},
        {"caseEnd is not supported", [](AbstractBuilder& b) { b.caseEnd(); }},
        {"defaultBegin is not supported", [](AbstractBuilder& b) { b.defaultBegin(); }},
        {"defaultEnd is not supported", [](AbstractBuilder& b) { b.defaultEnd(); }},
        {"exprStatement is not supported", [](AbstractBuilder& b) { b.exprStatement(); }},
        {"returnStatement is not supported", [](AbstractBuilder& b) { b.returnStatement(false); }},
        {"assertStatement is not supported", [](AbstractBuilder& b) { b.assertStatement(); }},
        {"exprFalse is not supported", [](AbstractBuilder& b) { b.exprFalse(); }},
        {"exprTrue is not supported", [](AbstractBuilder& b) { b.exprTrue(); }},
        {"exprDouble is not supported", [](AbstractBuilder& b) { b.exprDouble(0.5); }},
        {"exprId is not supported", [](AbstractBuilder& b) { b.exprId("x"); }},
        {"exprNar is not supported", [](AbstractBuilder& b) { b.exprNar(3); }},
        {"exprCallBegin is not supported", [](AbstractBuilder& b) { b.exprCallBegin(); }},
        {"exprCallEnd is not supported", [](AbstractBuilder& b) { b.exprCallEnd(0); }},
        {"exprArray is not supported", [](AbstractBuilder& b) { b.exprArray(); }},
        {"exprPostIncrement is not supported", [](AbstractBuilder& b) { b.exprPostIncrement(); }},
        {"exprPreIncrement is not supported", [](AbstractBuilder& b) { b.exprPreIncrement(); }},
        {"exprPostDecrement is not supported", [](AbstractBuilder& b) { b.exprPostDecrement(); }},
        {"exprPreDecrement is not supported", [](AbstractBuilder& b) { b.exprPreDecrement(); }},
        {"exprAssignment is not supported", [](AbstractBuilder& b) { b.exprAssignment(45); }},
        {"exprUnary is not supported", [](AbstractBuilder& b) { b.exprUnary(30); }},
        {"exprBinary is not supported", [](AbstractBuilder& b) { b.exprBinary(0); }},
        {"exprNary is not supported", [](AbstractBuilder& b) { b.exprNary(101, 0); }},
        {"exprScenario is not supported", [](AbstractBuilder& b) { b.exprScenario("s"); }},
        {"exprTernary is not supported", [](AbstractBuilder& b) { b.exprTernary(81, false); }},
        {"exprInlineIf is not supported", [](AbstractBuilder& b) { b.exprInlineIf(); }},
        {"exprComma is not supported", [](AbstractBuilder& b) { b.exprComma(); }},
        {"exprDot is not supported", [](AbstractBuilder& b) { b.exprDot("f"); }},
        {"exprDeadlock is not supported", [](AbstractBuilder& b) { b.exprDeadlock(); }},
        {"exprForAllBegin is not supported", [](AbstractBuilder& b) { b.exprForAllBegin("i"); }},
        {"exprForAllEnd is not supported", [](AbstractBuilder& b) { b.exprForAllEnd("i"); }},
        {"exprExistsBegin is not supported", [](AbstractBuilder& b) { b.exprExistsBegin("i"); }},
        {"exprExistsEnd is not supported", [](AbstractBuilder& b) { b.exprExistsEnd("i"); }},
        {"exprSumBegin is not supported", [](AbstractBuilder& b) { b.exprSumBegin("i"); }},
        {"exprSumEnd is not supported", [](AbstractBuilder& b) { b.exprSumEnd("i"); }},
        {"exprSync", [](AbstractBuilder& b) { b.exprSync(0); }},
        {"declIO", [](AbstractBuilder& b) { b.declIO("P", 0, 2); }},
        {"exprProbaQualitative is not supported",
         [](AbstractBuilder& b) { b.exprProbaQualitative(1, 75, 21, 0.5); }},
        {"exprProbaCompare is not supported", [](AbstractBuilder& b) { b.exprProbaCompare(1, 75, 1, 76); }},
        {"exprProbaExpected is not supported", [](AbstractBuilder& b) { b.exprProbaExpected(1, "max"); }},
        {"exprBuiltinFunction1 is not supported", [](AbstractBuilder& b) { b.exprBuiltinFunction1(34); }},
        {"exprBuiltinFunction2 is not supported", [](AbstractBuilder& b) { b.exprBuiltinFunction2(42); }},
        {"exprMitlUntil is not supported", [](AbstractBuilder& b) { b.exprMitlUntil(); }},
        {"exprMitlUntil is not supported", [](AbstractBuilder& b) { b.exprMitlUntil(0, 5); }},
        {"exprMitlRelease is not supported", [](AbstractBuilder& b) { b.exprMitlRelease(0, 5); }},
        {"exprMitlDisj is not supported", [](AbstractBuilder& b) { b.exprMitlDisj(); }},
        {"exprMitlConj is not supported", [](AbstractBuilder& b) { b.exprMitlConj(); }},
        {"exprMitlNext is not supported", [](AbstractBuilder& b) { b.exprMitlNext(); }},
        {"exprMitlAtom is not supported", [](AbstractBuilder& b) { b.exprMitlAtom(); }},
        {"instantiationBegin is not supported",
         [](AbstractBuilder& b) { b.instantiationBegin("p", 0, "P"); }},
        {"instantiationEnd is not supported", [](AbstractBuilder& b) { b.instantiationEnd("p", 0, "P", 1); }},
        {"process is not supported", [](AbstractBuilder& b) { b.process("p"); }},
        {"property", [](AbstractBuilder& b) { b.property(); }},
        {"scenario is not supported", [](AbstractBuilder& b) { b.scenario("s"); }},
        {"parse is not supported", [](AbstractBuilder& b) { b.parse("E<> true"); }},
        {"beforeUpdate", [](AbstractBuilder& b) { b.beforeUpdate(); }},
        {"afterUpdate", [](AbstractBuilder& b) { b.afterUpdate(); }},
        {"beginChanPriority", [](AbstractBuilder& b) { b.beginChanPriority(); }},
        {"addChanPriority", [](AbstractBuilder& b) { b.addChanPriority('<'); }},
        {"defaultChanPriority", [](AbstractBuilder& b) { b.defaultChanPriority(); }},
        {"incProcPriority", [](AbstractBuilder& b) { b.incProcPriority(); }},
        {"procPriority", [](AbstractBuilder& b) { b.procPriority("p"); }},
        {"declDynamicTemplate", [](AbstractBuilder& b) { b.declDynamicTemplate("D"); }},
        {"exprSpawn", [](AbstractBuilder& b) { b.exprSpawn(0); }},
        {"exprExit", [](AbstractBuilder& b) { b.exprExit(); }},
        {"exprNumOf", [](AbstractBuilder& b) { b.exprNumOf(); }},
        {"exprForAllDynamicBegin", [](AbstractBuilder& b) { b.exprForAllDynamicBegin("d", "D"); }},
        {"exprForAllDynamicEnd", [](AbstractBuilder& b) { b.exprForAllDynamicEnd(); }},
        {"exprExistsAllDynamicBegin", [](AbstractBuilder& b) { b.exprExistsAllDynamicBegin("d", "D"); }},
        {"exprExistsAllDynamicEnd", [](AbstractBuilder& b) { b.exprExistsAllDynamicEnd(); }},
        {"exprSumDynamicBegin", [](AbstractBuilder& b) { b.exprSumDynamicBegin("d", "D"); }},
        {"exprSumDynamicEnd", [](AbstractBuilder& b) { b.exprSumDynamicEnd(); }},
        {"exprForeachDynamicBegin", [](AbstractBuilder& b) { b.exprForeachDynamicBegin("d", "D"); }},
        {"exprForeachDynamicEnd", [](AbstractBuilder& b) { b.exprForeachDynamicEnd(); }},
        {"exprMITLDynamicForAllBegin", [](AbstractBuilder& b) { b.exprMITLDynamicForAllBegin("d", "D"); }},
        {"exprMITLDynamicForAllEnd", [](AbstractBuilder& b) { b.exprMITLDynamicForAllEnd(); }},
        {"exprMITLDynamicExistsBegin", [](AbstractBuilder& b) { b.exprMITLDynamicExistsBegin("d", "D"); }},
        {"exprMITLDynamicExistsEnd", [](AbstractBuilder& b) { b.exprMITLDynamicExistsEnd(); }},
        {"exprDynamicProcessExpr", [](AbstractBuilder& b) { b.exprDynamicProcessExpr(); }},
        {"exprProbaQuantitative is not supported",
         [](AbstractBuilder& b) { b.exprProbaQuantitative(1, 75, true, 0); }},
        {"exprSimulate is not supported", [](AbstractBuilder& b) { b.exprSimulate(10, 1, 2); }},
    };
    // The table is static, so the reference returned here, and references to its rows, stay valid
    // after the call.
    return table;
}

// A row passes only if its call throws NotSupportedException with exactly the row's text. The
// whole text counts, so a bare name and the same name followed by "is not supported" are different
// results.
TEST(AbstractBuilder, RejectsEveryOperationItDoesNotBuildWithTheOperationsText) {
    // The loop runs by index because the index goes into the failure output, where the text alone
    // can be ambiguous: "procMessage is not supported" stands in two rows.
    for (std::size_t i = 0; i < rejections().size(); ++i) {
        const Rejection& rejection = rejections()[i];
        // A new builder for each row keeps one call from affecting the next, whatever it may have
        // changed before it threw.
        RecordingBuilder builder;
        try {
            rejection.call(builder);
            // Reached only if the call returned. ADD_FAILURE is not fatal, so the loop goes on and
            // a single run can report several rows that failed to throw.
            ADD_FAILURE() << "row " << i << " (" << rejection.message << ") did not throw";
        } catch (const NotSupportedException& e) {
            // EXPECT_STREQ compares the characters; EXPECT_EQ on two char pointers would compare
            // addresses. An exception of another type is not caught here and leaves the loop, so
            // the rows after it would not run.
            EXPECT_STREQ(rejection.message, e.what()) << "row " << i;
        }
    }
}

// The calls here must return normally instead of rejecting. modelDone has no result to check: it
// is enough that it comes back, since an exception would fail the test.
TEST(AbstractBuilder, AcceptsTheSpanTheTypeNameQuestionAndTheEndOfTheModel) {
    RecordingBuilder builder;
    // The base answers false even for int and does not throw.
    EXPECT_FALSE(builder.isTypeName("int"));
    builder.modelDone();
    // Reported before a span has been set, so it carries the starting one, 0 to 2147483647, the
    // largest signed 32-bit value.
    builder.reportErrorf("first");
    // Only the second report falls under 12 to 40. The first keeps its wide span, which shows that
    // the span is taken at the report and not looked up afterwards.
    builder.setCurrentSpan(12, 40);
    builder.reportErrorf("second");
    // Fatal, because the next lines index errors[0] and errors[1]; with fewer entries they would
    // read past the end of the vector.
    ASSERT_EQ(2u, builder.errors.size());
    EXPECT_EQ(position_t(0, 2147483647), builder.errors[0].span);
    EXPECT_EQ(position_t(12, 40), builder.errors[1].span);
    // None of the calls above, modelDone included, may add a chart name, so the list must be empty
    // at the end.
    EXPECT_TRUE(builder.chartNames.empty());
}

// The limit counts the characters of the finished message, not those of the format string, and
// holds for errors and warnings alike. Cutting raises no error of its own: the report still
// arrives, only shorter, so a long identifier can push the rest of a message out.
TEST(AbstractBuilder, FormattedDiagnosticsAreCutAt255Characters) {
    RecordingBuilder builder;
    const std::string longName(300, 'n');
    // 300 characters go in and the first 255 are kept, so the last 45 are lost.
    builder.reportErrorf("%s", longName.c_str());
    // A message under the limit arrives whole, and the dollar sign is ordinary text to the
    // formatting.
    builder.reportWarningf("%s $has_no_member_named %s", "s", "x");
    // Sits on the edge of the limit: 254 letters and the one percent sign made from %% give 255
    // characters, and the d after them would be the 256th and is dropped. The temporary string
    // from substr lives until the end of the full expression, so the pointer from c_str stays
    // valid during the call.
    builder.reportWarningf("%s%%d", longName.substr(0, 254).c_str());
    ASSERT_EQ(1u, builder.errors.size());
    EXPECT_EQ(longName.substr(0, 255), builder.errors[0].message);
    // The long error went to the other list, so the two warnings have indexes 0 and 1 here. The
    // check is fatal because both are read below.
    ASSERT_EQ(2u, builder.warnings.size());
    EXPECT_EQ("s $has_no_member_named x", builder.warnings[0].message);
    // A single percent sign at the end shows that %% was expanded before the cut and that the
    // limit leaves room for 255 visible characters, not 254.
    EXPECT_EQ(longName.substr(0, 254) + "%", builder.warnings[1].message);
}

}  // namespace
}  // namespace Ardun
