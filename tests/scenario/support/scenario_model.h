// Models for the scenario translator's tests: a document assembled from declarations, templates, a
// chart and a system line, loaded and type-checked as the server loads it and compiled once, with a
// Composer over it for the chart named; and the changed parsed system printed back as model text.
//
//     ScenarioModel model(nta("chan a;", templ("P", "", "", location("l0") + init("l0") + ...) +
//                             chart("C", "", line("p", "P") + message("p", "p", 0, "a")), "system P;"),
//                         "C");
//     model.translator().prepareSystem();
//     EXPECT_EQ("process P() {...}", model.templateText("P"));
#ifndef KALVEX_TESTS_SCENARIO_SUPPORT_SCENARIO_MODEL_H
#define KALVEX_TESTS_SCENARIO_SUPPORT_SCENARIO_MODEL_H

#include "compiler/compiler.h"
#include "language/model/system.h"
#include "scenario/translator.h"
#include "support/compiled_system.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace scenario_testing {

using compiler_testing::branchpoint;
using compiler_testing::init;
using compiler_testing::Labels;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using compiler_testing::transition;

// A universal chart without prechart; its body holds lines and messages.
std::string chart(const std::string& name, const std::string& parameters, const std::string& declarations,
                  const std::string& body);
// An instance line of id naming a process, or a template with arguments ("P(1,2)").
std::string line(const std::string& id, const std::string& name);
std::string message(const std::string& from, const std::string& to, int location, const std::string& channel);

// The parsed system as model text: the global declarations, each timed-automaton template, the
// instantiations and the system line.
std::string systemText(const Ardun::TimedAutomataSystem& system);
std::string templateText(const Ardun::template_t& templ);

class ScenarioModel {
  public:
    // Loads and compiles the document and makes a Composer for the chart; a model the front end
    // rejects fails the calling test with its diagnostics.
    ScenarioModel(const std::string& xml, const std::string& chartName);
    ~ScenarioModel();
    ScenarioModel(const ScenarioModel&) = delete;
    ScenarioModel& operator=(const ScenarioModel&) = delete;

    Ardun::Translator& translator() { return *composer; }
    // The text of the template that the named process instantiates.
    std::string processTemplateText(const std::string& processName) const;
    // The declaration of a global variable ("int[-32767,32767] src"), or "" when there is none.
    std::string globalDeclaration(const std::string& name) const;
    // Type-checks the changed system again and compiles it with a new compiler; the number of its
    // processes (a compile error propagates).
    size_t recompiledProcessCount();
    // The messages of the parsed system's errors.
    std::vector<std::string> errors() const;

    std::unique_ptr<Ardun::TimedAutomataSystem> document;
    base::Handle<Compiler> compiler;
    SystemHandle compiled;
    std::unique_ptr<Ardun::Composer> composer;
};

}  // namespace scenario_testing

#endif
