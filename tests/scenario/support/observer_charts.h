// Charts with a prechart, conditions, updates and a mode for the observer's tests, and the observer
// built from a chart and printed back as model text.
//
//     ScenarioModel model(nta("chan a, b;", sender + receiver +
//                                 lsc("C", "invariant", "", line("p", "P") + line("q", "Q") + prechart(1) +
//                                     message("p", "q", 0, "a") + message("p", "q", 2, "b")),
//                             "system P, Q;"),
//                         "C");
//     const std::string text = observerText(model, [](Ardun::Translator& translator) {
//         translator.addIdleLoops();
//         translator.addErrorEdges();
//     });
#ifndef KALVEX_TESTS_SCENARIO_SUPPORT_OBSERVER_CHARTS_H
#define KALVEX_TESTS_SCENARIO_SUPPORT_OBSERVER_CHARTS_H

#include "support/scenario_model.h"

#include <functional>
#include <string>
#include <vector>

namespace scenario_testing {

// A universal chart in the mode ("permissive", "invariant"); its body holds, in this order, lines,
// an optional prechart, messages, conditions and updates.
std::string lsc(const std::string& name, const std::string& mode, const std::string& declarations,
                const std::string& body);
// Items at locations above this one are in the prechart.
std::string prechart(int location);
// temperature "hot" or "cold".
std::string condition(const std::vector<std::string>& anchors, int location, const std::string& temperature,
                      const std::string& label);
std::string update(const std::string& anchor, int location, const std::string& label);

// The steps of the observer construction after the cut automaton, run on the open observer template.
using ObserverPasses = std::function<void(Ardun::Translator&)>;

// Prepares the system, opens the observer template like the chart, builds the cut automaton, runs
// the passes and closes the template; the observer's text.
std::string observerText(ScenarioModel& model, const ObserverPasses& passes = {});

}  // namespace scenario_testing

#endif
