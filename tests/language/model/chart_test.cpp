/*
 * Checks how a chart's messages, conditions and updates are grouped into numbered regions, how an
 * instance line picks out its own regions, and how cuts of regions compare and change. A model
 * builds a chart with three lines, and tests draw items on it through helpers that look a line up
 * by name in the chart's frame. From those items getRegions joins the ones that meet, and the
 * tests compare the outcome as short texts or lists of numbers. Items have to be drawn before
 * getRegions is called, since the tests go on working with the vector it returned.
 */
#include "language/model/chart.h"

#include "language/model/system.h"
#include "language/model/template.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Ardun {
namespace {

// A chart S with the instance lines A, B and C.
struct ChartModel {
    ChartModel() {
        chart = system.addTemplate("S", scope_t::create(), false, "", "");
        for (const char* name : {"A", "B", "C"}) {
            instanceLine_t* line = chart->addInstanceLine();
            // The line record is attached to its symbol as data, which lets lineRecord get from a
            // name back to the line.
            line->uid = chart->frame.addSymbol(name, type_t::createPrimitive(INSTANCE_LINE), line);
        }
    }

    // The name must be one of the chart's lines: the result of resolve is not checked here.
    ident_t line(const std::string& name) const {
        ident_t symbol;
        chart->frame.resolve(name, symbol);
        return symbol;
    }
    message_t* message(const char* from, const char* to, int32_t location, bool inPrechart = false) {
        return chart->addMessage(line(from), line(to), location, inPrechart);
    }
    condition_t* condition(std::vector<std::string> anchors, int32_t location, bool inPrechart = false) {
        std::vector<ident_t> lines;
        for (const std::string& anchor : anchors)
            lines.push_back(line(anchor));
        return chart->addCondition(lines, location, inPrechart, false);
    }
    lscUpdate_t* update(const char* anchor, int32_t location, bool inPrechart = false) {
        return chart->addLscUpdate(line(anchor), location, inPrechart);
    }
    const instanceLine_t& lineRecord(const std::string& name) const {
        return *static_cast<instanceLine_t*>(line(name).getData());
    }

