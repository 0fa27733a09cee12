// Location and edge labels, and the flags and synchronisation style they leave in the parsed system.
#include "support/checked_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

// Holds one variable of each kind the rows need: a is a plain channel, u an urgent one and b a
// broadcast one, while x, i and d give a clock, an integer and a double. The text is also placed
// unescaped into the XML of the scenario test, so it must not contain characters such as < or &.
const char* const declarations =
    "clock x, y; int i; chan a; urgent chan u; broadcast chan b; double d; int arr[2];";

// One template with a location l and the given edges from l to l.
std::string withEdges(const std::vector<Labels>& edges, const std::string& extraDeclarations = "") {
    // The location's name must not hide a declared one.
    std::string body = location("l") + init("l");
    // Edges are written in the order of the vector, and the rows about mixed styles depend on it,
    // since the first synchronisation sets the style that later ones are held against.
    for (const Labels& labels : edges)
        body += transition("l", "l", labels);
    return nta(std::string(declarations) + extraDeclarations, templ("P", "", "", body), "system P;");
}

// The template gets no edges, so the labels of l are the only ones to be judged.
std::string withLocation(const Labels& labels) {
    return nta(declarations, templ("P", "", "", location("l", labels) + init("l")), "system P;");
}

TEST(LabelChecks, EdgeLabelsAreJudged) {
    struct Case {
        std::vector<Labels> edges;
        std::vector<Finding> errors;
        std::vector<Finding> warnings;
    };
    // Errors and warnings are compared as whole ordered lists, so an empty list demands that there
    // are none. In the row with four edges, a! sets the style and the bare a clashes with it; b?
    // and the last a are then reported too, although b? agrees with a!. A lone constant 1 is
    // accepted as an assignment, but the 2 in "i = 1, 2" warns as an operand without effect.
    // Side-effect findings quote the whole label, while a type error quotes just the part that
    // failed, such as x % 2.
    const std::vector<Case> cases = {
        {{{}}, {}, {}},
        {{{{"guard", "x >= 2 && i > 0"}, {"synchronisation", "a!"}, {"assignment", "x = 0, i++"}}}, {}, {}},
        {{{{"guard", "x >= 2"}, {"synchronisation", "u!"}}},
         {},
         {{"$Clock_guards_are_not_allowed_on_urgent_edges", "u!"}}},
        {{{{"guard", "x > 2"}, {"synchronisation", "u?"}}},
         {},
         {{"$Clock_guards_are_not_allowed_on_urgent_edges", "u?"},
          {"$Strict_bounds_on_urgent_edges_may_not_make_sense", "x > 2"}}},
        // An integral guard is no clock guard, but its strict clock bound still warns.
        {{{{"guard", "i > 0"}, {"synchronisation", "u!"}}}, {}, {}},
        {{{{"guard", "i++ > 0"}}}, {{"$Guard_must_be_side-effect_free", "i++ > 0"}}, {}},
        {{{{"guard", "x"}}}, {{"$Expression_of_type (clock) $cannot_be_used_as_a_guard", "x"}}, {}},
        {{{{"guard", "x > 1 || y < 2"}}},
         {{"$Expression_of_type (constraint) $cannot_be_used_as_a_guard", "x > 1 || y < 2"}},
         {}},
        {{{{"guard", "y' == 1"}}},
         {{"$Expression_of_type (invariant with rate) $cannot_be_used_as_a_guard", "y' == 1"}},
         {}},
        {{{{"synchronisation", "i!"}}}, {{"$Channel_expected", "i"}}, {}},
        {{{{"synchronisation", "a!"}},
          {{"synchronisation", "a"}},
          {{"synchronisation", "b?"}},
          {{"synchronisation", "a"}}},
         {{"$CSP_and_IO_synchronisations_cannot_be_mixed", "a"},
          {"$CSP_and_IO_synchronisations_cannot_be_mixed", "b?"},
          {"$CSP_and_IO_synchronisations_cannot_be_mixed", "a"}},
         {}},
        {{{{"synchronisation", "a"}}, {{"synchronisation", "b"}}}, {}, {}},
        {{{{"assignment", "a"}}}, {{"$Invalid_assignment_expression", "a"}}, {}},
        {{{{"assignment", "i"}}}, {}, {{"$Expression_does_not_have_any_effect", "i"}}},
        {{{{"assignment", "1"}}}, {}, {}},
        {{{{"assignment", "i = 1, 2"}}}, {}, {{"$Expression_does_not_have_any_effect", "2"}}},
        {{{{"probability", "i + 2"}}}, {}, {}},
        {{{{"probability", "i++"}}}, {{"$Probability_must_be_side-effect_free", "i++"}}, {}},
        {{{{"probability", "i > 2"}}},
         {{"$Expression_of_type (bool) $cannot_be_used_as_a_probability", "i > 2"}},
         {}},
        {{{{"probability", "y' == 1"}}},
         {{"$Expression_of_type (invariant with rate) $cannot_be_used_as_a_probability", "y' == 1"}},
         {}},
        // Each label is checked on its own, also after one failed to type.
        {{{{"guard", "x % 2 > 1"}, {"synchronisation", "i!"}, {"assignment", "a"}}},
         {{"$Type_error", "x % 2"}, {"$Channel_expected", "i"}, {"$Invalid_assignment_expression", "a"}},
         {}},
    };
    for (const Case& c : cases) {
        const std::string document = withEdges(c.edges);
        CheckedDocument checked(document);
        EXPECT_EQ(c.errors, checked.errors()) << document;
        EXPECT_EQ(c.warnings, checked.warnings()) << document;
    }
}

