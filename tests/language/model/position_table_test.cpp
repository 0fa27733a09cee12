/*
 * Checks that a position table maps a position to its source line, and that a diagnostic turns two
 * such records into readable lines and columns. Records must be added in non-decreasing position
 * order, because lookup picks the last one starting at or before the position.
 */
#include "language/model/position_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace Ardun {
namespace {

TEST(PositionTable, FindsTheLastLineStartingAtOrBeforeAPosition) {
    PositionTable table;
    table.add(0, 0, 1, "p");
    table.add(10, 10, 2, "p");
    const struct {
        uint32_t position;
        int32_t line;
    } cases[] = {{0, 1}, {9, 1}, {10, 2}, {11, 2}, {1000, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(c.line, table.find(c.position).line) << "position " << c.position;
}

// No record starts at or before 3, yet the lookup falls back to the first instead of throwing.
TEST(PositionTable, PositionBeforeEveryRecordFindsTheFirst) {
    PositionTable table;
    table.add(5, 0, 7, "");
    EXPECT_EQ(7, table.find(3).line);
}

TEST(PositionTable, EqualPositionsAreKeptAndTheLastOfThemIsFound) {
    PositionTable table;
    table.add(0, 0, 1, "");
    table.add(10, 0, 1, "second fragment");
    table.add(10, 0, 1, "third fragment");
    EXPECT_EQ(3u, table.size());
    EXPECT_EQ("third fragment", table.find(10).path);
}

TEST(PositionTable, PositionsCompareUnsigned) {
    PositionTable table;
    table.add(10, 0, 1, "");
    // As a signed number this would be negative and count as out of order after 10.
    table.add(0x80000000u, 0, 2, "");
    EXPECT_EQ(2, table.find(0xffffffffu).line);
    EXPECT_EQ(1, table.find(0x7fffffffu).line);
}

TEST(PositionTable, OutOfOrderAddThrowsAndLeavesTheTable) {
    PositionTable table;
    table.add(10, 0, 1, "");
    try {
        table.add(7, 0, 2, "");
        // Reached only when add does not throw.
        FAIL() << "expected std::logic_error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ("Positions must be monotonically increasing", error.what());
    }
    EXPECT_EQ(1u, table.size());
}

TEST(PositionTable, LookupInEmptyTableThrows) {
    PositionTable table;
    try {
        table.find(0);
        FAIL() << "expected std::logic_error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ("No positions have been added", error.what());
    }
}

std::string printed(const diagnostic_t& diagnostic) {
    std::ostringstream out;
    out << diagnostic;
    return out.str();
}

TEST(Diagnostic, PrintsPathLinesAndColumnsFromTheLineRecords) {
    lineInfo_t line2(10, 10, 2, "p");
    // Columns count from the start of the line: 12 - 10 = 2 and 15 - 10 = 5.
    EXPECT_EQ("m in p at line 2 column 2 to line 2 column 5", printed({line2, line2, 12, 15, "m"}));

    lineInfo_t plain(10, 10, 2, "");
    EXPECT_EQ("m at line 2 column 2 to line 2 column 5", printed({plain, plain, 12, 15, "m"}));

    lineInfo_t line3(20, 20, 3, "q");
    // The path comes from the start record, and the end column from the end record: 24 - 20 = 4.
    EXPECT_EQ("$Key in p at line 2 column 0 to line 3 column 4", printed({line2, line3, 10, 24, "$Key"}));
}

TEST(Diagnostic, ColumnOfTheWidestSpanDoesNotOverflow) {
    lineInfo_t first(0, 0, 1, "");
    EXPECT_EQ("m at line 1 column 0 to line 1 column 2147483647",
              printed({first, first, 0, 2147483647, "m"}));
}

}  // namespace
}  // namespace Ardun