    // The chart pointer leads to a template made by this system, so a copied model would still
    // refer to the chart of its source.
    TimedAutomataSystem system;
    template_t* chart;
};

class ChartTest : public ::testing::Test, protected ChartModel {
  protected:
    // "number:m<nr> c<nr> u<nr>", "-" for a placeholder.
    static std::string regionText(const chartRegion_t& region) {
        // The parts are read through pointers without a null test, so a missing part has to be a
        // placeholder object numbered -1. Region 2 with update 0 alone gives "2:m- c- u0".
        auto part = [](const char* letter, int32_t nr) {
            return std::string(letter) + (nr == -1 ? "-" : std::to_string(nr));
        };
        return std::to_string(region.nr) + ":" + part("m", region.message->nr) + " " +
               part("c", region.condition->nr) + " " + part("u", region.update->nr);
    }
    static std::vector<std::string> regionTexts(const std::vector<chartRegion_t>& regions) {
        std::vector<std::string> texts;
        for (const chartRegion_t& region : regions)
            texts.push_back(regionText(region));
        return texts;
    }
    static std::vector<int32_t> numbers(const std::vector<chartRegion_t>& regions) {
        std::vector<int32_t> result;
        for (const chartRegion_t& region : regions)
            result.push_back(region.nr);
        return result;
    }
};

TEST_F(ChartTest, ItemsAreNumberedInTheirOwnSequencesAndPointAtTheirLines) {
    const message_t* first = message("A", "B", 10, true);
    // The first message is read again after this one is added, so adding must not move messages
    // already stored.
    const message_t* second = message("B", "C", 20);
    const condition_t* spanning = condition({"C", "A"}, 30);
    const lscUpdate_t* attached = update("B", 40);

    EXPECT_EQ(0, first->nr);
    EXPECT_EQ(1, second->nr);
    EXPECT_EQ(0, spanning->nr);
    EXPECT_EQ(0, attached->nr);
    EXPECT_EQ(&lineRecord("A"), first->src);
    EXPECT_EQ(&lineRecord("B"), first->dst);
    EXPECT_TRUE(first->isInPrechart);
    EXPECT_TRUE(first->label.empty());
    ASSERT_EQ(2u, spanning->anchors.size());
    // Anchors keep the order they were given in, not that of the lines: C and A give the line
    // numbers 2 and 0.
    EXPECT_EQ(2, spanning->anchors[0]->nr);
    EXPECT_EQ(0, spanning->anchors[1]->nr);
    EXPECT_EQ(&lineRecord("B"), attached->anchor);
    EXPECT_EQ(2, lineRecord("C").nr);
}

TEST_F(ChartTest, RegionsJoinTheConditionAndUpdateAtAMessageLocation) {
    // Rows expect one run of region numbers: regions of messages first, then conditions no message
    // took, then the updates left over.
    const struct {
        const char* name;
        std::function<void(ChartModel&)> draw;
        std::vector<std::string> regions;
    } cases[] = {
        {"message with condition on its target and update on its source",
         [](ChartModel& t) {
             t.message("A", "B", 10);
             t.condition({"B"}, 10);
             t.update("A", 10);
         },
         {"0:m0 c0 u0"}},
        {"a condition on the target line is preferred to one on the source",
         [](ChartModel& t) {
             // The condition on A is drawn first and gets number 0, so finding c1 with the message
             // shows that the target line decides, not the drawing order. Condition 0 is left to
             // form region 1.
             t.condition({"A"}, 10);
             t.condition({"B"}, 10);
             t.message("A", "B", 10);
         },
         {"0:m0 c1 u-", "1:m- c0 u-"}},
        {"a condition met by two messages belongs to both and has no region of its own",
         [](ChartModel& t) {
             // Both messages end on B at location 10, so condition 0 is used twice and, being
             // used, must not come up again alone.
             t.message("A", "B", 10);
             t.message("C", "B", 10);
             t.condition({"B"}, 10);
         },
         {"0:m0 c0 u-", "1:m1 c0 u-"}},
        {"items at other locations stay apart",
         [](ChartModel& t) {
             t.message("A", "B", 10);
             t.condition({"B"}, 11);
             t.update("A", 12);
         },
         {"0:m0 c- u-", "1:m- c0 u-", "2:m- c- u0"}},
        {"without messages: conditions take an update on their anchors, the rest stand alone",
         [](ChartModel& t) {
             // Condition 1 takes update 1 because B is among its anchors. Update 0 is also at
             // location 7, but on line A, so it stays alone.
             t.condition({"A"}, 5);
             t.condition({"C", "B"}, 7);
             t.update("A", 7);
             t.update("B", 7);
             t.update("A", 9);
         },
         {"0:m- c0 u-", "1:m- c1 u1", "2:m- c- u0", "3:m- c- u2"}},
        {"an empty chart", [](ChartModel&) {}, {}},
    };
    for (const auto& c : cases) {
        // A new model for each row lets item numbers start at 0 again; on a shared chart they
        // would run on from the row before.
        ChartModel fresh;
        c.draw(fresh);
        EXPECT_EQ(c.regions, regionTexts(fresh.chart->getRegions())) << c.name;
    }
}

TEST_F(ChartTest, LineRegionsAreSortedByLocationKeepingTheOrderOfEqualOnes) {
    message("A", "B", 20);
    message("A", "C", 10);
    update("A", 20);
    update("A", 20);
    const std::vector<chartRegion_t> regions = chart->getRegions();
    ASSERT_EQ((std::vector<std::string>{"0:m0 c- u0", "1:m1 c- u-", "2:m- c- u1"}), regionTexts(regions));

    // Regions 0, 1 and 2 lie at 20, 10 and 20 on line A. Sorting moves region 1 to the front and
    // must keep 0 before 2, which an unstable sort would not guarantee.
    EXPECT_EQ((std::vector<int32_t>{1, 0, 2}), numbers(lineRecord("A").getRegions(regions)));
    EXPECT_EQ((std::vector<int32_t>{0}), numbers(lineRecord("B").getRegions(regions)));
    EXPECT_EQ((std::vector<int32_t>{1}), numbers(lineRecord("C").getRegions(regions)));
    EXPECT_TRUE(lineRecord("A").getRegions({}).empty());
}

TEST_F(ChartTest, ALineTakesPartInTheMessageRegionOfAConditionSpanningIt) {
    message("A", "B", 10);
    // Line C is no end of the message; it gets the region as an anchor of the condition joined to
    // it.
    condition({"A", "B", "C"}, 10);
    const std::vector<chartRegion_t> regions = chart->getRegions();
    ASSERT_EQ((std::vector<std::string>{"0:m0 c0 u-"}), regionTexts(regions));
    EXPECT_EQ((std::vector<int32_t>{0}), numbers(lineRecord("C").getRegions(regions)));
}

TEST_F(ChartTest, RegionLocationAndPrechartFollowTheFirstRealPart) {
    const chartRegion_t placeholders(4);
    EXPECT_EQ(-1, placeholders.getLocation());
    EXPECT_FALSE(placeholders.isInPrechart());

    // Three different locations reveal which part getLocation asks. Parts are then set from least
    // to most preferred: the update gives 20, the condition replaces that with 30, and the message
    // with 10.
    message("A", "B", 10, false);
    condition({"A"}, 30, true);
    update("A", 20, true);
    chartRegion_t region(0);
    region.setUpdate(chart->updates, 0);
    EXPECT_EQ(20, region.getLocation());
    EXPECT_TRUE(region.isInPrechart());
    region.setCondition(chart->conditions, 0);
    EXPECT_EQ(30, region.getLocation());
    region.setMessage(chart->messages, 0);
    EXPECT_EQ(10, region.getLocation());
    EXPECT_FALSE(region.isInPrechart());

    // No message has number 7, and such a request leaves the earlier message in place.
    region.setMessage(chart->messages, 7);
    EXPECT_EQ(&chart->messages[0], region.message);
}

TEST_F(ChartTest, CutsCompareRegionNumbersAsMultisets) {
    auto cut = [](std::vector<int32_t> regionNumbers) {
        chartCut_t result;
        for (int32_t nr : regionNumbers)
            result.regions.emplace_back(nr);
        return result;
    };
    EXPECT_TRUE(cut({1, 2, 2}).equals(cut({2, 1, 2})));
    // Both cuts have two entries and 1 occurs in each, so testing only whether the second's
    // numbers occur in the first would not tell them apart.
    EXPECT_FALSE(cut({1, 2}).equals(cut({1, 1})));
    EXPECT_FALSE(cut({1, 2}).equals(cut({1, 2, 2})));
    EXPECT_TRUE(cut({}).equals(cut({})));

    chartCut_t repeated = cut({3, 1, 3});
    EXPECT_TRUE(repeated.contains(1));
    EXPECT_FALSE(repeated.contains(2));
    // One occurrence is removed, the first: 3, 1, 3 becomes 1, 3. Erasing an absent number changes
    // nothing.
    repeated.erase(3);
    EXPECT_EQ((std::vector<int32_t>{1, 3}), numbers(repeated.regions));
    repeated.erase(9);
    EXPECT_EQ(2u, repeated.regions.size());
}

TEST_F(ChartTest, ACutIsInThePrechartWhenAllItsRegionsAre) {
    update("A", 10, true);
    update("A", 20, false);
    chartRegion_t early(0);
    early.setUpdate(chart->updates, 0);
    chartRegion_t late(1);
    late.setUpdate(chart->updates, 1);

    chartCut_t cut;
    // With no region to speak against it, an empty cut counts as inside the prechart.
    EXPECT_TRUE(cut.isInPrechart());
    cut.regions = {early};
    EXPECT_TRUE(cut.isInPrechart());
    // Given a region, the question covers the cut together with that region: late fails beside
    // early, and early fails once late is in the cut.
    EXPECT_TRUE(cut.isInPrechart(early));
    EXPECT_FALSE(cut.isInPrechart(late));
    cut.regions.push_back(late);
    EXPECT_FALSE(cut.isInPrechart());
    EXPECT_FALSE(cut.isInPrechart(early));
}

TEST_F(ChartTest, OnlyAChartInInvariantModeIsAnInvariantChart) {
    EXPECT_FALSE(chart->isInvariantChart());
    // The mode text alone is not enough: "T" has it too, but differs in the third argument.
    EXPECT_TRUE(system.addTemplate("I", scope_t::create(), false, "", "invariant")->isInvariantChart());
    EXPECT_FALSE(system.addTemplate("T", scope_t::create(), true, "", "invariant")->isInvariantChart());
}

TEST_F(ChartTest, RegionTextListsTheLabelsOfItsRealParts) {
    const ident_t channel =
        system.addVariable(system.getGlobals(), type_t::createPrimitive(CHANNEL), "a", expression_t())->uid;
    const ident_t x =
        system.addVariable(system.getGlobals(), type_t::createPrimitive(INT), "x", expression_t())->uid;
    message("A", "B", 10)->label = expression_t::createSync(expression_t::createIdentifier(channel), 1);
    update("A", 10)->label = expression_t::createBinary(ASSIGN, expression_t::createIdentifier(x),
                                                        expression_t::createConstant(1));
    condition_t* hot = condition({"B"}, 20);
    hot->isHot = true;
    hot->label = expression_t::createBinary(GREATER, expression_t::createIdentifier(x),
                                            expression_t::createConstant(1));

    const std::vector<chartRegion_t> regions = chart->getRegions();
    ASSERT_EQ(2u, regions.size());
    EXPECT_EQ("s(m:a! u:x = 1)", regions[0].toString());
    EXPECT_EQ("s(c: HOT x > 1)", regions[1].toString());
    EXPECT_EQ("s()", chartRegion_t(0).toString());
}

}  // namespace
}  // namespace Ardun
