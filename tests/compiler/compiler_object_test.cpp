// The compiler object: the frame it keeps with its analyser, the initial-value cursors, and the test
// for clock assignments that need more than resets and copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "foundation/base/exceptions.h"
#include "support/compiled_model.h"

using namespace compiler_testing;

// Compiler and analyser each report a frame. Setting it on the compiler must move both, or names
// would be resolved in a scope other than the one being compiled.
TEST(CompilerObject, TheAnalyserFollowsTheFrame) {
    CompiledModel model(document("int n;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    Compiler& compiler = *model.compiler;
    EXPECT_EQ(compiler.getRootSymbol(), compiler.getFrame());
    EXPECT_EQ(compiler.getRootSymbol(), compiler.getAnalyser()->getFrame());
    Symbol* process = model.global("P");
    compiler.setFrame(process);
    EXPECT_EQ(process, compiler.getFrame());
    EXPECT_EQ(process, compiler.getAnalyser()->getFrame());
}

TEST(CompilerObject, InitialValuesAreHandedOutOnceInOrder) {
    CompiledModel model(document("int a[3] = {4, 5, 6};"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    Compiler& compiler = *model.compiler;
    Symbol* array = model.global("a");
    // The size is computed before the values are prepared, here by hand because the globals are
    // not laid out.
    compiler.computeSize(array);
    compiler.prepareInitialValues(array, false);
    EXPECT_EQ(4, compiler.nextInitialValue().value);
    EXPECT_EQ(5, compiler.nextInitialValue().value);
    EXPECT_EQ(6, compiler.nextInitialValue().value);
    // Reading past the last value is a programming error and raises Bug. The double cursor raises
    // it at once, since an integer array prepares no double values.
    EXPECT_THROW(compiler.nextInitialValue(), Bug);
    EXPECT_THROW(compiler.nextDoubleInitialValue(), Bug);
}

TEST(CompilerObject, ClockAssignmentsBeyondResetsAndCopies) {
    const auto assigns = [](const std::string& update) {
        CompiledModel model(document("clock x; clock y; double d; int[0,3] n;",
                                     process("P", "", {{"assignment", update}}), "system P;"));
        // EXPECT is used because ASSERT cannot stand in a lambda that returns a value.
        EXPECT_EQ(std::vector<std::string>{}, model.errors());
        const bool result = model.compiler->hasNonZeroClockAssignment();
        // The search may enter process frames but must leave the compiler at the root.
        EXPECT_EQ(model.compiler->getRootSymbol(), model.compiler->getFrame());
        return result;
    };
    EXPECT_FALSE(assigns("x = y"));
    EXPECT_FALSE(assigns("d = 2.5"));
    EXPECT_TRUE(assigns("x = d"));
    EXPECT_TRUE(assigns("x = n"));
    // The first assignment is harmless, so the answer depends on the second part of the list being
    // examined too.
    EXPECT_TRUE(assigns("d = 1, x = 5"));
}
