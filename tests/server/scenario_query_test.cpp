// Scenario queries are checked on a private copy of the model: the loaded model never sees the
// observer, and the copy stays compiled only until the model checker compiles the loaded model again.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/process.h"
#include "server/job.h"
#include "server/model_checker.h"
#include "server/server_state.h"
#include "server/standard_stages.h"
#include "support/loaded_model.h"
#include "support/query_job.h"

namespace {

// What a translation would change in a parsed system: its processes, templates and edges, its
// globals and the observer's name.
std::vector<std::string> outline(const Ardun::TimedAutomataSystem& document) {
    std::vector<std::string> lines{"observer " + document.observerName};
    for (const Ardun::instance_t& process : document.processes)
        lines.push_back("process " + process.uid.getName() + " of " + process.templ->uid.getName());
    for (const Ardun::template_t& templ : document.templates) {
        lines.push_back("template " + templ.uid.getName() + " " + std::to_string(templ.locations.size()) +
                        " locations " + std::to_string(templ.edges.size()) + " edges");
    }
    for (const Ardun::variable_t& variable : document.global.variables)
        lines.push_back("global " + variable.toString());
    return lines;
}

std::vector<std::string> compiledProcesses(const ModelChecker& checker) {
    std::vector<std::string> names;
    for (const ProcessHandle& process : checker.getSystem()->getStaticProcesses())
        names.push_back(process->name);
    return names;
}

struct ScenarioQueryTest : testing::Test {
    static void SetUpTestSuite() {
        if (pipeline::standardStages().getFactory("reachability-filter") == nullptr)
            registerStandardStages(pipeline::standardStages());
    }

    ServerState state;
    std::ostringstream out;

    ScenarioQueryTest() {
        state.reset();
        loadCurrentModel(state, sharedModel("scenario_sender_receiver.xml"));
    }

    // Runs the query's one property as a job, as the query command does but for the restoration of
    // the loaded model; its status.
    int32_t run(const std::string& query) {
        ModelChecker& checker = state.obtainModelChecker();
        PropertyBuilderHandle builder = checker.createPropertyBuilder();
        builder->parse(query.c_str());
        EXPECT_FALSE(state.currentSystem->hasErrors()) << query;
        JobHandle job(new Job(builder->getProperties().at(0), out));
        checker.run(*job);
        checker.setJob(nullptr, Ardun::expression_t(), false);
        return job->getStatus();
    }
};

TEST_F(ScenarioQueryTest, TheObserverJoinsACopyThatStaysCompiledUntilTheLoadedModelIsRestored) {
    ModelChecker& checker = state.obtainModelChecker();
    const std::vector<std::string> loaded = outline(*state.currentSystem);
    const std::vector<std::string> processes{"A", "B"};
    const std::vector<std::string> composed{"A", "B", "obsTA"};

    EXPECT_EQ(statusSatisfied, run("sat: InOrder"));
    EXPECT_EQ(composed, compiledProcesses(checker));
    EXPECT_EQ(loaded, outline(*state.currentSystem));
    EXPECT_EQ(state.currentSystem.get(), checker.getDocument());

    checker.restoreLoadedModel();
    EXPECT_EQ(processes, compiledProcesses(checker));
    // Another query composes with the model as loaded: one observer, under the first name.
    EXPECT_EQ(statusNotSatisfied, run("sat: OutOfOrder"));
    EXPECT_EQ(composed, compiledProcesses(checker));
    checker.restoreLoadedModel();
    EXPECT_EQ(processes, compiledProcesses(checker));
    EXPECT_EQ(loaded, outline(*state.currentSystem));

    // Any other query leaves the compilation alone.
    EXPECT_EQ(statusSatisfied, run("E<> B.r1"));
    const SystemHandle plain = checker.getSystem();
    checker.restoreLoadedModel();
    EXPECT_EQ(plain.get(), checker.getSystem().get());
}

TEST_F(ScenarioQueryTest, AChartThatCannotBeComposedFailsTheQueryAndLeavesTheLoadedModelAsItWas) {
    const std::vector<std::string> loaded = outline(*state.currentSystem);
    const struct {
        const char* query;
        const char* message;
    } cases[] = {
        {"sat: Stranger", "$No_such_TA_process: C"},
        // The builder's first error while it built an observer without "lmax".
        {"sat: Silent", "$No_such_location_or_branchpoint_(source)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        try {
            run(c.query);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(c.message, error.what());
        }
        EXPECT_EQ(loaded, outline(*state.currentSystem));
        EXPECT_FALSE(state.currentSystem->hasErrors());
        // As after any failed query, the server builds a new model checker from the loaded model.
        state.dropModelChecker();
        EXPECT_EQ(statusSatisfied, run("sat: InOrder"));
    }
}

}  // namespace
