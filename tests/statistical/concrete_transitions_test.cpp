// The transition stage on small compiled models: which edges fire, with which probabilities, and
// what a step that cannot fire soundly reports. Random draws come from seeded sources; statistical
// bounds allow more than five standard errors.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/base/random_generator.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/system.h"
#include "runtime/variables.h"
#include "support/simulation_fixture.h"

using compiler_testing::branchpoint;
using compiler_testing::init;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using compiler_testing::transition;
using statistical_testing::locationName;
using statistical_testing::setClock;
using statistical_testing::SimulationModel;
using statistical_testing::TransitionChain;

namespace {

// How often each target location of process 0 is reached in `steps` single steps from the initial state.
std::map<std::string, int> targetCounts(SimulationModel& model, int steps) {
    // One chain serves the whole loop, so chain.steps adds up, while each step starts from a fresh
    // initial state.
    TransitionChain chain(model.system());
    std::map<std::string, int> counts;
    for (int step = 0; step < steps; ++step) {
        auto state = model.initialState();
        EXPECT_TRUE(chain.step(*state, 0));
        ++counts[locationName(*state, 0)];
    }
    // A step that fires nothing also returns true but is not counted here, so this helper suits
    // only models in which process 0 can always fire.
    EXPECT_EQ(steps, chain.steps);
    return counts;
}

int32_t variableValue(SimulationModel& model, ConcreteState& state, const std::string& name) {
    // The lookup result is used unchecked, so the name has to be declared in the model.
    return model.system().findVariable(name)->getValue(state);
}

TEST(ConcreteTransTest, EnabledEdgesFireWithEqualProbability) {
    base::RandomGenerator::setSeed(29);
    SimulationModel model(
        nta("",
            templ("P", "", "",
                  location("l0") + location("a") + location("b") + location("c") + init("l0") +
                      transition("l0", "a") + transition("l0", "b") + transition("l0", "c")),
            "system P;"));
    constexpr int steps = 30000;
    // Each target should get about 10000 of the steps. The tolerance of 0.015 is 5.5 standard
    // errors, and at() throws if a target was never reached.
    const auto counts = targetCounts(model, steps);
    // Standard error sqrt(2/9 / 30000) = 0.0027.
    for (const char* target : {"a", "b", "c"})
        EXPECT_NEAR(1.0 / 3, static_cast<double>(counts.at(target)) / steps, 0.015) << target;
}

std::string branches(const std::string& first, const std::string& second, bool withOtherEdge) {
    // The weights are passed as model text, which lets tests give zero, negative or very large
    // values. The edge to c is a rival that does not go through the branch point.
    return nta(
        "",
        templ("P", "", "",
              location("l0") + location("a") + location("b") + location("c") + branchpoint("bp") +
                  init("l0") + transition("l0", "bp") + transition("bp", "a", {{"probability", first}}) +
                  transition("bp", "b", {{"probability", second}}) +
                  (withOtherEdge ? transition("l0", "c") : "")),
        "system P;");
}

TEST(ConcreteTransTest, BranchesFireByTheirWeights) {
    base::RandomGenerator::setSeed(31);
    // The weights add up to 4, so a gets 1 / 4 and b gets 3 / 4.
    SimulationModel model(branches("1", "3", false));
    constexpr int steps = 20000;
    const auto counts = targetCounts(model, steps);
    // Standard error sqrt(3/16 / 20000) = 0.0031.
    EXPECT_NEAR(0.25, static_cast<double>(counts.at("a")) / steps, 0.016);
    EXPECT_NEAR(0.75, static_cast<double>(counts.at("b")) / steps, 0.016);
}

TEST(ConcreteTransTest, BranchPointOfZeroWeightsDropsOut) {
    base::RandomGenerator::setSeed(37);
    SimulationModel withOther(branches("0", "0", true));
    const auto counts = targetCounts(withOther, 200);
    // If the edge into the branch point still counted as a candidate, c would be reached in only
    // about half of the steps.
    EXPECT_EQ(200, counts.at("c"));

    SimulationModel alone(branches("0", "0", false));
    TransitionChain chain(alone.system());
    auto state = alone.initialState();
    // With no candidate left the step still succeeds: the state is passed on unmoved as a pure
    // delay, and no transition is counted.
    ASSERT_TRUE(chain.step(*state, 0));
    EXPECT_EQ("l0", locationName(*state, 0));
    EXPECT_EQ(0, chain.steps);
    EXPECT_EQ(1, chain.passed.count);
    // The flag is off although nothing fired, so the process draws a new delay the next time
    // instead of reusing the spent one.
    EXPECT_FALSE(chain.storedDelays[0]);
}

TEST(ConcreteTransTest, WeightsSummingBeyond32BitsAreDrawnWhole) {
    base::RandomGenerator::setSeed(47);
    // The sum is 4294967294, twice the largest signed 32-bit value. Held in a signed 32-bit
    // integer it would wrap to -2 and the draw between the branches would be spoilt.
    SimulationModel model(branches("2147483647", "2147483647", false));
    constexpr int steps = 20000;
    const auto counts = targetCounts(model, steps);
    // Standard error sqrt(1/4 / 20000) = 0.0035.
    EXPECT_NEAR(0.5, static_cast<double>(counts.at("a")) / steps, 0.018);
}

TEST(ConcreteTransTest, NegativeWeightCountsAsZero) {
    base::RandomGenerator::setSeed(41);
    // Added as they stand, the weights would give a total of -3. With -5 taken as 0 the total is
    // 2, and all of it belongs to b.
    SimulationModel model(branches("-5", "2", false));
    const auto counts = targetCounts(model, 500);
    EXPECT_EQ(500, counts.at("b"));
}

// The system line puts the receivers around the sender: the sender fires first, then the receivers
// in process order, as the updates' order shows.
TEST(ConcreteTransTest, BroadcastFiresSenderThenReceiversInProcessOrder) {
    // The system line gives R3 index 0, S index 1 and R2 index 2. Each update appends a digit to
    // "order", so the final number spells out the firing order.
    SimulationModel model(
        nta("broadcast chan b; int order;",
            templ("S", "", "",
                  location("s0") + location("s1") + init("s0") +
                      transition("s0", "s1", {{"synchronisation", "b!"}, {"assignment", "order = 1"}})) +
                templ("R", "const int id", "",
                      location("r0") + location("r1") + init("r0") +
                          transition("r0", "r1",
                                     {{"synchronisation", "b?"}, {"assignment", "order = order * 10 + id"}})),
            "R2 = R(2); R3 = R(3); system R3, S, R2;"));
    TransitionChain chain(model.system());
    auto state = model.initialState();
    ASSERT_TRUE(chain.step(*state, 1));
    // The sender sets 1, then R3 makes it 1 * 10 + 3 = 13, and R2 makes it 13 * 10 + 2 = 132.
    // Going by the receivers' ids instead of their positions would give 123.
    EXPECT_EQ(132, variableValue(model, *state, "order"));
    EXPECT_EQ("r1", locationName(*state, 0));
    EXPECT_EQ("s1", locationName(*state, 1));
    EXPECT_EQ("r1", locationName(*state, 2));
    // Three processes move, but they make up one transition.
    EXPECT_EQ(1, chain.steps);
    // Everyone who took part gives up its stored delay, receivers as well as the sender, because a
    // delay drawn for the old location says nothing about the new one.
    EXPECT_FALSE(chain.storedDelays[0]);
    EXPECT_FALSE(chain.storedDelays[1]);
    EXPECT_FALSE(chain.storedDelays[2]);
}

// Both edges of R are unguarded and listen to b, so it is not determined how R answers the send.
// The step is refused with an error; no edge is drawn at random.
TEST(ConcreteTransTest, TwoEnabledReceiversInOneProcessViolateInputDeterminism) {
    SimulationModel model(nta("broadcast chan b;",
                              templ("S", "", "",
                                    location("s0") + location("s1") + init("s0") +
                                        transition("s0", "s1", {{"synchronisation", "b!"}})) +
                                  templ("R", "", "",
                                        location("r0") + location("r1") + init("r0") +
                                            transition("r0", "r1", {{"synchronisation", "b?"}}) +
                                            transition("r0", "r0", {{"synchronisation", "b?"}})),
                              "system S, R;"));
    TransitionChain chain(model.system());
    auto state = model.initialState();
    EXPECT_FALSE(chain.step(*state, 0));
    EXPECT_TRUE(chain.error);
    EXPECT_EQ("Location R.r0\n[ ]\n\nviolates input determinism.", chain.feedback);
    // The conflict is found before anything fires, so the sender has not moved and the state is
    // still the one put in.
    EXPECT_EQ("s0", locationName(*state, 0));
    EXPECT_EQ(0, chain.steps);
    EXPECT_EQ(0, chain.passed.count);
}

TEST(ConcreteTransTest, NoProcessPassesNothing) {
    SimulationModel model(
        nta("", templ("P", "", "", location("l0") + init("l0") + transition("l0", "l0")), "system P;"));
    TransitionChain chain(model.system());
    auto state = model.initialState();
    // A process of -1 is how the delay stage says that nobody moves. The step succeeds but passes
    // nothing on, unlike a pure delay, which passes the state once.
    EXPECT_TRUE(chain.step(*state, -1));
    EXPECT_EQ(0, chain.passed.count);
    EXPECT_EQ(0, chain.steps);
}

std::string guardedEdge() {
    // The guard lets x up to 3 through while l1 allows only 1. So x = 7 fails the guard, and x = 2
    // passes it but breaks the target's invariant.
    return nta("clock x;",
               templ("P", "", "",
                     location("l0") + location("l1", {{"invariant", "x <= 1"}}) + init("l0") +
                         transition("l0", "l1", {{"guard", "x <= 3"}})),
               "system P;");
}

TEST(ConcreteTransTest, ClockGuardFalseAfterTheDelayIsAPureDelay) {
    SimulationModel model(guardedEdge());
    TransitionChain chain(model.system());
    auto state = model.initialState();
    setClock(*state, "x", 7);
    ASSERT_TRUE(chain.step(*state, 0));
    EXPECT_EQ("l0", locationName(*state, 0));
    EXPECT_EQ(0, chain.steps);
    // The state goes on to the next stage even though no edge fired, because time has passed and
    // the run can continue from here.
    EXPECT_EQ(1, chain.passed.count);
    EXPECT_FALSE(chain.storedDelays[0]);
    EXPECT_FALSE(chain.error);

    // Chosen without letting time pass, the same state is time-locked.
    EXPECT_FALSE(chain.step(*state, 0, true));
    // The same chain is used for both steps, so the check before the second step that error was
    // still false is what ties this error to that step.
    EXPECT_TRUE(chain.error);
    EXPECT_EQ("State\n( P.l0 )\n[ x=7 ]\n\nis time-locked.\n", chain.feedback);
}

TEST(ConcreteTransTest, TargetBeyondItsInvariantViolatesModelSanity) {
    SimulationModel model(guardedEdge());
    TransitionChain chain(model.system());
    auto state = model.initialState();
    setClock(*state, "x", 2);
    EXPECT_FALSE(chain.step(*state, 0));
    EXPECT_TRUE(chain.error);
    // The edge fires and is counted first, and the target's invariant is checked afterwards. That
    // is why a step is counted although put fails and nothing is passed on.
    EXPECT_EQ(1, chain.steps);
    EXPECT_EQ(0, chain.passed.count);
    // Position 0 means that the message begins with this text; what follows the transition's name
    // is left open.
    EXPECT_EQ(0u, chain.feedback.find(
                      "Location P.l1\n[ x=2 ]\n\nviolates model sanity with transition\nP.l0->P.l1"))
        << chain.feedback;
}

}  // namespace

