// Debugging text of bounds, matrices, handles and federations, and the FILE* forms of the printers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/dbm/dbm_printer.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/matrix_handle.h"
#include "zone_fixtures.h"

namespace dbm {
namespace {

using fixtures::atLeast;
using fixtures::atMost;
using fixtures::makeZone;
using fixtures::Zone;

// The expected texts are assembled from these terminal colour sequences, so the printers have to
// emit exactly the same bytes.
constexpr const char* red = "\033[1;31m";
constexpr const char* plain = "\033[0;0m";

// Goes through operator<< and suits values that know their own dimension. The printed helper below
// takes a callback instead, because the print functions need further arguments such as a dimension
// or a second matrix.
template <class Value>
std::string streamed(const Value& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string printed(const std::function<void(std::ostream&)>& print) {
    std::ostringstream out;
    print(out);
    return out.str();
}

// What a FILE* printer wrote, read back from an in-memory C stream.
std::string printedToFile(const std::function<void(FILE*)>& print) {
    char* buffer = nullptr;
    size_t length = 0;
    // The buffer and length of open_memstream are only dependable after a flush or close, so the
    // string is built after fclose. The stream allocates the buffer with malloc and leaves it to
    // the caller, hence the copy and the free.
    FILE* file = open_memstream(&buffer, &length);
    print(file);
    fclose(file);
    std::string text(buffer, length);
    free(buffer);
    return text;
}

// Restores the process-wide settings whatever a test set.
class DbmPrinter : public testing::Test {
  protected:
    // The prefix and the syntax outlive a test. Without this reset a prefix set in one case would
    // appear in the expected texts of the next, even when the case ended early on a failed
    // assertion.
    void TearDown() override {
        setPrintPrefix(nullptr);
        setMatrixSyntax(nullptr);
    }
};

TEST_F(DbmPrinter, BoundAndValueTexts) {
    // The value of infinity is 1073741823, and the lowest bit of the raw number chooses between
    // "<" and "<=". The smallest 32-bit integer halves to -1073741824, one below -INF, so it and
    // its odd neighbour have no legal value but still show their strictness.
    const std::vector<std::pair<RawBound, std::string>> bounds = {
        {lessEqual(3), "<=3"},
        {infinity, "<INF"},
        {lessThan(-2), "<-2"},
        {lessEqualZero, "<=0"},
        {lessThan(-1073741823), "<-INF"},
        {0x7fffffff, "<=INF"},
        {std::numeric_limits<int32_t>::min(), "<illegal"},
        {std::numeric_limits<int32_t>::min() + 1, "<=illegal"},
    };
    for (const auto& entry : bounds) {
        const RawBound bound = entry.first;
        EXPECT_EQ(printed([&](std::ostream& out) { printBound(out, bound); }), entry.second) << bound;
    }
    // Plain values are not raw bounds and are not halved: 1073741823 itself is INF, 1073741822 is
    // still printed as a number, and what lies beyond INF on either side is illegal.
    const std::vector<std::pair<int32_t, std::string>> values = {
        {1073741823, "INF"},
        {-1073741823, "-INF"},
        {-7, "-7"},
        {1073741822, "1073741822"},
        {std::numeric_limits<int32_t>::max(), "illegal"},
        {std::numeric_limits<int32_t>::min(), "illegal"},
    };
    for (const auto& entry : values) {
        const int32_t value = entry.first;
        EXPECT_EQ(printed([&](std::ostream& out) { printValue(out, value); }), entry.second) << value;
    }
}

TEST_F(DbmPrinter, VectorsAndConstraints) {
    const RawBound bounds[] = {lessEqual(3), infinity, lessThan(0)};
    const int32_t values[] = {4, noBound, 0};
    const ClockConstraint constraints[] = {{1, 0, lessEqual(3)}, {0, 2, lessThan(-1)}};
    EXPECT_EQ(printed([&](std::ostream& out) { printBoundVector(out, bounds, 3); }), "[<=3 <INF <0]");
    EXPECT_EQ(printed([&](std::ostream& out) { printBoundVector(out, bounds, 0); }), "[]");
    EXPECT_EQ(printed([&](std::ostream& out) { printValueVector(out, values, 3); }), "[4 -INF 0]");
    // A list of constraints shows bare clock numbers in parentheses, while the stream operator of
    // a single constraint writes clock names such as x1.
    EXPECT_EQ(printed([&](std::ostream& out) { printConstraints(out, constraints, 2); }),
              "(1)-(0)<=3 (0)-(2)<-1");
    EXPECT_EQ(printed([&](std::ostream& out) { printConstraints(out, constraints, 0); }), "");
    EXPECT_EQ(streamed(ClockConstraint{1, 2, lessEqual(3)}), "x1-x2<=3");
}

TEST_F(DbmPrinter, MatrixRowsEndInABackslashBehindThePrefix) {
    Zone zone = makeZone(2, {atMost(1, 5)});
    // A tab follows every entry, the last one included, before the backslash that ends the row.
    EXPECT_EQ(printed([&](std::ostream& out) { printMatrix(out, zone.data(), 2); }),
              "<=0\t<=0\t\\\n<=5\t<=0\t\\\n");
    EXPECT_EQ(printed([&](std::ostream& out) { printMatrix(out, nullptr, 2); }), "");
    setPrintPrefix("# ");
    EXPECT_EQ(streamed(matrix_t(zone.data(), 2)), "# <=0\t<=0\t\\\n# <=5\t<=0\t\\\n");
    // A matrix_t made from a dimension alone has no entries to show, and prints nothing even
    // though a prefix is set.
    EXPECT_EQ(streamed(matrix_t(2)), "");
}

TEST_F(DbmPrinter, DifferenceHighlightsEntriesThatDiffer) {
    Zone a = makeZone(2, {atMost(1, 5)});
    Zone b = makeZone(2, {atMost(1, 3)});
    // Both matrices are written in turn with an empty line between them. Tabs only separate
    // entries here, rows have no backslash, and just the entry in row 1, column 0 is coloured,
    // since 5 and 3 differ there.
    std::string expected = "DBM diff 2x2:\n<=0\t<=0\n" + std::string(red) + "<=5" + plain +
                           "\t<=0\n\n<=0\t<=0\n" + red + "<=3" + plain + "\t<=0\n";
    EXPECT_EQ(printed([&](std::ostream& out) { printDifference(out, a.data(), b.data(), 2); }), expected);
    // At dimension 0 the header and the separating empty line remain.
    EXPECT_EQ(printed([&](std::ostream& out) { printDifference(out, a.data(), b.data(), 0); }),
              "DBM diff 0x0:\n\n");
}

TEST_F(DbmPrinter, ClosureCheckComparesWithTheClosureAndWarnsWhenEmpty) {
    // x <= 5 and y - x <= 1 leave y <= 6 unclosed.
    std::vector<RawBound> open = makeZone(3, {});
    open[1 * 3 + 0] = lessEqual(5);
    open[2 * 3 + 1] = lessEqual(1);
    std::string check = printed([&](std::ostream& out) { printClosureCheck(out, open.data(), 3); });
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // that tolerates whatever follows.
    EXPECT_EQ(check.rfind("DBM diff 3x3:\n", 0), 0u) << check;
    // The missing bound on y appears twice in colour: as infinity in the matrix as given and as 6
    // in its closure, from 5 + 1.
    EXPECT_NE(check.find(std::string(red) + "<INF" + plain), std::string::npos) << check;
    EXPECT_NE(check.find(std::string(red) + "<=6" + plain), std::string::npos) << check;

    std::vector<RawBound> contradictory = makeZone(2, {atLeast(1, 3)});
    // The entry is written directly, because the contradiction x >= 3 and x <= 1 has to be left
    // for the printer's own closure to find.
    contradictory[1 * 2 + 0] = lessEqual(1);
    check = printed([&](std::ostream& out) { printClosureCheck(out, contradictory.data(), 2); });
    EXPECT_EQ(check.rfind(std::string(red) + "Warning: empty DBM!" + plain + " DBM diff 2x2:\n", 0), 0u)
        << check;
}

TEST_F(DbmPrinter, FederationHeaderInItsThreeCases) {
    Zone low = makeZone(2, {atMost(1, 2)});
    Zone high = makeZone(2, {atLeast(1, 5)});
    // The federation starts with low, and the pushed matrix is printed before it: the expected
    // texts below list x1 >= 5 first.
    fed_t two(low.data(), 2);
    two.pushNode(FedNode::create(nullptr, matrix_t(high.data(), 2)));

    EXPECT_EQ(streamed(fed_t(3)), "0 DBM 3x3{}");
    // With a single entry per row there is neither tab nor backslash, so dimension 1 has its own
    // layout.
    EXPECT_EQ(streamed(fed_t(makeZone(1, {}).data(), 1)), "1 DBM 1x1 {\n<=0\n}");
    EXPECT_EQ(streamed(fed_t(low.data(), 2)), "1 DBM 2x2 {\n<=0\t<=0\t\\\n<=2\t<=0\t\\\n}");
    setPrintPrefix("> ");
    // The prefix goes before matrix rows, the separating comma and the closing brace, but not
    // before the header. The header uses the plural from two matrices on.
    EXPECT_EQ(streamed(two),
              "2 DBMs 2x2 {\n> <=0\t<=-5\t\\\n> <INF\t<=0\t\\\n> ,\n> <=0\t<=0\t\\\n> <=2\t<=0\t\\\n> }");
}

TEST_F(DbmPrinter, FederationInMatrixSyntax) {
    Zone low = makeZone(2, {atMost(1, 2)});
    Zone high = makeZone(2, {atLeast(1, 5)});
    fed_t two(low.data(), 2);
    two.pushNode(FedNode::create(nullptr, matrix_t(high.data(), 2)));
    int enabled = 1;
    // The setting is passed by pointer: a pointer to 1 turns the matrix syntax on, and null
    // returns to the default text, as the last expectation shows.
    setMatrixSyntax(&enabled);

    EXPECT_EQ(streamed(fed_t(3)), "Fed(3) {}");
    EXPECT_EQ(streamed(fed_t(makeZone(1, {}).data(), 1)), "Fed(1) { matrix\\\n<=0 }");
    EXPECT_EQ(streamed(fed_t(low.data(), 2)), "Fed(2) { matrix\\\n<=0\t<=0\t\\\n<=2\t<=0\t\\\n}");
    // Square brackets appear only around a list of several matrices; a single matrix stands
    // directly inside the braces.
    EXPECT_EQ(
        streamed(two),
        "Fed(2) {[\n matrix\\\n<=0\t<=-5\t\\\n<INF\t<=0\t\\\n,matrix\\\n<=0\t<=0\t\\\n<=2\t<=0\t\\\n]}");
    setMatrixSyntax(nullptr);
    EXPECT_EQ(streamed(fed_t(3)), "0 DBM 3x3{}");
}

TEST_F(DbmPrinter, ChainSeparatesItsMatrices) {
    Zone low = makeZone(2, {atMost(1, 2)});
    Zone high = makeZone(2, {atLeast(1, 5)});
    fed_t two(low.data(), 2);
    two.pushNode(FedNode::create(nullptr, matrix_t(high.data(), 2)));
    // A chain is printed from a bare node, so there is no header, and the dimension has to be
    // given. Matrices are separated by an empty line, and a null node is an empty chain.
    EXPECT_EQ(printed([&](std::ostream& out) { printChain(out, two.begin().getNode(), 2); }),
              "{\n<=0\t<=-5\t\\\n<INF\t<=0\t\\\n\n<=0\t<=0\t\\\n<=2\t<=0\t\\\n}\n");
    EXPECT_EQ(printed([&](std::ostream& out) { printChain(out, nullptr, 2); }), "{\n}\n");
}

TEST_F(DbmPrinter, FilePrintersWriteTheStreamText) {
    Zone a = makeZone(3, {atMost(1, 5), atLeast(2, 1)});
    Zone b = makeZone(3, {atMost(1, 3)});
    // The smallest integer here and the largest in the next array bring the "illegal" texts into
    // the comparison along with INF and -INF.
    const RawBound bounds[] = {lessEqual(3), infinity, std::numeric_limits<int32_t>::min()};
    const int32_t values[] = {4, noBound, std::numeric_limits<int32_t>::max()};
    const ClockConstraint constraints[] = {{1, 0, lessEqual(3)}, {0, 2, lessThan(-1)}};
    fed_t federation(a.data(), 3);
    federation.pushNode(FedNode::create(nullptr, matrix_t(b.data(), 3)));
    // The prefix is set before the comparison so that a FILE* printer that ignored it would differ
    // from its stream twin.
    setPrintPrefix("| ");

    struct Twin {
        const char* name;
        std::function<void(std::ostream&)> toStream;
        std::function<void(FILE*)> toFile;
    };
    // The callbacks refer to the local matrices, arrays and federation by reference, so the table
    // must not outlive this test body.
    const std::vector<Twin> twins = {
        {"bound", [&](std::ostream& o) { printBound(o, bounds[0]); },
         [&](FILE* f) { printBound(f, bounds[0]); }},
        {"value", [&](std::ostream& o) { printValue(o, values[1]); },
         [&](FILE* f) { printValue(f, values[1]); }},
        {"bound vector", [&](std::ostream& o) { printBoundVector(o, bounds, 3); },
         [&](FILE* f) { printBoundVector(f, bounds, 3); }},
        {"value vector", [&](std::ostream& o) { printValueVector(o, values, 3); },
         [&](FILE* f) { printValueVector(f, values, 3); }},
        {"constraints", [&](std::ostream& o) { printConstraints(o, constraints, 2); },
         [&](FILE* f) { printConstraints(f, constraints, 2); }},
        {"matrix", [&](std::ostream& o) { printMatrix(o, a.data(), 3); },
         [&](FILE* f) { printMatrix(f, a.data(), 3); }},
        {"difference", [&](std::ostream& o) { printDifference(o, a.data(), b.data(), 3); },
         [&](FILE* f) { printDifference(f, a.data(), b.data(), 3); }},
        {"closure check", [&](std::ostream& o) { printClosureCheck(o, a.data(), 3); },
         [&](FILE* f) { printClosureCheck(f, a.data(), 3); }},
        {"chain", [&](std::ostream& o) { printChain(o, federation.begin().getNode(), 3); },
         [&](FILE* f) { printChain(f, federation.begin().getNode(), 3); }},
    };
    for (const Twin& twin : twins) {
        std::string expected = printed(twin.toStream);
        // Without this check a pair of printers that both wrote nothing would pass as equal.
        EXPECT_FALSE(expected.empty()) << twin.name;
        EXPECT_EQ(printedToFile(twin.toFile), expected) << twin.name;
    }
}

}  // namespace
}  // namespace dbm
