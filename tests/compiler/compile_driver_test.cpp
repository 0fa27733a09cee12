/*
 * Compiles small whole models and checks what the compile step reports or records in the resulting
 * system. The cases cover errors with their source span, the flag and the count describing the
 * model's variables, the refusal of an oversized process set, and the matching of I/O declarations
 * to instances. Models come from text, except that the last test adds its declaration to the
 * loaded document before compiling.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/process.h"
#include "runtime/runtime_errors.h"
#include "support/compiled_system.h"

using namespace compiler_testing;

namespace {

// Builds the smallest model around the declarations: one template with a single initial location,
// instantiated once.
std::string oneProcess(const std::string& declarations, const std::string& localDeclarations = "") {
    return nta(declarations, templ("P", "", localDeclarations, location("a") + init("a")), "system P;");
}

TEST(CompileDriverTest, AnEvaluationErrorBecomesACompileErrorAtTheEvaluatedExpression) {
    const std::string declarations = "const int zero = 0; int a[3 / zero];";
    LoadedModel model(oneProcess(declarations));
    try {
        model.compile();
        FAIL() << "compiled";
    } catch (const CompileError& error) {
        // The evaluator's message must survive the conversion to CompileError, and the span must
        // be a real, non-empty one.
        EXPECT_STREQ("Division by zero", error.what());
        const auto [start, end] = error.getPosition();
        EXPECT_LT(start, end);
        EXPECT_NE(2147483647, end);
    }
}

// Despite its name, hasClocks is also set by a global integer. Constants, channels and variables
// local to a process leave it unset.
TEST(CompileDriverTest, OnlyTheReferenceClockIsNoGlobalState) {
    EXPECT_FALSE(CompiledSystem(oneProcess("const int K = 3; chan c;")).system->hasClocks);
    EXPECT_FALSE(CompiledSystem(oneProcess("", "clock y; int[0,3] m;")).system->hasClocks);
    EXPECT_TRUE(CompiledSystem(oneProcess("clock x;")).system->hasClocks);
    EXPECT_TRUE(CompiledSystem(oneProcess("int[0,1] n;")).system->hasClocks);
}

TEST(CompileDriverTest, TheModelsOwnIntegerVariablesAreCountedBeforeQueriesAddMore) {
    CompiledSystem model(oneProcess("int[0,1] n; bool b;", "int[0,3] local;"));
    // The three are n, b and the process's local variable; the stored count must agree with the
    // index list.
    EXPECT_EQ(3, model.system->modelIntVariableCount);
    EXPECT_EQ(3u, model.system->getIntVariableIndices().size());
}

// 65536 × 65536 instances of one location: 2^32, which a 32-bit count would wrap to 0.
TEST(CompileDriverTest, AProcessSetTooLargeForTheLocationTableIsRefusedBeforeInstantiation) {
    LoadedModel model(
        nta("", templ("P", "const int[0,65535] a, const int[0,65535] b", "", location("l") + init("l")),
            "system P;"));
    // The size has to be checked before instances are created, or the test would try to build 2^32
    // of them.
    EXPECT_THROW(model.compile(), RuntimeError);
}

// The model language declares the parameters of an I/O declaration rather than giving them, so the
// declaration for P(1, 2) is made here as a reader would record one with arguments.
TEST(CompileDriverTest, AnInputOutputDeclarationFindsTheInstanceByItsArguments) {
    LoadedModel model(nta("chan c, e;",
                          templ("P", "const int[0,1] a, const int[0,2] b", "", location("l") + init("l")),
                          "system P;"));
    // Looks the channel up by name in the global frame, so the name must be declared there.
    auto channel = [&](const char* name) {
        const Ardun::scope_t& globals = model.document->getGlobals().frame;
        return Ardun::expression_t::createIdentifier(
            globals[static_cast<uint32_t>(globals.getIndexOf(name))]);
    };
    // The declaration belongs to the document and is filled in through this reference, which must
    // be finished before compile reads it.
    Ardun::ioDecl_t& declaration = *model.document->addIODecl();
    declaration.instanceName = model.document->getProcesses().front().uid.getName();
    declaration.param = {Ardun::expression_t::createConstant(1), Ardun::expression_t::createConstant(2)};
    declaration.outputs.push_back(channel("c"));
    declaration.inputs.push_back(channel("e"));
    const SystemHandle system = model.compile();
    // The free parameters give 2 * 3 = 6 instances, and only the one with a = 1 and b = 2 may
    // receive the channels.
    for (const ProcessHandle& process : system->getStaticProcesses()) {
        const bool declared = process->name == "P(1,2)";
        EXPECT_EQ(declared, !process->getOutputChannels().empty()) << process->name;
        EXPECT_EQ(declared, !process->getInputChannels().empty()) << process->name;
    }
}

}  // namespace
