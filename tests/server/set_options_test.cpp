/*
 * Checks how option lines change a ServerState, one at a time through applyOptionLine and as a
 * whole request through handleSetOptions. Tables of lines run against the fixture's state, and the
 * checks look at the options, the thrown ProtocolError and whether the loaded model checker is
 * still there. A value can be accepted, ignored without an error or refused with one. Requests
 * that fail have a further command behind the dot line, so the unread rest of the stream shows
 * where reading stopped.
 */
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <new>
#include <sstream>
#include <string>

#include "server/protocol_errors.h"
#include "server/set_options.h"
#include "support/failing_input.h"
#include "support/loaded_model.h"

namespace {

struct SetOptionsTest : testing::Test {
    ServerState state;

    SetOptionsTest() { state.reset(); }

    void giveModelChecker() { loadCurrentModel(state); }
    bool hasModelChecker() const { return static_cast<bool>(state.currentChecker); }

    // Turns the outcome into comparable text: an accepted or ignored line gives the empty string.
    // Another exception type is not caught and still fails the test.
    std::string errorOf(const std::string& line) {
        try {
            applyOptionLine(state, line);
        } catch (const ProtocolError& error) {
            return error.what();
        }
        return "";
    }
};

struct OptionCase {
    const char* line;
    std::function<bool(const Options&)> holds;
    // Being accepted does not decide this: modest 1 keeps the checker, while hashsize 27 drops it
    // although 27 is already the start value, as the ignored hashsize 40 shows.
    bool dropsModelChecker;
};

TEST_F(SetOptionsTest, EachKeyParsesItsValueAndDropsTheModelCheckerOnlyWhenExplorationChanges) {
    // A number ends at the first character that does not fit, so "2trailing text" gives 2, and a
    // tab or a plus sign may precede it. For a flag the first letter decides: Tomorrow counts as
    // T. The key ends at the first space only, so order followed by a tab is an unknown key, which
    // is ignored. trace sets two fields at once: 2 and 3 both give kind 2, with criterion 3 and 1.
    const OptionCase cases[] = {
        {"order 1", [](const Options& o) { return o.order == 1; }, true},
        {"order 2trailing text", [](const Options& o) { return o.order == 2; }, true},
        {"order 7", [](const Options& o) { return o.order == 0; }, false},
        {"order -1", [](const Options& o) { return o.order == 0; }, false},
        {"order \t+1", [](const Options& o) { return o.order == 1; }, true},
        {"reduction 1", [](const Options& o) { return o.reduction == 1; }, false},
        {"reduction 3", [](const Options& o) { return o.reduction == 3; }, true},
        {"representation 9", [](const Options& o) { return o.representation == 9; }, true},
        {"representation 1", [](const Options& o) { return o.representation == 1; }, false},
        {"reuse T", [](const Options& o) { return o.reuse; }, true},
        {"reuse Tomorrow", [](const Options& o) { return o.reuse; }, true},
        {"reuse 0", [](const Options& o) { return !o.reuse; }, false},
        {"trace 1", [](const Options& o) { return o.traceKind == 1 && o.traceCriterion == 0; }, true},
        {"trace 2", [](const Options& o) { return o.traceKind == 2 && o.traceCriterion == 3; }, true},
        {"trace 3", [](const Options& o) { return o.traceKind == 2 && o.traceCriterion == 1; }, true},
        {"trace 0", [](const Options& o) { return o.traceKind == 0 && o.traceCriterion == 0; }, false},
        {"extrapolation 4", [](const Options& o) { return o.extrapolation == 4; }, true},
        {"extrapolation 9", [](const Options& o) { return o.extrapolation == 0; }, false},
        {"extrapolation -1", [](const Options& o) { return o.extrapolation == 0; }, false},
        {"zoneFormat 0", [](const Options& o) { return o.zoneFormat == 0; }, true},
        {"zoneFormat 1", [](const Options& o) { return o.zoneFormat == 1; }, false},
        {"hashsize 27", [](const Options& o) { return o.hashSize == 27; }, true},
        {"hashsize 5", [](const Options& o) { return o.hashSize == 5; }, true},
        {"hashsize 40", [](const Options& o) { return o.hashSize == 27; }, false},
        {"hashsize 4", [](const Options& o) { return o.hashSize == 27; }, false},
        {"smcparametric F", [](const Options& o) { return !o.smcParametric; }, false},
        {"modest 1", [](const Options& o) { return o.modest; }, false},
        {"statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 4000", [](const Options&) { return true; }, true},
        {"noSuchOption 3", [](const Options& o) { return o.order == 0; }, false},
        {" order 1", [](const Options& o) { return o.order == 0; }, false},
        {"order\t1 2", [](const Options& o) { return o.order == 0; }, false},
    };
    for (const OptionCase& option : cases) {
        SCOPED_TRACE(option.line);
        state.reset();
        // The checker has to be in place before the line is applied, or its absence afterwards
        // would prove nothing.
        giveModelChecker();
        applyOptionLine(state, option.line);
        EXPECT_TRUE(option.holds(state.options));
        EXPECT_EQ(hasModelChecker(), !option.dropsModelChecker);
    }
}

TEST_F(SetOptionsTest, BadValuesAreRefusedWithTheirMessageAndChangeNothing) {
    // Integers must fit 32 bits: -2147483649 is one below the minimum. A key without a space, or
    // with nothing after it, is a syntax error, even for an unknown key that would be ignored if
    // it had a value. Flags are case sensitive: f is refused where F is taken.
    const std::pair<const char*, const char*> cases[] = {
        {"reduction 4", "Invalid reduction"},
        {"reduction -1", "Invalid reduction"},
        {"order x", "Bad integer value"},
        {"order -", "Bad integer value"},
        {"hashsize 99999999999", "Bad integer value"},
        {"order -2147483649", "Bad integer value"},
        {"representation ", "$syntax_error"},
        {"order", "$syntax_error"},
        {"noSuchOption", "$syntax_error"},
        {"", "$syntax_error"},
        {"reuse yes", "Protocol violation: T, F, 0 or 1 expected"},
        {"modest f", "Protocol violation: T, F, 0 or 1 expected"},
        {"trace 4", "Invalid setting for trace option"},
        {"trace -1", "Invalid setting for trace option"},
        {"zoneFormat 2", "Invalid zone format"},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        state.reset();
        giveModelChecker();
        EXPECT_EQ(errorOf(line), message);
        EXPECT_TRUE(hasModelChecker());
    }
    state.reset();
    Options startUp = state.options;
    // The smallest 32-bit integer still parses; it is then out of range for order and ignored like
    // order 7.
    EXPECT_EQ(errorOf("order -2147483648"), "");
    EXPECT_EQ(state.options.order, startUp.order);
}

TEST_F(SetOptionsTest, StatisticalParametersAreKeptUpToTheFirstRejectedOne) {
    // Eleven numbers fill the fields in the order checked below. Bucket count and resolution are
    // whole numbers and lose their fraction: 10.9 becomes 10 and 1000.7 becomes 1000.
    applyOptionLine(state, "statistical 0.02 0.03 0.04 0.06 0.07 0.8 1.2 0.5 10.9 1000.7 0.2");
    const Options& options = state.options;
    EXPECT_EQ(options.deltaMinus, 0.02);
    EXPECT_EQ(options.deltaPlus, 0.03);
    EXPECT_EQ(options.alpha, 0.04);
    EXPECT_EQ(options.beta, 0.06);
    EXPECT_EQ(options.epsilon, 0.07);
    EXPECT_EQ(options.u0, 0.8);
    EXPECT_EQ(options.u1, 1.2);
    EXPECT_EQ(options.bucketWidth, 0.5);
    EXPECT_EQ(options.bucketCount, 10);
    EXPECT_EQ(options.resolution, 1000);
    EXPECT_EQ(options.dt, 0.2);

    // Ten numbers, the last out of range: the first nine are kept, resolution and dt stay.
    EXPECT_EQ(errorOf("statistical 0.1 0.1 0.1 0.1 0.1 2 3 1 20 100"),
              "Resolution should be between 256 and 20000");
    EXPECT_EQ(options.deltaMinus, 0.1);
    EXPECT_EQ(options.u1, 3);
    EXPECT_EQ(options.bucketCount, 20);
    EXPECT_EQ(options.resolution, 1000);
    EXPECT_EQ(options.dt, 0.2);

    // Without a usable eleventh number dt is left as it was.
    applyOptionLine(state, "statistical 0.1 0.1 0.1 0.1 0.1 2 3 1 20 300");
    applyOptionLine(state, "statistical 0.1 0.1 0.1 0.1 0.1 2 3 1 20 300 -1");
    EXPECT_EQ(options.resolution, 300);
    EXPECT_EQ(options.dt, 0.2);

    // The eighth number is refused after the first seven were stored: u1 is already 5, while the
    // bucket width is still the 1 of the line before.
    EXPECT_EQ(errorOf("statistical 0.3 0.3 0.3 0.3 0.3 4 5 -0.5"),
              "Bad value for statistical parameter histogram bucket width");
    EXPECT_EQ(options.u1, 5);
    EXPECT_EQ(options.bucketWidth, 1);
}

TEST_F(SetOptionsTest, StatisticalValuesOutsideTheirRangeNameTheirParameter) {
    // deltaMinus excludes 1 and deltaPlus excludes 0, 1e999 overflows a double, and a missing
    // number is reported like a bad one, here as beta. A bucket width and count of 0 pass, since
    // the last two lines get as far as the resolution. 3e9 exceeds the largest 32-bit integer,
    // 2147483647.
    const std::pair<const char*, const char*> cases[] = {
        {"statistical x", "Bad value for statistical parameter deltaMinus"},
        {"statistical 1", "Bad value for statistical parameter deltaMinus"},
        {"statistical 0.1 0", "Bad value for statistical parameter deltaPlus"},
        {"statistical 0.1 0.1 1e999", "Bad value for statistical parameter alpha"},
        {"statistical 0.1 0.1 0.1", "Bad value for statistical parameter beta"},
        {"statistical 0.1 0.1 0.1 0.1 -0.1", "Bad value for statistical parameter epsilon"},
        {"statistical 0.1 0.1 0.1 0.1 0.1 0", "Bad value for statistical parameter u0"},
        {"statistical 0.1 0.1 0.1 0.1 0.1 1 0", "Bad value for statistical parameter u1"},
        {"statistical 0.1 0.1 0.1 0.1 0.1 1 1 0 -1",
         "Bad value for statistical parameter histogram bucket count"},
        {"statistical 0.1 0.1 0.1 0.1 0.1 1 1 0 3e9",
         "Bad value for statistical parameter histogram bucket count"},
        {"statistical 0.1 0.1 0.1 0.1 0.1 1 1 0 0 20001", "Resolution should be between 256 and 20000"},
        {"statistical 0.1 0.1 0.1 0.1 0.1 1 1 0 0 255.9", "Resolution should be between 256 and 20000"},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(errorOf(line), message);
    }
}

TEST_F(SetOptionsTest, AFailingRequestIsReadToItsEndAndAnsweredWithItsFirstError) {
    // Both reduction 4 and zoneFormat 7 are bad values, so the message tells which error won. The
    // quit line lies before the dot and must be swallowed with the request, not taken as a
    // command.
    std::istringstream in("order 1\nreduction 4\nzoneFormat 7\nquit\n.\nversion\n");
    std::ostringstream out;
    Session session{in, out, state};
    try {
        handleSetOptions(session);
        FAIL() << "setOptions accepted a bad reduction";
    } catch (const ProtocolError& error) {
        EXPECT_STREQ(error.what(), "Invalid reduction");
    }
    // Lines before the error stay applied; nothing is rolled back.
    EXPECT_EQ(state.options.order, 1);
    EXPECT_EQ(state.options.zoneFormat, 1);
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "version");
    EXPECT_EQ(out.str(), "");
}

