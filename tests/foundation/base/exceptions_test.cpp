/*
 * Checks the message text, the stored data and the base classes of the exception types. Some
 * constructors take a printf-style format with arguments, while the successor exception takes its
 * message as it stands along with a state and a channel. The internal-error type accepts plain
 * text or a boost format and belongs to the std::logic_error family.
 */
#include "foundation/base/exceptions.h"

#include <gtest/gtest.h>

#include <boost/format.hpp>
#include <string>

namespace {

TEST(KalvexException, FormatsPrintfStyle) {
    RuntimeException error("[%s.%s:%s] Clock rate(%d) must be 0 or 1.", "P", "L", "x", 3);
    EXPECT_STREQ(error.what(), "[P.L:x] Clock rate(3) must be 0 or 1.");
    SystemException setup("Location %s.%s has unbounded delay but no positive rate.", "T", "idle");
    EXPECT_STREQ(setup.what(), "Location T.idle has unbounded delay but no positive rate.");
    EXPECT_STREQ(InvalidOptionsException("%s", "$Bad").what(), "$Bad");
}

TEST(KalvexException, LongMessageIsCutTo255Characters) {
    std::string longText(300, 'a');
    // A cycling alphabet makes a shifted or wrongly cut message visible, which 300 equal letters
    // would not.
    for (size_t i = 0; i < longText.size(); ++i)
        longText[i] = static_cast<char>('a' + i % 26);
    SystemException error("%s", longText.c_str());
    EXPECT_EQ(std::string(error.what()), longText.substr(0, 255));
}

TEST(KalvexException, FamilyIsCaughtAsStdException) {
    try {
        throw SuccessorException("state", "chan", "$Combinatorial_explosion_caused_overflow");
    } catch (const RuntimeException& error) {
        EXPECT_STREQ(error.what(), "$Combinatorial_explosion_caused_overflow");
    }
    EXPECT_THROW(throw SystemException("x"), std::exception);
}

TEST(SuccessorException, KeepsOwnCopiesAndTakesMessageVerbatim) {
    std::string state = "(P.idle) x<3";
    std::string channel = "go";
    // The percent signs must come through unchanged, which shows that this message is not used as
    // a format.
    SuccessorException error(state.c_str(), channel.c_str(), "100% overflow %s");
    // Changing the source strings shows whether the exception still points into them.
    state.assign("overwritten");
    channel.clear();
    EXPECT_EQ(error.getState(), "(P.idle) x<3");
    EXPECT_EQ(error.getChannel(), "go");
    EXPECT_STREQ(error.what(), "100% overflow %s");

    SuccessorException copy(error);
    EXPECT_EQ(copy.getState(), error.getState());
}

TEST(Bug, IsALogicErrorFromTextOrFormat) {
    EXPECT_STREQ(Bug("ClockSupExpr cannot be negated.").what(), "ClockSupExpr cannot be negated.");
    EXPECT_STREQ(Bug(boost::format("bad kind %1%") % 42).what(), "bad kind 42");
    EXPECT_THROW(throw Bug("x"), std::logic_error);
}

}  // namespace
