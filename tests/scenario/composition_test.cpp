// The composition of the observer with the system, and the observer's construction as a whole: its
// names, its place among the processes, the channels it synchronises on and the property over it.
#include "support/observer_charts.h"

#include "language/readers/expression_builder.h"
#include "runtime/runtime_errors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace scenario_testing {
namespace {

// P sends a, then b, to Q.
std::string senderAndReceiver() {
    // P alternates strictly between a and b, while Q accepts either at any time, so the order of
    // the messages is set by P alone.
    return templ("P", "", "",
                 location("l0") + location("l1") + init("l0") +
                     transition("l0", "l1", {{"synchronisation", "a!"}}) +
                     transition("l1", "l0", {{"synchronisation", "b!"}})) +
           templ("Q", "", "",
                 location("m0") + init("m0") + transition("m0", "m0", {{"synchronisation", "a?"}}) +
                     transition("m0", "m0", {{"synchronisation", "b?"}}));
}

// The chart's lines, a prechart ending before location 1 when asked for, and a then b from P to Q.
std::string twoMessages(bool withPrechart) {
    // With the prechart, a at location 0 belongs to it and b at location 1 is the main chart;
    // without it, both messages are in the main chart.
    return chart("C", "", "",
                 line("p", "P") + line("q", "Q") + (withPrechart ? prechart(1) : "") +
                     message("p", "q", 0, "a") + message("p", "q", 1, "b"));
}

std::string twoMessageModel(const std::string& declarations, bool withPrechart) {
    return nta("chan a, b; " + declarations, senderAndReceiver() + twoMessages(withPrechart), "system P, Q;");
}

// The names come in the order of the template's location list, which the tests below rely on when
// they compare whole lists or the first element.
std::vector<std::string> locationNames(const Ardun::template_t& templ) {
    std::vector<std::string> names;
    for (const Ardun::location_t& location : templ.locations)
        names.push_back(location.uid.getName());
    return names;
}

// The observer's property, with the names of the locations its two operands select.
struct ObserverProperty {
    std::string text;
    std::string left;
    std::string right;
};

// Needs a composed model, because it takes the last process to be the observer. The text shows how
// the operands are written, and the selected names show where their indices really point.
ObserverProperty observerProperty(ScenarioModel& model) {
    Ardun::ExpressionBuilder builder(model.document.get());
    const Ardun::expression_t property = builder.buildLminLmaxExpression();
    EXPECT_EQ(Ardun::SCENARIO_OBSERVER, property.getKind());
    const Ardun::template_t& observer = *model.document->processes.back().templ;
    auto selected = [&](const Ardun::expression_t& dot) {
        // The index of a dot expression selects a symbol in the frame of the observer's template.
        // Looking it up catches an index that points to the wrong location even if the printed
        // name is right.
        return observer.frame[static_cast<uint32_t>(dot.getIndex())].getName();
    };
    return {property[0].toString() + " " + property[1].toString(), selected(property[0]),
            selected(property[1])};
}

TEST(CompositionTest, TheObserverIsTheLastProcessAtLevelZeroAndSynchronisesOnlyOnTheChannelCopies) {
    ScenarioModel model(twoMessageModel("", false), "C");
    model.composer->compose();
    const Ardun::TimedAutomataSystem& document = *model.document;

    EXPECT_EQ("obsTA", document.observerName);
    const Ardun::instance_t& observer = document.processes.back();
    EXPECT_EQ("obsTA", observer.uid.getName());
    EXPECT_EQ("obsTATemplate", observer.templ->uid.getName());
    // The composer's own observer and the process added to the system must use the same template.
    EXPECT_EQ(model.composer->observer->templ, observer.templ);
    EXPECT_EQ(0, document.procPriority.at("obsTA"));
    EXPECT_FALSE(document.hasPriorities());

    // A set, because several edges may use the same channel. Edges without a synchronisation, such
    // as the return from lmax, are skipped, as they have no operand to read.
    std::set<std::string> channels;
    for (const Ardun::edge_t& edge : observer.templ->edges) {
        if (!edge.sync.empty()) channels.insert(edge.sync[0].toString());
    }
    EXPECT_EQ((std::set<std::string>{"a_o", "b_o"}), channels);

    const ObserverProperty property = observerProperty(model);
    EXPECT_EQ("obsTA.lmin obsTA.lmax", property.text);
    EXPECT_EQ("lmin", property.left);
    EXPECT_EQ("lmax", property.right);
    // P, Q and the observer make three.
    EXPECT_EQ(3u, model.recompiledProcessCount());
}

// A taken name gets the suffix _o, repeatedly until it is free. With obsTA and obsTA_o both
// declared, the instance becomes obsTA_o_o. The template name is handled separately and changes
// only in the second case, where it is taken too.
TEST(CompositionTest, TakenObserverNamesAreMadeUniqueAndThePropertyFollowsThem) {
    const struct {
        const char* declarations;
        const char* instance;
        const char* templateName;
    } cases[] = {
        {"int obsTA;", "obsTA_o", "obsTATemplate"},
        {"int obsTA, obsTA_o, obsTATemplate;", "obsTA_o_o", "obsTATemplate_o"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declarations);
        ScenarioModel model(twoMessageModel(c.declarations, false), "C");
        model.composer->compose();
        EXPECT_EQ(c.instance, model.document->observerName);
        EXPECT_EQ(c.instance, model.document->processes.back().uid.getName());
        EXPECT_EQ(c.templateName, model.document->processes.back().templ->uid.getName());
        EXPECT_EQ(std::string(c.instance) + ".lmin " + c.instance + ".lmax", observerProperty(model).text);
        EXPECT_EQ(3u, model.recompiledProcessCount());
    }
}

TEST(CompositionTest, WithAndWithoutPrechartThePropertyLeadsFromLminToLmax) {
    for (bool withPrechart : {false, true}) {
        SCOPED_TRACE(withPrechart ? "with prechart" : "without prechart");
        ScenarioModel model(twoMessageModel("", withPrechart), "C");
        model.composer->compose();
        const Ardun::template_t& observer = *model.document->processes.back().templ;
        const std::vector<std::string> names = locationNames(observer);
        ASSERT_FALSE(names.empty());
        // A prechart adds lpmin in front and makes it the initial location, yet the property still
        // begins at lmin, the point where the prechart has been completed.
        EXPECT_EQ(withPrechart ? "lpmin" : "lmin", observer.init.getName());
        EXPECT_EQ(withPrechart ? "lpmin" : "lmin", names.front());
        const ObserverProperty property = observerProperty(model);
        EXPECT_EQ("lmin", property.left);
        EXPECT_EQ("lmax", property.right);
        EXPECT_EQ(3u, model.recompiledProcessCount());
    }
}

// A then b from P to Q in the mode, behind the prechart element given (none when empty).
std::string twoMessageModelWithPrechart(const std::string& mode, const std::string& prechartElement) {
    return nta("chan a, b;",
               senderAndReceiver() + lsc("C", mode, "",
                                         line("p", "P") + line("q", "Q") + prechartElement +
                                             message("p", "q", 0, "a") + message("p", "q", 1, "b")),
               "system P, Q;");
}

// The messages are at locations 0 and 1, so an end of 0 or -5 leaves nothing before it. The whole
// template text must then equal that of the chart without a prechart, in both modes.
TEST(CompositionTest, APrechartEndingBeforeEveryItemGivesTheObserverOfAChartWithoutPrechart) {
    for (const std::string mode : {"permissive", "invariant"}) {
        ScenarioModel without(twoMessageModelWithPrechart(mode, ""), "C");
        without.composer->compose();
        const std::string expected = without.processTemplateText("obsTA");
        for (const int end : {0, -5}) {
            SCOPED_TRACE(mode + " chart, prechart ending at " + std::to_string(end));
            ScenarioModel model(twoMessageModelWithPrechart(mode, prechart(end)), "C");
            model.composer->compose();
            EXPECT_EQ(expected, model.processTemplateText("obsTA"));
            EXPECT_EQ("lmin", observerProperty(model).left);
            EXPECT_TRUE(model.composer->hasMainChart());
            EXPECT_EQ(3u, model.recompiledProcessCount());
        }
    }
}

TEST(CompositionTest, AChartWhollyInItsPrechartEndsInLmaxWithoutAnyLmin) {
    // Both messages lie before 2. The other end is the largest 32-bit int, for which adding one
    // would overflow.
    for (const int end : {2, 2147483647}) {
        SCOPED_TRACE("prechart ending at " + std::to_string(end));
        ScenarioModel model(twoMessageModelWithPrechart("permissive", prechart(end)), "C");
        model.composer->compose();
        const std::vector<std::string> names = locationNames(*model.document->processes.back().templ);
        // The empty cut is lpmin, the cut after a is id1 and the full cut is lmax. No cut has a
        // completed prechart with main chart items still ahead, so none is named lmin. Err is last
        // in the list.
        EXPECT_EQ((std::vector<std::string>{"lpmin", "id1", "lmax", "Err"}), names);
        EXPECT_FALSE(model.composer->hasMainChart());
        EXPECT_EQ(3u, model.recompiledProcessCount());
    }
    // Ending the prechart at 1 leaves b after it, so the same chart then does have a main chart.
    ScenarioModel split(twoMessageModelWithPrechart("permissive", prechart(1)), "C");
    split.composer->compose();
    EXPECT_TRUE(split.composer->hasMainChart());
}

TEST(CompositionTest, AnObserverTheBuilderCouldNotCompleteEndsTheCompositionBeforeTheSystemIsChanged) {
    // The chart has lines but no messages, so it has no regions and the observer lacks the lmax
    // location its edge needs.
    ScenarioModel model(
        nta("chan a, b;", senderAndReceiver() + chart("C", "", "", line("p", "P") + line("q", "Q")),
            "system P, Q;"),
        "C");
    // P's text is saved first, so that it can be compared once the composition has failed.
    const std::string sender = model.processTemplateText("P");
    try {
        model.composer->compose();
        // Reached only if compose() returns normally. FAIL ends the test at once, and an exception
        // of another type would not be caught below and would fail the test as well.
        FAIL() << "composed";
    } catch (const RuntimeError& error) {
        // The exception carries the first error the builder recorded.
        EXPECT_STREQ("$No_such_location_or_branchpoint_(source)", error.what());
    }
    EXPECT_EQ(sender, model.processTemplateText("P"));
    EXPECT_EQ("", model.globalDeclaration("mayFire"));
    // Q is still the last process, so the observer was not added to the system.
    EXPECT_EQ("Q", model.document->processes.back().uid.getName());
}

}  // namespace
}  // namespace scenario_testing
