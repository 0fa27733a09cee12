// The diagnostic texts, byte for byte, and the abort flag.
#include <gtest/gtest.h>

#include <string>

#include "runtime/edge.h"
#include "runtime/process.h"
#include "runtime/system.h"
#include "statistical/simulator_diagnostics.h"
#include "support/simulation_fixture.h"

using compiler_testing::init;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using compiler_testing::transition;
using statistical_testing::setClock;
using statistical_testing::SimulationModel;

namespace {

// The stages' diagnostics, reachable from a test.
class Diagnostics : public SimuError {
  public:
    // The diagnostics take the names they print from this model. Only its address is kept, so the
    // model must outlive the object.
    explicit Diagnostics(System& model) { system = &model; }

    using SimuError::hybridGuardWithoutUrgentChannel;
    using SimuError::inputDeterminism;
    using SimuError::modelSanity;
    using SimuError::timeLocked;
};

// Two processes with different location names, so that a message naming the wrong process is
// noticed.
std::string twoProcessesWithClockAndVariable() {
    return nta(
        "clock x; int v = 3;",
        templ("P", "", "", location("l0") + init("l0")) + templ("Q", "", "", location("l1") + init("l1")),
        "system P, Q;");
}

TEST(SimulatorDiagnosticsTest, TimeLockedStateListsLocationsClocksAndVariables) {
    SimulationModel model(twoProcessesWithClockAndVariable());
    auto state = model.initialState();
    setClock(*state, "x", 1.5);
    Diagnostics diagnostics(model.system());
    bool error = false;
    // The diagnostic has to replace this text, not append to it.
    std::string feedback = "earlier text";
    diagnostics.setErrorFlag(&error);
    diagnostics.setFeedback(&feedback);

    // With -1 in place of a process number the message lists the locations of all processes.
    diagnostics.timeLocked(*state, -1);
    EXPECT_TRUE(error);
    EXPECT_EQ("State\n( P.l0 Q.l1 )\n[ x=1.5 ]\nv=3 \nis time-locked.\n", feedback);
}

TEST(SimulatorDiagnosticsTest, ProcessDiagnosticNamesItsLocationAndWritesClocksWith32Digits) {
    SimulationModel model(twoProcessesWithClockAndVariable());
    auto state = model.initialState();
    // 0.1 has no exact double, so its 32 significant digits show the stored value and not the
    // short form.
    setClock(*state, "x", 0.1);
    Diagnostics diagnostics(model.system());
    bool error = false;
    std::string feedback;
    diagnostics.setErrorFlag(&error);
    diagnostics.setFeedback(&feedback);

    // Process 1 is Q, so only Q.l1 is named. Unlike the time-lock text, this one has no line break
    // at its end.
    diagnostics.inputDeterminism(*state, 1);
    EXPECT_EQ("Location Q.l1\n[ x=0.10000000000000000555111512312578 ]\nv=3 \nviolates input determinism.",
              feedback);
    // Feedback still holds the previous message, which this one must replace entirely.
    diagnostics.hybridGuardWithoutUrgentChannel(*state, 0);
    EXPECT_EQ(
        "Location P.l0\n[ x=0.10000000000000000555111512312578 ]\nv=3 \n"
        "has a general hybrid guard enabled without urgent channel.",
        feedback);
}

TEST(SimulatorDiagnosticsTest, ModelSanityWithoutClocksOrVariablesListsTheTransition) {
    SimulationModel model(
        nta("", templ("P", "", "", location("l0") + location("l1") + init("l0") + transition("l0", "l1")),
            "system P;"));
    auto state = model.initialState();
    Diagnostics diagnostics(model.system());
    bool error = false;
    std::string feedback;
    diagnostics.setErrorFlag(&error);
    diagnostics.setFeedback(&feedback);

    // The list of edges ends with a null pointer, so it needs no length.
    const Edge* transitionEdges[] = {model.system().getProcess(0)->getEdges().front().get(), nullptr};
    diagnostics.modelSanity(*state, 0, transitionEdges);
    // Without clocks the brackets stay empty, and without variables their line is blank. The edge
    // has no guard, synchronisation or assignment and is written as 1, tau, 1.
    EXPECT_EQ("Location P.l0\n[ ]\n\nviolates model sanity with transition\nP.l0->P.l1 { 1, tau, 1 }\n",
              feedback);
}

TEST(SimulatorDiagnosticsTest, WithoutFeedbackTextOnlyTheFlagIsSet) {
    SimulationModel model(twoProcessesWithClockAndVariable());
    auto state = model.initialState();
    Diagnostics diagnostics(model.system());
    bool error = false;
    diagnostics.setErrorFlag(&error);
    // No feedback text was set, so the message has nowhere to go, but the error must still reach
    // the flag.
    diagnostics.timeLocked(*state, -1);
    EXPECT_TRUE(error);
}

}  // namespace