TEST(LabelChecks, EdgeChecksRaiseTheSystemFlags) {
    struct Case {
        Labels labels;
        // This field is an input, handed to transition() when the document is built. The three
        // after it are the flags expected from the system.
        bool controllable;
        bool urgentClockGuard;
        bool guardedBroadcastReceive;
        bool strictLowerBoundOnControllable;
    };
    // Neighbouring rows change one thing at a time. The broadcast flag needs both a clock guard
    // and a receive, so b! or a guard over i leaves it unset. The last flag needs a strict lower
    // bound on a controllable edge: x > 2 raises it, the same guard on an uncontrollable edge does
    // not, and neither does x < 2, which is an upper bound.
    const std::vector<Case> cases = {
        {{{"guard", "x >= 2"}, {"synchronisation", "b?"}}, true, false, true, false},
        {{{"guard", "x >= 2"}, {"synchronisation", "b!"}}, true, false, false, false},
        {{{"guard", "i >= 2"}, {"synchronisation", "b?"}}, true, false, false, false},
        {{{"guard", "x >= 2"}, {"synchronisation", "u?"}}, true, true, false, false},
        {{{"guard", "x > 2"}}, true, false, false, true},
        {{{"guard", "x > 2"}}, false, false, false, false},
        {{{"guard", "x < 2"}}, true, false, false, false},
    };
    for (const Case& c : cases) {
        // This location is called a, like the declared channel, and so hides it inside P. Rows
        // added here should synchronise on b or u, or the location should be renamed first.
        const std::string document = nta(
            declarations,
            templ("P", "", "", location("a") + init("a") + transition("a", "a", c.labels, c.controllable)),
            "system P;");
        CheckedDocument checked(document);
        // Warnings are left uncompared on purpose of the rows: the clock guard on the urgent u? is
        // legal but does warn.
        EXPECT_EQ(std::vector<Finding>{}, checked.errors()) << document;
        EXPECT_EQ(c.urgentClockGuard, checked.system.hasClockGuardOnUrgentEdge) << document;
        EXPECT_EQ(c.guardedBroadcastReceive, checked.system.hasClockGuardOnBroadcastReceive) << document;
        EXPECT_EQ(c.strictLowerBoundOnControllable, checked.system.hasStrictLowerBoundOnControllableEdges())
            << document;
    }
}

TEST(LabelChecks, LocationLabelsAreJudged) {
    struct Case {
        Labels labels;
        std::vector<Finding> errors;
    };
    // A plain integer is accepted as an invariant, whereas x != 5 types as a constraint and is
    // still refused. For "x <= 5 && i++ > 0" the finding quotes the whole invariant, not just the
    // conjunct with the side effect. An exponential rate may be an integer, a double or a pair
    // such as 1:4, but not a clock.
    const std::vector<Case> cases = {
        {{{"invariant", "x <= 5"}}, {}},
        {{{"invariant", "i"}}, {}},
        {{{"invariant", "x != 5"}},
         {{"$Expression_of_type (constraint) $cannot_be_used_as_an_invariant", "x != 5"}}},
        {{{"invariant", "x <= 5 && i++ > 0"}},
         {{"$Invariant_must_be_side-effect_free", "x <= 5 && i++ > 0"}}},
        {{{"invariant", "x <= 5 && y' == 0"}}, {}},
        {{{"exponentialrate", "3"}}, {}},
        {{{"exponentialrate", "1:4"}}, {}},
        {{{"exponentialrate", "d"}}, {}},
        {{{"exponentialrate", "x"}}, {{"$Number_expected", "x"}}},
    };
    for (const Case& c : cases) {
        const std::string document = withLocation(c.labels);
        CheckedDocument checked(document);
        EXPECT_EQ(c.errors, checked.errors()) << document;
    }
}

