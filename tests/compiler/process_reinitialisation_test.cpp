// An ended spawned process started again with other arguments: the compiler re-initialises it in place
// so that it holds what a process compiled afresh for those arguments holds, unless its compiled form
// holds the values of its first arguments, when the System makes a new process.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/concrete_state.h"
#include "runtime/process.h"
#include "runtime/runtime_errors.h"
#include "runtime/variables.h"
#include "support/compiled_system.h"

using namespace compiler_testing;

namespace {

// Everything of a spawned process a run reads: its name and parameter bindings, and the name and value
// of every cell it owns.
struct ProcessPicture {
    std::string name;
    std::vector<std::pair<std::string, std::string>> bindings;
    std::vector<std::pair<std::string, double>> cells;

    // Compares cell values as exact doubles and in order, so two pictures are equal only if the
    // cells also come in the same sequence.
    bool operator==(const ProcessPicture&) const = default;
};

// Cells are taken in the order parameters, integers, floating-point variables, clocks; expected
// pictures written by hand must follow it. The result holds copies, so it stays valid after the
// process is started again or its model is gone.
ProcessPicture picture(const Process& process, ConcreteState& state) {
    ProcessPicture taken{process.name, process.localDeclarations, {}};
    for (const std::vector<Variable*>* cells :
         {&process.parameters, &process.intVariables, &process.fpVariables, &process.clocks})
        for (Variable* cell : *cells)
            taken.cells.emplace_back(cell->getName(), cell->getDoubleValue(state));
    return taken;
}

// Lets a failed comparison print both pictures in readable form.
std::ostream& operator<<(std::ostream& out, const ProcessPicture& shown) {
    out << shown.name;
    for (const auto& [name, text] : shown.bindings)
        out << ' ' << name << '=' << text;
    for (const auto& [name, value] : shown.cells)
        out << " [" << name << ' ' << value << ']';
    return out;
}

// A model that spawns dynamic template D, with its processes in one concrete state.
struct SpawningModel {
    explicit SpawningModel(const std::string& xml)
        : model(xml), state(model.system->createInitialConcreteState()) {}

    // Starts template number 0, which is D, the one dynamic template in these models. The process
    // is found through the last active index of D's spawn record, so the same call works for a new
    // process and for a reused one.
    Process& spawn(const std::vector<int32_t>& arguments) {
        model.system->spawn(0, arguments, *model.compiler, *state);
        const SpawnRecord& record = state->getSpawnRecords()->at(0);
        return *model.system->getProcess(record.activeIndices.back());
    }

