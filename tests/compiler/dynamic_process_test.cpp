/*
 * Runs programs that create, count, index and end processes, or evaluate an expression of another
 * process, while an outer run is still waiting. The outer and the nested run share one Program,
 * and with it the code and both operand stacks, so the tests mainly check that a nested run leaves
 * the waiting operands and frames intact. CompilingSpawner provokes the hard case by compiling and
 * executing code from inside the spawn instruction. The rest pins down which indices are refused,
 * which give -1, and that these instructions reject a state that is not concrete.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/program.h"
#include "runtime/concrete_state.h"
#include "runtime/process.h"
#include "runtime/process_spawner.h"
#include "runtime/runtime_errors.h"
#include "runtime/symbolic_state.h"
#include "support/test_network.h"

namespace {

using O = Opcode;

// Instantiates dynamic template 0 (one parameter) the way the compiler does: it compiles code into the
// running Program, enough to grow both stacks, and evaluates that code before it hands over an
// extended process of the System.
class CompilingSpawner : public ProcessSpawner {
  public:
    // Registering the template here gives the system exactly one that the spawn instruction can
    // accept, number 0, so it has to happen before any program with a spawn runs.
    CompilingSpawner(Program& program, PublicState& evaluationState)
        : program(program), evaluationState(evaluationState) {
        program.getSystem()->addDynamicTemplate({0, 1});
    }

    // Called from within a running spawn instruction. The code added here is not temporary: it
    // stays behind the code of the waiting run, and both the code and the stacks can move in
    // memory before control returns there.
    ProcessHandle instantiateProcess(int32_t templateNumber, const std::vector<int32_t>& arguments) override {
        spawned.push_back(templateNumber);
        this->arguments = arguments;
        // The outer code starts elsewhere, so the nested run needs its own entry address, taken
        // before anything is appended.
        const int32_t start = program.currentAddress();
        program.append(0, 0, O::Push, {arguments.at(0)});
        // The count is fixed before the loop, because appending may raise the capacities. The
        // double stack then receives as many values as both stacks together could hold until now,
        // which forces it to grow.
        const size_t pushes = program.getValueCapacity() + program.getDoubleCapacity();
        for (size_t push = 0; push < pushes; ++push) {
            program.currentAddress();
            program.append(0, 0, O::Push, {1});
            program.append(0, 0, O::IntToDouble);
        }
        program.append(0, 0, O::Halt);
        // Every pushed 1 moves on to the double stack, so the argument pushed first is again the
        // top integer when the run halts. That makes nestedResult equal to the argument.
        nestedResult = program.getValue(program.execute(evaluationState, start));
        ProcessHandle process(new Process(0, "Spawned"));
        // The process joins the system before its template number and priority are set; the spawn
        // instruction sees it only after the return, with both in place.
        program.getSystem()->addProcess(process, true);
        process->dynamicTemplate = templateNumber;
        process->priority = -1;
        return process;
    }
    void reinitialiseProcess(Process&, const std::vector<int32_t>&) override {
        ADD_FAILURE() << "no spawned process ends here";
    }

    Program& program;
    PublicState& evaluationState;
    std::vector<int32_t> spawned;
    std::vector<int32_t> arguments;
    int32_t nestedResult = 0;
};

// The spawn happens two levels down: the outer code waits with 100 and 2.5 on the stacks, and f
// waits in its own frame. An interpreter that kept pointers into the old stacks or code across the
// spawn would fail here.
TEST(DynamicProcesses, SpawnMidRunKeepsTheWaitingRunsOperandsAndFrames) {
    TestNetwork network;
    Program& program = *network.program;
    CompilingSpawner spawner(program, network.state);
    program.setSpawner(&spawner);
    const size_t valueCapacity = program.getValueCapacity();
    const size_t doubleCapacity = program.getDoubleCapacity();

    // 100 + f() + 5 where f spawns template 0 with argument 21 inside its frame; 2.5 waits on the
    // double stack.
    network.appendAll({doublePush(2.5),
                       {O::Push, {100}},
                       {O::Push, {network.function}},
                       {O::Call, {}},
                       {O::Push, {5}},
                       {O::Plus, {}},
                       {O::Halt, {}}});
    // The body lies behind the outer halt, so it can be reached only through the call. Its address
    // is known only now, which is why the function variable is bound after both parts have been
    // appended.
    const int32_t body = program.currentAddress();
    // The spawn leaves a 0, and the pop removes it before the return, so f adds nothing to the
    // integer stack. The outer plus then finds 100 and 5 and gives 105.
    network.appendAll({{O::Push, {21}}, {O::Push, {0}}, {O::Spawn, {}}, {O::Pop, {}}, {O::Return, {}}});
    program.getSystem()->getVariable(network.function)->rebind(network.state, body);

    ConcreteState state(network.system.get());
    const int32_t result = program.execute(state, 0);
    EXPECT_EQ(105, program.getValue(result));
    // One double is left, the 2.5 pushed at the start, although the nested run put many more above
    // it.
    EXPECT_EQ(1, program.getDoubleTop());
    EXPECT_DOUBLE_EQ(2.5, program.getDoubles()[0]);
    EXPECT_EQ(std::vector<int32_t>{0}, spawner.spawned);
    EXPECT_EQ(std::vector<int32_t>{21}, spawner.arguments);
    EXPECT_EQ(21, spawner.nestedResult);
    EXPECT_GT(program.getValueCapacity(), valueCapacity);
    EXPECT_GT(program.getDoubleCapacity(), doubleCapacity);
}

// The 100 is below the spawn's operands when the nested run begins. If that run started at the
// bottom of the stack, its push of 33 would overwrite the 100; starting above it, the final sum is
// 100 + 0.
TEST(DynamicProcesses, NestedRunStartsAboveTheWaitingRunsTop) {
    TestNetwork network;
    Program& program = *network.program;
    CompilingSpawner spawner(program, network.state);
    program.setSpawner(&spawner);
    network.appendAll(
        {{O::Push, {100}}, {O::Push, {33}}, {O::Push, {0}}, {O::Spawn, {}}, {O::Plus, {}}, {O::Halt, {}}});
    ConcreteState state(network.system.get());
    // The spawn leaves 0 in place of its operands.
    EXPECT_EQ(100, program.getValue(program.execute(state, 0)));
}

// Only template 0 is registered, so 4 is refused. The check has to come before the call to the
// spawner, which therefore records nothing.
TEST(DynamicProcesses, UnknownTemplateIsOutOfRange) {
    TestNetwork network;
    CompilingSpawner spawner(*network.program, network.state);
    network.program->setSpawner(&spawner);
    network.appendAll({{O::Push, {1}}, {O::Push, {4}}, {O::Spawn, {}}, {O::Halt, {}}});
    ConcreteState state(network.system.get());
    EXPECT_THROW(network.program->execute(state, 0), CannotEvaluateExpression);
    EXPECT_TRUE(spawner.spawned.empty());
}

TEST(DynamicProcesses, LiveInstancesAreCountedIndexedAndEnded) {
    TestNetwork network;
    ProcessHandle spawned(new Process(0, "P"));
    network.system->addProcess(spawned, false);
    spawned->dynamicTemplate = 0;
    ConcreteState state(network.system.get());
    // The record is filled in by hand instead of through a spawn. Entry 0 belongs to template 0,
    // and its count, instance list and index list have to agree on the one live process.
    auto* records = new std::vector<SpawnRecord>(1);
    (*records)[0].liveCount = 1;
    (*records)[0].instances.push_back(spawned);
    (*records)[0].activeIndices.push_back(spawned->getIndex());
    state.setSpawnRecords(records, true);

    Program& program = *network.program;
    // Each call appends new code after that of earlier calls and executes from the address
    // appendAll returns. The halt at the end also keeps the folder from joining one call's code to
    // the next.
    const auto run = [&](const std::vector<Instruction>& code) {
        std::vector<Instruction> withHalt = code;
        withHalt.push_back({O::Halt, {}});
        return program.getValue(program.execute(state, network.appendAll(withHalt)));
    };
    EXPECT_EQ(1, run({{O::Push, {0}}, {O::NumOf, {}}}));
    // The instance number is pushed first and the template second. An instance number that does
    // not exist, such as 1 or -1, gives -1, whereas a template number out of range throws, as the
    // loop below checks.
    EXPECT_EQ(spawned->getIndex(), run({{O::Push, {0}}, {O::Push, {0}}, {O::DynProcessIndex, {}}}));
    EXPECT_EQ(-1, run({{O::Push, {1}}, {O::Push, {0}}, {O::DynProcessIndex, {}}}));
    EXPECT_EQ(-1, run({{O::Push, {-1}}, {O::Push, {0}}, {O::DynProcessIndex, {}}}));
    // Exit takes the index of the process in the system, not its instance number. It changes the
    // state, so the count of 0 on the next line depends on this order.
    EXPECT_EQ(0, run({{O::Push, {spawned->getIndex()}}, {O::Exit, {}}}));
    EXPECT_EQ(0, run({{O::Push, {0}}, {O::NumOf, {}}}));
    for (const std::vector<Instruction>& outOfRange :
         std::vector<std::vector<Instruction>>{{{O::Push, {1}}, {O::NumOf, {}}},
                                               {{O::Push, {0}}, {O::Push, {-1}}, {O::DynProcessIndex, {}}},
                                               {{O::Push, {9}}, {O::Exit, {}}}}) {
        try {
            run(outOfRange);
            ADD_FAILURE() << "an index out of range was taken";
        } catch (const CannotEvaluateExpression& failure) {
            EXPECT_STREQ("Index out of range", failure.what());
        }
    }
}

// No spawn records are set on this state, yet template 0 exists in the system. It must count as
// having no instances, while template 1 is still out of range.
TEST(DynamicProcesses, ATemplateNotSpawnedYetHasNoLiveInstance) {
    TestNetwork network;
    network.system->addDynamicTemplate({0, 1});
    ConcreteState state(network.system.get());
    Program& program = *network.program;
    const auto run = [&](const std::vector<Instruction>& code) {
        std::vector<Instruction> withHalt = code;
        withHalt.push_back({O::Halt, {}});
        return program.getValue(program.execute(state, network.appendAll(withHalt)));
    };
    EXPECT_EQ(0, run({{O::Push, {0}}, {O::NumOf, {}}}));
    EXPECT_EQ(-1, run({{O::Push, {0}}, {O::Push, {0}}, {O::DynProcessIndex, {}}}));
    EXPECT_THROW(run({{O::Push, {1}}, {O::NumOf, {}}}), CannotEvaluateExpression);
}

// The operands are the expression's number within the process, here 0, and the index of the
// process. The nested run ends at the member's own halt and hands its value back to the waiting
// sum: 100 + 4 * 3 = 112.
TEST(DynamicProcesses, MemberExpressionRunsNestedOnTheSameProgram) {
    TestNetwork network;
    Program& program = *network.program;
    ProcessHandle process(new Process(0, "P"));
    network.system->addProcess(process, false);
    // x * 3, compiled into the same Program.
    const int32_t member =
        network.appendAll({{O::Lid, {network.x}}, {O::Push, {3}}, {O::Mult, {}}, {O::Halt, {}}});
    process->spawnExpressions.push_back(program.makeExpression(member, {network.x}, {}));
    const int32_t start = program.currentAddress();
    network.appendAll({{O::Push, {100}},
                       {O::Push, {0}},
                       {O::Push, {process->getIndex()}},
                       {O::DynamicEval, {}},
                       {O::Plus, {}},
                       {O::Halt, {}}});
    network.state.variables[0] = 4;
    EXPECT_EQ(112, program.getValue(program.execute(network.state, start)));
}

// The last instruction of each case is the one that needs a concrete state. A spawner is installed
// so that the spawn case cannot fail for lack of one, and its empty list at the end shows the
// refusal came first.
TEST(DynamicProcesses, StateWithoutClockValuesOrSpawnBookkeepingIsRefused) {
    TestNetwork network;
    Program& program = *network.program;
    CompilingSpawner spawner(program, network.state);
    program.setSpawner(&spawner);
    const int32_t clock = network.clock;
    const std::vector<std::vector<Instruction>> cases = {
        {{O::Push, {1}}, {O::ClockLoad, {}}},
        {doublePush(1), {O::Push, {clock}}, {O::ClockStore, {}}},
        {{O::Push, {1}}, {O::ClockLoadN, {1}}},
        {doublePush(1), {O::Push, {clock}}, {O::ClockStoreN, {1}}},
        {{O::Push, {1}}, {O::Push, {0}}, {O::Spawn, {}}},
        {{O::Push, {0}}, {O::Exit, {}}},
        {{O::Push, {0}}, {O::NumOf, {}}},
        {{O::Push, {0}}, {O::Push, {0}}, {O::DynProcessIndex, {}}},
    };
    SymbolicState* symbolic = network.system->newSymbolicState();
    for (const std::vector<Instruction>& code : cases) {
        program.currentAddress();
        std::vector<Instruction> withHalt = code;
        withHalt.push_back({O::Halt, {}});
        const int32_t start = network.appendAll(withHalt);
        try {
            program.execute(*symbolic, start);
            ADD_FAILURE() << opcodeName(code.back().opcode) << " ran on a symbolic state";
        } catch (const CannotEvaluateExpression& failure) {
            EXPECT_STREQ("This expression needs a concrete state", failure.what());
            // The error must point at the refused instruction, the last one before the added halt:
            // a case of two instructions expects 10 to 15, a case of three 20 to 25.
            const int32_t span = 10 * static_cast<int32_t>(code.size() - 1);
            EXPECT_EQ(std::make_pair(span, span + 5), failure.getPosition())
                << opcodeName(code.back().opcode);
        }
    }
    symbolic->release();
    EXPECT_TRUE(spawner.spawned.empty());
}

}  // namespace
