// The shared error classes: fixed texts, kept positions, and which standard class catches which.
#include <gtest/gtest.h>

#include <boost/format.hpp>
#include <stdexcept>
#include <utility>

#include "runtime/runtime_errors.h"

namespace {

TEST(RuntimeErrors, InitialStateUndefinedHasItsFixedText) {
    EXPECT_STREQ(InitialStateUndefinedException().what(), "The initial state is undefined");
}

// The second pair runs backwards, 12 to 3, and must come out as given: the classes neither sort
// nor reject it.
TEST(RuntimeErrors, PositionedErrorsKeepTheirRangeUnchecked) {
    const CompileError compileError("cannot compile", 5, 9);
    EXPECT_EQ(compileError.getPosition(), std::make_pair(5, 9));
    EXPECT_STREQ(compileError.what(), "cannot compile");
    const CannotEvaluateExpression backwards("division by zero", 12, 3);
    EXPECT_EQ(backwards.getPosition(), std::make_pair(12, 3));
    EXPECT_STREQ(backwards.what(), "division by zero");
}

TEST(RuntimeErrors, BugFromAFormatShowsTheFilledText) {
    EXPECT_STREQ(Bug(boost::format("%1% of %2%") % 3 % "x").what(), "3 of x");
}

TEST(RuntimeErrors, RuntimeErrorCatchesAllButBugAndLogicErrorOnlyBug) {
    // True stands for a std::runtime_error. False covers a std::logic_error and also a call that
    // throws nothing; an exception of another kind leaves the lambda and fails the test. The two
    // standard classes are siblings, so the order of the handlers does not matter.
    const auto caughtAsRuntimeError = [](auto thrower) {
        try {
            thrower();
        } catch (const std::runtime_error&) {
            return true;
        } catch (const std::logic_error&) {
            return false;
        }
        return false;
    };
    EXPECT_TRUE(caughtAsRuntimeError([] { throw RuntimeError("r"); }));
    EXPECT_TRUE(caughtAsRuntimeError([] { throw InitialStateUndefinedException(); }));
    EXPECT_TRUE(caughtAsRuntimeError([] { throw CannotEvaluateExpression("c", 1, 2); }));
    EXPECT_TRUE(caughtAsRuntimeError([] { throw CompileError("c", 1, 2); }));
    // Bug derives from std::logic_error, so a handler for std::runtime_error lets it through.
    EXPECT_FALSE(caughtAsRuntimeError([] { throw Bug("b"); }));
}

}  // namespace
