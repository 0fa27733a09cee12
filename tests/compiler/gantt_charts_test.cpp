/*
 * Compiles a model whose gantt section has a chart with parameters and a chart with a for entry,
 * and checks what they expand into. Names, numbers and entries are read from the compiled system's
 * chart list, while conditions and values are evaluated in the initial concrete state, where n is
 * 3.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/concrete_state.h"
#include "support/compiled_system.h"

using namespace compiler_testing;

namespace {

TEST(GanttChartTest, ParametersAndSelectsExpandWithTheFirstVaryingFastest) {
    CompiledSystem model(nta("int[0,9] n = 3;", templ("P", "", "", location("a") + init("a")),
                             "system P; gantt { G(i : int[0,1], j : int[0,2]) : n == i -> j; "
                             "H : n > 0 -> 1, for (k : int[0,3]) n == k -> k + 10; }"));
    const std::vector<System::GanttChart>& charts = model.system->getGanttCharts();
    std::vector<std::string> names;
    for (const System::GanttChart& chart : charts) {
        EXPECT_EQ(static_cast<int32_t>(names.size()), chart.number);
        names.push_back(chart.name);
    }
    EXPECT_EQ((std::vector<std::string>{"G(0,0)", "G(1,0)", "G(0,1)", "G(1,1)", "G(0,2)", "G(1,2)", "H"}),
              names);

    std::unique_ptr<ConcreteState> state(model.system->createInitialConcreteState());
    // Index 5 is G(1,2): i takes two values for each j, so the index is 1 + 2 * 2.
    const System::GanttChart& g12 = charts[5];
    ASSERT_EQ(1u, g12.entries.size());
    EXPECT_EQ(0, g12.entries[0].first->evaluate(*state));
    EXPECT_EQ(2, g12.entries[0].second->evaluate(*state));

    const System::GanttChart& h = charts[6];
    ASSERT_EQ(5u, h.entries.size());
    std::vector<int32_t> conditions;
    std::vector<int32_t> values;
    for (const auto& [condition, value] : h.entries) {
        conditions.push_back(condition->evaluate(*state));
        values.push_back(value->evaluate(*state));
    }
    // With n = 3 only n > 0 and the entry for k = 3 hold.
    EXPECT_EQ((std::vector<int32_t>{1, 0, 0, 0, 1}), conditions);
    EXPECT_EQ((std::vector<int32_t>{1, 10, 11, 12, 13}), values);
}

}  // namespace