namespace {

TEST(ConcreteTransTest, AllowedSynchronisationsRestrictTheCandidates) {
    base::RandomGenerator::setSeed(53);
    SimulationModel model(
        nta("broadcast chan b;",
            templ("P", "", "",
                  location("l0") + location("quiet") + location("loud") + init("l0") +
                      transition("l0", "quiet") + transition("l0", "loud", {{"synchronisation", "b!"}})),
            "system P;"));
    TransitionChain chain(model.system());
    // The successor keeps a pointer to this list, so it is declared outside the loop and outlives
    // all the puts.
    const std::vector<std::pair<int32_t, int32_t>> sendsOnly = {{0, 1}};
    // Without the restriction both edges would be candidates, and reaching "loud" 50 times in a
    // row would have a chance of 2^-50.
    for (int step = 0; step < 50; ++step) {
        auto state = model.initialState();
        ConcreteSuccessor successor;
        successor.state = state.get();
        successor.process = 0;
        successor.allowedSyncs = &sendsOnly;
        ASSERT_TRUE(chain.transitions.put(&successor));
        EXPECT_EQ("loud", locationName(*state, 0));
    }
}

// P spawns S with the channel go; S's send on its channel reference reaches the receiver of go and not
// the receiver of the other channel.
TEST(ConcreteTransTest, ASpawnedProcessSendsOnTheChannelItsReferenceWasGiven) {
    SimulationModel model(nta("chan go, other; dynamic S(chan &c);",
                              templ("S", "chan &c", "",
                                    location("s0") + location("s1") + init("s0") +
                                        transition("s0", "s1", {{"synchronisation", "c!"}})) +
                                  templ("P", "", "",
                                        location("p0") + location("p1") + init("p0") +
                                            transition("p0", "p1", {{"assignment", "spawn S(go)"}})) +
                                  templ("R", "chan &in", "",
                                        location("r0") + location("r1") + init("r0") +
                                            transition("r0", "r1", {{"synchronisation", "in?"}})),
                              "Go = R(go); Other = R(other); system P, Go, Other;"));
    TransitionChain chain(model.system());
    auto state = model.initialState();
    // The spawn happens in the update of P's edge, so S does not exist until this step has fired.
    ASSERT_TRUE(chain.step(*state, 0));
    // Spawned processes are numbered after those of the system line, so the first one has the
    // index that equals their count, here 3.
    const int32_t spawned = state->getProcessCount();
    ASSERT_EQ(1, state->getExtendedProcessCount());
    ASSERT_TRUE(chain.step(*state, spawned));
    EXPECT_EQ("s1", locationName(*state, spawned));
    // Go is process 1 and Other process 2. They differ only in the channel they were given, so
    // which of them moved shows what S's reference c stands for.
    EXPECT_EQ("r1", locationName(*state, 1));
    EXPECT_EQ("r0", locationName(*state, 2));
}

// S sends on the binary channel c; R1 and R2 can both receive it, each noting its number in `taken`.
// A send takes one receiver, drawn uniformly, or the one its committed state allows; with no receiver
// enabled it is not taken, and a step chosen without letting time pass is then time-locked.
TEST(ConcreteTransTest, ABinarySendTakesOneEnabledReceiver) {
    base::RandomGenerator::setSeed(67);
    struct Row {
        const char* name;
        bool ready;
        // An empty list means no restriction; the loop below then passes a null pointer.
        std::vector<std::pair<int32_t, int32_t>> allowed;
        // Maps a final value of "taken" to its expected share of the steps; 0 stands for a send
        // that was not taken.
        std::map<int32_t, double> takenShares;
    };
    const Row rows[] = {
        {"two receivers", true, {}, {{1, 0.5}, {2, 0.5}}},
        {"committed receiver", true, {{2, 1}}, {{2, 1.0}}},
        {"no receiver", false, {}, {{0, 1.0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SimulationModel model(
            nta(std::string("chan c; int taken; bool ready = ") + (row.ready ? "true;" : "false;"),
                templ("S", "", "",
                      location("s0") + location("s1") + init("s0") +
                          transition("s0", "s1", {{"synchronisation", "c!"}})) +
                    templ("R", "const int id", "",
                          location("r0") + location("r1") + init("r0") +
                              transition("r0", "r1",
                                         {{"guard", "ready"},
                                          {"synchronisation", "c?"},
                                          {"assignment", "taken = taken * 10 + id"}})),
                "R1 = R(1); R2 = R(2); system S, R1, R2;"));
        TransitionChain chain(model.system());
        constexpr int steps = 2000;
        std::map<int32_t, int> counts;
        for (int step = 0; step < steps; ++step) {
            auto state = model.initialState();
            ConcreteSuccessor successor{state.get(), 0, false, row.allowed.empty() ? nullptr : &row.allowed};
            // The put succeeds in the row without a receiver too: that step counts as a pure delay
            // and "taken" stays 0.
            ASSERT_TRUE(chain.transitions.put(&successor));
            ++counts[variableValue(model, *state, "taken")];
        }
        // If both receivers took one send, "taken" would become 12 or 21. Such a value adds a key
        // to the counts, so comparing the sizes catches it.
        ASSERT_EQ(row.takenShares.size(), counts.size());
        // Standard error sqrt(1/4 / 2000) = 0.011.
        for (const auto& [taken, share] : row.takenShares)
            EXPECT_NEAR(share, static_cast<double>(counts[taken]) / steps, 0.06) << taken;
        // Only the row without a receiver goes on, as the others can always complete the
        // handshake.
        if (row.ready) continue;
        auto state = model.initialState();
        EXPECT_FALSE(chain.step(*state, 0, true));
        EXPECT_EQ("State\n( S.s0 R1.r0 R2.r0 )\n[ ]\ntaken=0 ready=0 \nis time-locked.\n", chain.feedback);
    }
}

TEST(ConcreteTransTest, CoverageCountsVisitsAndEntries) {
    // The edge leads back to l0, so the same state can take the step twice.
    SimulationModel model(
        nta("", templ("P", "", "", location("l0") + init("l0") + transition("l0", "l0")), "system P;"));
    TransitionChain chain(model.system());
    bool coverage = true;
    chain.transitions.setProperty(pipeline::property::SMCCOVER, &coverage);
    // Visits and entries are kept in the system's edges and locations, so they are cleared before
    // the measured steps.
    model.system().resetStatistics();
    auto state = model.initialState();
    ASSERT_TRUE(chain.step(*state, 0));
    ASSERT_TRUE(chain.step(*state, 0));
    EXPECT_EQ(2, model.system().getProcess(0)->getEdges().front()->visits);
    // Starting in l0 does not count as an entry; the 2 comes from the two firings of the loop.
    EXPECT_EQ(2, state->getLocation(0)->entered);
}

}  // namespace
