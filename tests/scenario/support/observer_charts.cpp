/*
 * Assembles chart XML from string fragments and turns a loaded chart into the printed text of its
 * observer. The small builders return pieces that a caller joins into the body of lsc.
 * observerText then drives a model's translator through a fixed sequence, because the cut
 * automaton and the caller's passes write into the template that is open at that moment.
 */
#include "support/observer_charts.h"

namespace scenario_testing {

using compiler_testing::element;
using compiler_testing::labels;

std::string lsc(const std::string& name, const std::string& mode, const std::string& declarations,
                const std::string& body) {
    return "<lsc>" + element("name", name) + "<type>Universal</type>" + element("mode", mode) +
           element("declaration", declarations) + body + "</lsc>";
}

std::string prechart(int location) {
    return "<prechart><lsclocation>" + std::to_string(location) + "</lsclocation></prechart>";
}

std::string condition(const std::vector<std::string>& anchors, int location, const std::string& temperature,
                      const std::string& label) {
    std::string xml = "<condition>";
    // Each anchor ties the condition to one instance line, so two ids give one condition spanning
    // both.
    for (const std::string& anchor : anchors)
        xml += "<anchor instanceid=\"" + anchor + "\"/>";
    return xml + "<lsclocation>" + std::to_string(location) + "</lsclocation>" +
           element("temperature", temperature) + labels({{"condition", label}}) + "</condition>";
}

std::string update(const std::string& anchor, int location, const std::string& label) {
    return "<update><anchor instanceid=\"" + anchor + "\"/><lsclocation>" + std::to_string(location) +
           "</lsclocation>" + labels({{"update", label}}) + "</update>";
}

std::string observerText(ScenarioModel& model, const ObserverPasses& passes) {
    Ardun::Translator& translator = model.translator();
    translator.prepareSystem();
    const Ardun::template_t* observer =
        translator.beginTemplate(translator.chart(), translator.names.templateName);
    translator.buildCutAutomaton();
    // The default argument is an empty std::function, which tests false; calling it would throw
    // std::bad_function_call.
    if (passes) passes(translator);
    translator.procEnd();
    return templateText(*observer);
}

}  // namespace scenario_testing
