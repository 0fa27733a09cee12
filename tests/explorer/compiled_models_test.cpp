// The successor chain on small models of tests/models, loaded and compiled as the server does: the
// enumeration order with committed locations, the split of a guarded broadcast, and the first steps
// of Fischer's protocol.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "explorer/successor_filter_broadcast.h"
#include "language/model/system.h"
#include "language/typecheck/load_xml_model.h"
#include "runtime/channel_registry.h"
#include "support/successor_chain.h"

namespace {

// The tests run in their own source folder.
const std::filesystem::path modelFolder = "../models";

class CompiledModelsTest : public SuccessorChainFixture {
  protected:
    void load(const std::string& file) {
        std::ifstream in(modelFolder / file);
        std::stringstream text;
        text << in.rdbuf();
        ChannelRegistry::clear();
        Ardun::loadXmlModelBuffer(text.str().c_str(), document, true);
        ASSERT_TRUE(document.getErrors().empty()) << file;
        compiler = CompilerHandle(new Compiler(&document));
        system = compiler->compile();
        // As the model checker completes a compiled system.
        system->finaliseProcesses();
        warmPool();
        if (system->hasGuardedBroadcastReceivers)
            configuration->set("successor-filter", createSuccessorFilterBroadcast);
    }

    void TearDown() override {
        SuccessorChainFixture::TearDown();
        compiler = nullptr;
    }

    // The initial state as a search starts from it: delayed under the invariants.
    SymbolicState* delayedInitialState() {
        buildChain({"delay-filter"});
        SymbolicState* initial = system->createInitialSymbolicState(nullptr);
        const Edge* const noEdges[] = {nullptr};
        Successor successor{initial, noEdges, nullptr};
        dynamic_cast<pipeline::Sink<Successor>*>(stages.front().get())->put(&successor);
        EXPECT_EQ(sink.records.size(), 1u);
        SymbolicState* delayed = sink.records.front().state;
        sink.records.clear();
        return delayed;
    }

    // The target of the recorded successor with that transition, taken from the sink.
    SymbolicState* takeTarget(const std::string& transition) {
        const std::vector<std::string> transitions = recordedTransitions();
        for (size_t i = 0; i < transitions.size(); ++i)
            if (transitions[i] == transition) {
                SymbolicState* target = sink.records[i].state;
                sink.records.erase(sink.records.begin() + static_cast<std::ptrdiff_t>(i));
                return target;
            }
        ADD_FAILURE() << "no successor " << transition;
        return nullptr;
    }

    Ardun::TimedAutomataSystem document;
    CompilerHandle compiler;
};

TEST_F(CompiledModelsTest, EnumerationOrderAndCommittedLocations) {
    load("committed_handshake_and_broadcast.xml");
    buildChain({"transition-filter", "copy-filter", "successor-filter", "delay-filter"});
    expand(system->createInitialSymbolicState(nullptr));
    EXPECT_EQ(
        recordedTransitions(),
        std::vector<std::string>({"P.e0", "Q.e0", "R.e3", "P.e1+Q.e1", "P.e2+Q.e2+R.e0", "P.e2+Q.e3+R.e0",
                                  "P.e2+Q.e2+R.e1", "P.e2+Q.e3+R.e1", "P.e2+Q.e2+R.e2", "P.e2+Q.e3+R.e2"}));

    // v = 1 enables Q's step into its committed location, from where only Q moves.
    SymbolicState* afterSet = takeTarget("R.e3");
    sink.clear();
    expand(afterSet);
    SymbolicState* committed = takeTarget("Q.e4");
    sink.clear();
    EXPECT_EQ(committed->storeFlag, 0) << "a committed target outside a loop entry is not kept";
    expand(committed);
    EXPECT_EQ(recordedTransitions(), std::vector<std::string>({"Q.e5"}));
}

TEST_F(CompiledModelsTest, GuardedBroadcastReceiverSplitsTheZone) {
    load("broadcast_with_guarded_receiver.xml");
    ASSERT_TRUE(system->hasGuardedBroadcastReceivers);
    SymbolicState* initial = delayedInitialState();
    EXPECT_EQ(initial->getZone().relation(xBetween(0, 10)), dbm::Equal);
    buildChain({"transition-filter", "copy-filter", "successor-filter"});
    expand(initial);
    EXPECT_EQ(recordedTransitions(),
              std::vector<std::string>({"Clock.e0+Always.e0", "Clock.e0+Late.e0+Always.e0"}));
    ASSERT_EQ(sink.records.size(), 2u);
    EXPECT_EQ(sink.records[0].state->getZone().relation(xBetween(0, 5, true)), dbm::Equal);
    EXPECT_TRUE(sink.records[0].predicate);
    EXPECT_EQ(sink.records[1].state->getZone().relation(xBetween(5, 10)), dbm::Equal);
    EXPECT_FALSE(sink.records[1].predicate);
}

TEST_F(CompiledModelsTest, FischerRequestsResetTheClockAndWaitUnderTheInvariant) {
    load("fischer_mutual_exclusion.xml");
    SymbolicState* initial = delayedInitialState();
    buildChain({"transition-filter", "copy-filter", "successor-filter", "delay-filter"});
    expand(initial);
    EXPECT_EQ(recordedTransitions(), std::vector<std::string>({"P(1).e0", "P(2).e0", "P(3).e0", "P(4).e0"}));
    // The requesting process's clock was reset, then ran up to the invariant x <= K = 2 of req.
    for (size_t i = 0; i < sink.records.size(); ++i) {
        EXPECT_EQ(sink.records[i].state->storeFlag, 1);
        std::ostringstream text;
        sink.records[i].state->printZone(text);
        const std::string bound = "P(" + std::to_string(i + 1) + ").x<=2";
        EXPECT_NE(text.str().find(bound), std::string::npos) << text.str();
    }
}

}  // namespace