// A spawn is left untyped without a diagnostic, and with it the label around it; where the label must
// be free of side effects, the spawn (also one inside a called function) is reported as one.
TEST(LabelChecks, StartingAProcessIsASideEffectWhereAValueIsNeeded) {
    struct Case {
        Labels location;
        Labels edge;
        std::vector<Finding> errors;
        std::vector<Finding> warnings;
    };
    // The spawning label is accepted as an assignment, directly or through start(), and refused
    // where a value is needed. The exponential rate differs from the others: it is reported as not
    // being a number, with no word on side effects. In the last row x % 2 fails by itself, so the
    // guard gets that type error alone.
    const std::vector<Case> cases = {
        {{}, {{"assignment", "spawn D()"}}, {}, {}},
        {{}, {{"assignment", "start()"}}, {}, {}},
        {{}, {{"guard", "spawn D() > 0"}}, {{"$Guard_must_be_side-effect_free", "spawn D() > 0"}}, {}},
        {{}, {{"guard", "start()"}}, {{"$Guard_must_be_side-effect_free", "start()"}}, {}},
        {{}, {{"probability", "spawn D()"}}, {{"$Probability_must_be_side-effect_free", "spawn D()"}}, {}},
        {{{"invariant", "spawn D() > 0"}},
         {},
         {{"$Invariant_must_be_side-effect_free", "spawn D() > 0"}},
         {}},
        {{{"exponentialrate", "spawn D()"}}, {}, {{"$Number_expected", "spawn D()"}}, {}},
        // A label that failed to type for another reason gets no second diagnostic.
        {{}, {{"guard", "spawn D() > x % 2"}}, {{"$Type_error", "x % 2"}}, {}},
    };
    // Gives the declared dynamic template D a body, which must appear among the templates so that
    // the spawns have something to start.
    const std::string dynamic = templ("D", "", "", location("d") + init("d"));
    for (const Case& c : cases) {
        // The function start() returns true after spawning, so a guard that calls it looks like an
        // ordinary bool. Only a check that follows the call into the function body can find the
        // side effect.
        const std::string document =
            nta("dynamic D(); clock x; bool start() { spawn D(); return true; }",
                dynamic +
                    templ("P", "", "", location("l", c.location) + init("l") + transition("l", "l", c.edge)),
                "system P;");
        CheckedDocument checked(document);
        EXPECT_EQ(c.errors, checked.errors()) << document;
        EXPECT_EQ(c.warnings, checked.warnings()) << document;
    }
}