    // Declared before state because the constructor creates the state from this model's System;
    // members are initialised in declaration order and destroyed in reverse.
    CompiledSystem model;
    std::unique_ptr<ConcreteState> state;
};

// The parameter list appears twice, in the dynamic declaration and in the template, and is passed
// once here so that the two cannot differ.
std::string spawningModel(const std::string& globals, const std::string& parameters,
                          const std::string& declarations, const std::string& body) {
    return nta("dynamic D(" + parameters + "); " + globals,
               templ("D", parameters, declarations, body) + templ("P", "", "", location("a") + init("a")),
               "system P;");
}

TEST(ProcessReinitialisation, AReusedProcessHoldsWhatAProcessCompiledForItsNewArgumentsHolds) {
    // The declarations mix cells that depend on the arguments with cells that do not. For id = 2:
    // K = 6, n = 2, m = 2 * 2 + 5 = 9, k = 7, r = 4 and d = 1.0, whereas id = 1 gives K = 3, m = 7
    // and d = 0.5. The clock y and z = 4 are the same for both.
    const std::string xml = spawningModel(
        "const int C = 5; int sq(int v) { return v * v; }", "const int id, int w",
        "const int K = id * 3; int n = id; int m = id * 2 + C; int k = K + 1; int[0,100] r = sq(id); "
        "bool b = id > 1; double d = id / 2.0; clock y; int z = 4; int t[3] = {id, C, K}; "
        "struct { int p; bool q; } s = {id + 1, id == 2}; bool flags[2] = {id == 1, id == 2};",
        location("a") + init("a"));
    ProcessPicture fresh;
    {
        // A model of its own, whose first spawn already uses the final arguments, supplies the
        // reference picture.
        SpawningModel direct(xml);
        fresh = picture(direct.spawn({2, 7}), *direct.state);
    }
    SpawningModel reusing(xml);
    Process& first = reusing.spawn({1, 0});
    // Without this flag a new process would be made and the identity check below would mean
    // nothing.
    ASSERT_TRUE(first.reusableWithOtherArguments);
    const ProcessPicture before = picture(first, *reusing.state);
    // The process must have ended first; a live one cannot be taken over by the next spawn.
    reusing.state->removeProcess(first.getIndex());
    Process& again = reusing.spawn({2, 7});
    // The same address and an unchanged process count show that the ended process was reused and
    // no second one was added.
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(1u, reusing.model.system->getExtendedProcesses().size());
    EXPECT_EQ(fresh, picture(again, *reusing.state));
    EXPECT_NE(before, fresh) << "the arguments change what the process holds";
    EXPECT_EQ("D(2,7)", again.name);
}

// Each row spawns D once and reads the flag set for it. In the reusable rows the argument feeds
// values that can be worked out again, such as initialisers, guards, indices and integer clock
// bounds. In the others it fixes the shape of the compiled process: int t[id + 1] has two cells
// for id = 1 but needs three for id = 2, and a select over int[0, id] yields a different number of
// edges.
TEST(ProcessReinitialisation, AProcessWhoseCompiledFormHoldsItsArgumentsKeepsThem) {
    struct Case {
        const char* what;
        std::string parameters;
        std::string declarations;
        Labels edge;
        bool reusable;
    };
    const std::vector<Case> cases = {
        {"initialisers only", "const int id", "const int K = id; int n = id; int m = K * 2;", {}, true},
        {"guard and update",
         "const int id",
         "int n;",
         {{"guard", "n != id"}, {"assignment", "n = id * 2"}},
         true},
        {"array index", "const int id", "int t[3];", {{"assignment", "t[id % 3] = 1"}}, true},
        {"integer clock bound", "const int id", "clock y;", {{"guard", "y >= id"}}, true},
        {"clock bound by a constant",
         "const int id",
         "const int K = 5; clock y;",
         {{"guard", "y >= K"}},
         true},
        {"clock bound by a constant of the arguments",
         "const int id",
         "const int K = id + 2; clock y;",
         {{"guard", "y >= K"}},
         true},
        {"channel of an array", "const int id", "", {{"synchronisation", "c[id % 2]!"}}, true},
        {"array size", "const int id", "int t[id + 1];", {}, false},
        {"size through a constant", "const int id", "const int N = id; int t[N];", {}, false},
        {"range", "const int id", "int[0, id] n;", {}, false},
        {"select", "const int id", "int n;", {{"select", "i : int[0, id]"}, {"assignment", "n = i"}}, false},
        {"quantifier",
         "const int id",
         "int t[3];",
         {{"guard", "forall (i : int[0, id]) t[i % 3] == 0"}},
         false},
        {"floating-point clock bound", "const int id", "clock y;", {{"guard", "y >= id / 2.0"}}, false},
        {"reference", "int &r", "", {{"assignment", "r = 1"}}, false},
    };
    for (const Case& tried : cases) {
        SpawningModel spawning(spawningModel("chan c[2]; int g;", tried.parameters, tried.declarations,
                                             location("a") + init("a") + transition("a", "a", tried.edge)));
        // A reference parameter takes the index of the variable it refers to, here the global g;
        // the other rows simply pass 1.
        const int32_t argument =
            tried.parameters == "int &r" ? spawning.model.system->findVariable("g")->getIndex() : 1;
        EXPECT_EQ(tried.reusable, spawning.spawn({argument}).reusableWithOtherArguments) << tried.what;
    }
}

// An argument that a fresh process would refuse is refused by the reused one too, with the same error;
// the reused one stays ended with what it had and is started again for the next argument.
TEST(ProcessReinitialisation, ARefusedArgumentLeavesTheEndedProcessAsItWas) {
    // One way to have an argument refused: the model text, the argument, the expected message and
    // the cells after a later good start.
    struct Case {
        std::string declarations;
        Labels edge;
        int32_t refused;
        const char* error;
        // Those of the process started again for 2.
        std::vector<std::pair<std::string, double>> cells;
    };
    // Parameters come first in a picture, so the leading 2 is id, followed by n = 2 and the clock
    // y at 0.
    const std::vector<std::pair<std::string, double>> cells = {{"", 2}, {"D(2).n", 2}, {"D(2).y", 0}};
    // In the first row 9 lies outside int[0,5]. In the other two n = 2000000000 % 10 = 0 is fine,
    // so the clock bound is what gets refused; id + 2 = 2000000002 still fits in 32 bits. The last
    // row has one more cell, K = 2 + 2 = 4, between n and y.
    const std::vector<Case> cases = {
        {"int[0,5] n = id; clock y;", {}, 9, "$Initial_value_out_of_range", cells},
        {"int n = id % 10; clock y;",
         {{"guard", "y >= id"}},
         2000000000,
         "$Out_of_range_clock_constraint",
         cells},
        {"int n = id % 10; const int K = id + 2; clock y;",
         {{"guard", "y >= K"}},
         2000000000,
         "$Out_of_range_clock_constraint",
         {{"", 2}, {"D(2).n", 2}, {"", 4}, {"D(2).y", 0}}},
    };
    for (const Case& tried : cases) {
        const std::string xml = spawningModel("", "const int id", tried.declarations,
                                              location("a") + init("a") + transition("a", "a", tried.edge));
        try {
            // Establishes the reference behaviour: a process compiled afresh refuses this argument
            // with this message.
            SpawningModel(xml).spawn({tried.refused});
            ADD_FAILURE() << "a new process spawned with " << tried.refused;
        } catch (const CompileError& error) {
            EXPECT_STREQ(tried.error, error.what()) << "a new process, " << tried.declarations;
        }
        SpawningModel spawning(xml);
        Process& process = spawning.spawn({1});
        spawning.state->removeProcess(process.getIndex());
        // Taken after the process has ended, so it shows exactly what the refused start must leave
        // in place.
        const ProcessPicture ended = picture(process, *spawning.state);
        try {
            spawning.spawn({tried.refused});
            ADD_FAILURE() << "spawned with " << tried.refused;
        } catch (const CompileError& error) {
            EXPECT_STREQ(tried.error, error.what());
        }
        EXPECT_EQ(ended, picture(process, *spawning.state));
        EXPECT_EQ(std::vector<int32_t>{1}, process.spawnArguments);
        // The picture reads values from the state; the initial value is kept by the variable
        // itself and needs its own check. It is 1 in each row, as id was 1 and 1 % 10 = 1.
        EXPECT_EQ(1, process.intVariables.at(0)->getInitialValue()) << tried.declarations;
        // A refused start must not be counted as a live process.
        EXPECT_EQ(0, spawning.state->getSpawnRecords()->at(0).liveCount);

        // The refusal must not spoil the process for later use: an acceptable argument still
        // reuses the same object.
        Process& again = spawning.spawn({2});
        EXPECT_EQ(&process, &again);
        const ProcessPicture expected{"D(2)", {{"id", "2"}}, tried.cells};
        EXPECT_EQ(expected, picture(again, *spawning.state)) << tried.declarations;
    }
}

}  // namespace