TEST_F(SetOptionsTest, AnOverlongOptionLineIsRefusedWithTheLimitNeverCut) {
    std::string longest = "modest 1" + std::string(90, ' ');
    std::istringstream fits(longest + "\n.\n");
    std::ostringstream out;
    Session session{fits, out, state};
    handleSetOptions(session);
    EXPECT_EQ(out.str(), "ok\n.\n");
    EXPECT_TRUE(state.options.modest);

    // The line above has 8 + 90 = 98 characters and just fits; this one has 99. Cut to 98 it would
    // read modest 0 and switch the flag off, so the flag still being on shows that it was refused
    // whole.
    std::istringstream tooLong("modest 0" + std::string(90, ' ') + "1\norder 2\n.\nversion\n");
    Session overlong{tooLong, out, state};
    try {
        handleSetOptions(overlong);
        FAIL() << "no exception";
    } catch (const ProtocolError& error) {
        EXPECT_STREQ(error.what(), "Option line longer than 98 characters");
    }
    EXPECT_TRUE(state.options.modest);
    EXPECT_EQ(state.options.order, 0);
    std::string rest;
    std::getline(tooLong, rest);
    EXPECT_EQ(rest, "version");
}

TEST_F(SetOptionsTest, AnyFailureWhileOptionLinesAreReadStillConsumesThemUpToTheDotLine) {
    // Faults in the option lines; one in the "." line itself loses nothing.
    const std::string request = "order 1\nquit now\nreduction 2\n.\n";
    // The request has 31 characters with the dot at index 29, so the faults hit the indexes 0 to
    // 28, line ends included.
    for (size_t failAt = 0; failAt < request.size() - 2; ++failAt) {
        SCOPED_TRACE(failAt);
        FailingOnceBuffer buffer(request + "version\n", failAt, std::make_exception_ptr(std::bad_alloc()));
        std::istream in(&buffer);
        std::ostringstream out;
        Session session{in, out, state};
        // An istream by default catches what its buffer throws and only sets badbit, so the
        // handler has to let the original exception out for this to hold.
        EXPECT_THROW(handleSetOptions(session), std::bad_alloc);
        EXPECT_EQ(buffer.rest(), "version\n");
        EXPECT_EQ(out.str(), "");
    }
}

}  // namespace