// Cost variables come from the engine, not from declarations, so the model is made by hand here.
TEST(LabelChecks, AnInvariantIsSplitFromItsCostRate) {
    TypedModel model("clock x, y; int i;");
    // The cost variable is added before any invariant text is parsed, because c' in that text has
    // to refer to it.
    model.system.addVariable(model.system.getGlobals(), type_t::createPrimitive(COST), "c", {});
    template_t* templ = model.system.addTemplate("P", scope_t::create(), true, "", "");
    // Splitting starts from the constant 1 and takes the conjuncts in turn: x <= 5 is joined, c'
    // == i + 1 is taken out and leaves i + 1 as the cost rate, and y' == 0 is joined last. The
    // equation on y' is what raises the clock-rate flag, while x <= 5 is not strict.
    location_t* costed = templ->addLocation("a", model.expression("x <= 5 && c' == i + 1 && y' == 0"), {});
    model.checker().visitLocation(*costed);
    EXPECT_EQ(std::vector<Finding>{}, model.errors());
    EXPECT_EQ("1 && x <= 5 && y' == 0", costed->invariant.toString());
    EXPECT_EQ("i + 1", costed->costRate.toString());
    EXPECT_TRUE(model.system.hasClockRates());
    // This has to be checked before the second location is visited, since both share one system
    // and its flags and errors add up. The x < 3 below raises the flag, and the single error
    // expected there relies on the first location having left none.
    EXPECT_FALSE(model.system.hasStrictInvariants());

    // Two cost rates stand around one ordinary conjunct, so both are removed and only x < 3 is
    // joined to the constant 1.
    location_t* twice = templ->addLocation("b", model.expression("c' == 1 && x < 3 && c' == 2"), {});
    model.checker().visitLocation(*twice);
    // The new conjunction spans its last conjunct.
    EXPECT_EQ((std::vector<Finding>{{"$Only_one_cost_rate_is_allowed", "x < 3"}}), model.errors());
    EXPECT_EQ("1 && x < 3", twice->invariant.toString());
    // The later equation replaces the earlier one: after c' == 1 and c' == 2 the stored rate is 2,
    // even though the second rate was reported as an error.
    EXPECT_EQ("2", twice->costRate.toString());
    EXPECT_TRUE(model.system.hasStrictInvariants());
}

TEST(LabelChecks, ScenarioLabelsAreJudged) {
    // The words MESSAGE, CONDITION and UPDATE mark where the label texts of a case go. Each must
    // occur exactly once in capitals, since the search finds the first match and is
    // case-sensitive; the lower-case kind attributes are therefore left alone.
    const std::string chart = R"(<lsc><name>S</name><type>Universal</type><mode>permissive</mode>
        <yloccoord number="0"/><yloccoord number="1"/><yloccoord number="2"/>
        <instance id="p"><name>P</name></instance><instance id="q"><name>Q</name></instance>
        <prechart><lsclocation>0</lsclocation></prechart>
        <message><source ref="p"/><target ref="q"/><lsclocation>1</lsclocation><label kind="message">MESSAGE</label></message>
        <condition><anchor instanceid="p"/><lsclocation>2</lsclocation><temperature>hot</temperature><label kind="condition">CONDITION</label></condition>
        <update><anchor instanceid="q"/><lsclocation>2</lsclocation><label kind="update">UPDATE</label></update>
        </lsc>)";
    struct Case {
        // These three texts go straight into XML, so a > is written as &gt; in them. The findings
        // quote the parsed expression and show a plain > instead.
        const char* message;
        const char* condition;
        const char* update;
        std::vector<Finding> errors;
        std::vector<Finding> warnings;
    };
    // The second row fixes the order of the findings: message, then update, then condition,
    // although the chart lists the condition before the update.
    const std::vector<Case> cases = {
        {"a", "i &gt; 0", "i = 1", {}, {}},
        {"i",
         "x",
         "a",
         {{"$Channel_expected", "i"},
          {"$Invalid_assignment_expression", "a"},
          {"$Expression_of_type (clock) $cannot_be_used_as_a_condition", "x"}},
         {}},
        {"a",
         "i++ &gt; 0",
         "i",
         {{"$Condition_must_be_side-effect_free", "i++ > 0"}},
         {{"$Expression_does_not_have_any_effect", "i"}}},
    };
    for (const Case& c : cases) {
        std::string body = chart;
        // The number in each replace is the length of the marker word and must change with it: 7,
        // 9 and 6 letters. If a marker is missing, find returns npos and replace throws
        // std::out_of_range, so a renamed marker fails the test instead of leaving the chart
        // unfilled.
        body.replace(body.find("MESSAGE"), 7, c.message);
        body.replace(body.find("CONDITION"), 9, c.condition);
        body.replace(body.find("UPDATE"), 6, c.update);
        // The chart's instances are named P and Q after the two templates, and both are written
        // ahead of it. These templates carry no labels of their own, so the findings come from the
        // chart.
        const std::string document = "<project><declaration>" + std::string(declarations) + "</declaration>" +
                                     templ("P", "", "", location("l") + init("l")) +
                                     templ("Q", "", "", location("l") + init("l")) + body +
                                     "<system>system P, Q;</system></project>";
        CheckedDocument checked(document);
        EXPECT_EQ(c.errors, checked.errors()) << document;
        EXPECT_EQ(c.warnings, checked.warnings()) << document;
    }
}

}  // namespace
}  // namespace Ardun::testing
