// The analyser on laid-out models: value ranges of expressions, the cells they designate, read and
// write.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/expression_analyser.h"
#include "compiler/symbol.h"
#include "support/compiled_model.h"

namespace {

using Ardun::bounds_t;
using Ardun::expression_t;
using compiler_testing::CompiledModel;
using compiler_testing::document;
using compiler_testing::process;
using compiler_testing::update;

// The full 32-bit range is what the tests expect when a result may wrap or when no rule applies.
// It is wider than the -32767..32767 of a plain int variable, so the two cannot be mixed up in an
// expected value.
constexpr int32_t intMin = std::numeric_limits<int32_t>::min();
constexpr int32_t intMax = std::numeric_limits<int32_t>::max();

// Writes a range as "[0, 5]" for the failure messages of the range tests.
std::string text(const bounds_t& range) {
    std::ostringstream out;
    out << '[' << range.lower << ", " << range.upper << ']';
    return out.str();
}

// The ranges are picked for their edges: x has no negative values, y spans zero, i starts at 1 and
// runs past the last index 2 of arr and ks, and k lies outside the -32767..32767 of a plain int
// variable.
const std::string rangeDeclarations =
    "int[0,5] x; int[-2,3] y; int v; bool b; int arr[3]; int[1,5] i; const int k = 100000; "
    "const int ks[3] = {4, -1, 7}; typedef int[0,3] id_t; id_t t; typedef scalar[3] s_t; s_t s;";

// The update of a model with the declarations, its globals laid out.
struct AnalysedUpdate {
    AnalysedUpdate(const std::string& declarations, const std::string& expression)
        : model(document(declarations, process("P", "", update(expression)), "system P;")) {
        // A fatal assertion cannot be used in a constructor, so errors are recorded together with
        // the expression and the layout is left out. Tests that loop over cases then look at
        // model.system before they use the analyser.
        EXPECT_EQ(std::vector<std::string>{}, model.errors()) << expression;
        if (model.errors().empty()) model.layOutGlobals();
    }
    ExpressionAnalyser& analyser() { return *model.compiler->getAnalyser(); }
    expression_t expression() const { return model.firstUpdate(); }

    CompiledModel model;
};

// The bounds must match exactly, though a rule may be wider than the values need: x % 4 is
// expected as 0..4. For x - y the ends come from opposite corners, 0 - 3 = -3 and 5 - (-2) = 7. An
// assignment is cut to the range of its target: ++x computes 1..6 and gives 1..5, and x = y meets
// -2..3 with 0..5 and gives 0..3.
TEST(ExpressionAnalyser, RangesHoldEveryValueTheExpressionCanTake) {
    struct Case {
        std::string expression;
        bounds_t expected;
    };
    const bounds_t full(intMin, intMax);
    // Worked values for the less obvious cases: in ks[i + 1] the index runs over 2..6, of which
    // just element 2 exists, hence 7 alone. (x - 3) >> i shifts -3..2 by 1..5, with the extremes
    // -3 >> 1 = -2 and 2 >> 1 = 1. In -4 & -5 the largest magnitude 5 has three bits, so the mask
    // is 7 and the range -8..7. Negating x - 2147483647 - 1 can give 2147483648, which does not
    // fit.
    const std::vector<Case> cases = {
        {"x + 1", {1, 6}},
        {"x - y", {-3, 7}},
        {"10 / y", {-10, 10}},
        {"x % 4", {0, 4}},
        {"7 % 3", {1, 1}},
        {"x < 10", {1, 1}},
        {"x == 3", {0, 1}},
        {"!x", {0, 1}},
        {"!(x + 1)", {0, 0}},
        {"v", {-32767, 32767}},
        {"sum (j : int[1,3]) j", {6, 6}},
        {"sum (j : int[1,3]) j * x", {0, 30}},
        // An empty sum is 0.
        {"sum (j : int[3,1]) j", {0, 0}},
        {"-x", {-5, 0}},
        {"b", {0, 1}},
        {"t", {0, 3}},
        {"s", {0, 2}},
        {"y = 1, x", {0, 5}},
        {"x++", {0, 5}},
        {"++x", {1, 5}},
        {"--x", {0, 4}},
        {"x = y", {0, 3}},
        {"x += 1", {1, 5}},
        // A boolean stores 5 as 1.
        {"b = 5", {1, 1}},
        {"arr[i]", {-32767, 32767}},
        // Constants by their values, an array of them by all that the index reaches.
        {"k", {100000, 100000}},
        {"ks[i]", {-1, 7}},
        {"ks[i - 1]", {-1, 7}},
        {"ks[i + 1]", {7, 7}},
        // The conditional joins its branches.
        {"b ? x : y", {-2, 5}},
        // Results that can leave 32 bits wrap in the machine: the whole range.
        {"x + 2147483647", full},
        {"x * 1000000000", full},
        {"-(x - 2147483647 - 1)", full},
        // Shifts take the corners of both operands; a count outside 0..31 gives the whole range.
        {"x << 2", {0, 20}},
        {"(x - 3) >> i", {-2, 1}},
        {"x << y", full},
        // Bitwise operators: the mask of the bit length of the largest magnitude.
        {"-1 & 5", {0, 7}},
        {"-4 & -5", {-8, 7}},
        {"8 & 8", {0, 15}},
        {"x | y", {-8, 7}},
        {"x ^ 8", {0, 15}},
        // A remainder by the single value 0 takes the general rule.
        {"x % 0", {0, 0}},
        // No rule of its own.
        {"x xor b", full},
    };
    for (const Case& c : cases) {
        AnalysedUpdate analysed(rangeDeclarations, c.expression);
        // The constructor has already reported the errors of such a case; skipping it lets the
        // remaining cases run.
        if (analysed.model.system == nullptr) continue;
        const bounds_t range = analysed.analyser().getRange(analysed.expression());
        EXPECT_EQ(c.expected, range) << c.expression << " gives " << text(range);
    }
}

// The NUMOF nodes are built by hand on operands taken from a parsed expression, so their symbols
// belong to the laid-out model.
TEST(ExpressionAnalyser, AnExpressionWithoutARuleHasTheWholeRange) {
    AnalysedUpdate analysed(rangeDeclarations, "x + 1");
    const expression_t count = expression_t::createUnary(Ardun::NUMOF, analysed.expression()[0], {},
                                                         Ardun::type_t::createPrimitive(Ardun::INT));
    EXPECT_EQ(bounds_t(intMin, intMax), analysed.analyser().getRange(count));
    // Through an operator, the operand's whole range propagates.
    const expression_t countPlusOne =
        expression_t::createBinary(Ardun::LESS, count, analysed.expression()[1]);
    // The comparison is count < 1. With an operand that may be anything, both outcomes stay
    // possible, whereas x < 10 is settled as 1 in the test above.
    EXPECT_EQ(bounds_t(0, 1), analysed.analyser().getRange(countPlusOne));
    // An int declared without a range (a constant) is laid out with the whole range.
    EXPECT_EQ(bounds_t(intMin, intMax), analysed.analyser().getRange(analysed.model.global("k")->type));
    // This overload takes a type instead of an expression. The plain int variable v keeps its
    // narrower default range, unlike the constant k just above.
    EXPECT_EQ(bounds_t(-32767, 32767), analysed.analyser().getRange(analysed.model.global("v")->type));
    // A type without a range has none.
    EXPECT_THROW(analysed.analyser().getRange(Ardun::type_t::createPrimitive(Ardun::CLOCK)),
                 UndefinedRangeException);
}

// Both n and m receive the argument 4, so the difference between 4..4 and the range of a plain int
// comes from the const alone. For m = m - 1 the difference spans -32768..32766, and the lower end
// is cut to the -32767 that m can hold.
TEST(ExpressionAnalyser, ParametersTakeTheRangesOfTheirArguments) {
    struct Case {
        std::string parameter;
        bounds_t expected;
    };
    // A reference denotes its argument's declaration; a constant holds its argument's value; a value
    // parameter the process may assign holds any value of its type.
    const std::vector<Case> cases = {
        {"r", {2, 9}},
        {"n", {4, 4}},
        {"m", {-32767, 32767}},
        {"m = m - 1", {-32767, 32766}},
        {"cr", {100000, 100000}},
    };
    for (const Case& c : cases) {
        CompiledModel model(
            document("int[2,9] w; const int k = 100000;",
                     process("P", "int[2,9] &r, const int n, int m, const int &cr", update(c.parameter)),
                     "P1 = P(w, 4, 4, k); system P1;"));
        // The layout and the frame below need a model without errors, so a failure here ends the
        // whole test, not just this case.
        ASSERT_EQ(std::vector<std::string>{}, model.errors());
        model.layOutGlobals();
        // The parameters belong to the process instance P1, whose symbol exists as a global of the
        // laid-out model. It is made the compiler's frame before the analyser is asked about
        // expressions that use them.
        model.compiler->setFrame(model.global("P1"));
        const bounds_t range = model.compiler->getAnalyser()->getRange(model.firstUpdate());
        EXPECT_EQ(c.expected, range) << c.parameter << " gives " << text(range);
    }
}

// Cells by the names of global declarations, "arr[1]" for an element of a one-cell array, "f.k" for
// the one-cell member k of f.
class CellNames {
  public:
    // Keeps a reference to the model, which therefore has to outlive this object. The offsets are
    // looked up at each call, so the globals must be laid out by then.
    explicit CellNames(const CompiledModel& model) : model(model) {}
    CellSet operator()(const std::vector<std::string>& names) const {
        CellSet cells;
        for (const std::string& name : names) {
            // A dot is tested before a bracket, so a name is either a member, an element or a
            // whole variable; forms such as "rs[1].q" are not understood.
            const size_t bracket = name.find('[');
            const size_t dot = name.find('.');
            if (dot != std::string::npos) {
                Symbol* member = model.global(name.substr(0, dot))->getFirstChild();
                // The walk stops at nothing but a match, so the part after the dot has to be the
                // name of a child of that symbol.
                while (member->name != name.substr(dot + 1))
                    member = member->getNextSibling();
                cells.insert(member->getOffset());
            } else if (bracket == std::string::npos) {
                const Symbol* node = model.global(name);
                // A whole variable stands for all its cells: one for an int, three for arr.
                for (int32_t k = 0; k < node->size; ++k)
                    cells.insert(node->getOffset() + k);
            } else {
                const Symbol* array = model.global(name.substr(0, bracket));
                // The index is counted from the array's lower bound, and each element is taken as
                // one cell: with a lower bound of 0, arr[2] is the array's offset plus 2.
                cells.insert(array->getOffset() + std::stoi(name.substr(bracket + 1)) - array->lower);
            }
        }
        return cells;
    }

  private:
    const CompiledModel& model;
};

// With i in 1..5 and three elements in arr, arr[i] reaches elements 1 and 2 but never 0, which
// shows whether the index range is used.
const std::string cellDeclarations = "int[0,5] x; int[0,5] y; int g; int arr[3]; int[1,5] i; bool b; bool c;";

// The two sets answer different questions. Reads hold each cell that may be read, so x counts in b
// && (x = 1) even though that side can be skipped. Writes hold just what is written on every path,
// so the same expression writes nothing, while a conditional that assigns x in both branches does
// write x.
TEST(ExpressionAnalyser, ReadsAndWritesFollowTheEvaluation) {
    struct Case {
        std::string expression;
        std::vector<std::string> reads;
        std::vector<std::string> writes;
    };
    const std::vector<Case> cases = {
        // A variable is read only where its value is taken.
        {"x", {}, {}},
        {"x + 0", {"x"}, {}},
        {"arr[i] + 0", {"arr[1]", "arr[2]", "i"}, {}},
        {"arr[2] = 1", {}, {"arr[2]"}},
        // Two possible targets: nothing is certainly written.
        {"arr[i] = 1", {"i"}, {}},
        {"x = y", {"y"}, {"x"}},
        // A compound assignment reads its target.
        {"x += y", {"x", "y"}, {"x"}},
        {"x++", {"x"}, {"x"}},
        {"c ? (x = 1) : (x = 2)", {"c"}, {"x"}},
        {"c ? (x = 1) : (y = 2)", {"c"}, {}},
        // The right operand of && and || may be skipped; both read the assigned value.
        {"(x = 1) && b", {"x", "b"}, {"x"}},
        {"b && (x = 1)", {"b", "x"}, {}},
        {"(x = 1) || b", {"x", "b"}, {"x"}},
        {"x = 1, y = 2", {}, {"x", "y"}},
        // Built-in functions read their arguments.
        {"fabs(x) + 0", {"x"}, {}},
        {"!(b xor c)", {"b", "c"}, {}},
        {"sum (j : int[0,2]) arr[j]", {}, {}},
        {"sum (j : int[0,2]) arr[j] + 0", {"arr[0]", "arr[1]", "arr[2]"}, {}},
    };
    for (const Case& c : cases) {
        AnalysedUpdate analysed(cellDeclarations, c.expression);
        if (analysed.model.system == nullptr) continue;
        const CellNames cells(analysed.model);
        CellSet reads;
        CellSet writes;
        // Reads and writes are gathered by separate passes over the same expression, each into its
        // own set that starts empty.
        analysed.analyser().collectReads(analysed.expression(), reads);
        analysed.analyser().collectWrites(analysed.expression(), writes);
        EXPECT_EQ(cells(c.reads), reads) << c.expression;
        EXPECT_EQ(cells(c.writes), writes) << c.expression;
    }
}

// A variable standing alone is not a read, but as an element of a list its value is taken. The
// list is put together from the two operands of the parsed sum x + y.
TEST(ExpressionAnalyser, AListReadsItsElements) {
    AnalysedUpdate analysed(cellDeclarations, "x + y");
    const expression_t list =
        expression_t::createNary(Ardun::LIST, {analysed.expression()[0], analysed.expression()[1]});
    CellSet reads;
    CellSet writes;
    analysed.analyser().collectReads(list, reads);
    analysed.analyser().collectWrites(list, writes);
    EXPECT_EQ(CellNames(analysed.model)({"x", "y"}), reads);
    EXPECT_TRUE(writes.empty());
}

// The index range is cut to the elements that exist: i - 1 spans 0..4 and leaves 0..2, while i + 5
// spans 6..10 and leaves none. An assignment designates its target; a computed value such as x + 1
// designates no cell.
TEST(ExpressionAnalyser, IndicesDesignateTheElementsTheirRangeReaches) {
    struct Case {
        std::string expression;
        std::vector<std::string> cells;
    };
    const std::vector<Case> cases = {
        {"arr[i]", {"arr[1]", "arr[2]"}},
        {"arr[i + 5]", {}},
        {"arr[i - 1]", {"arr[0]", "arr[1]", "arr[2]"}},
        {"arr[2]", {"arr[2]"}},
        {"b ? x : y", {"x", "y"}},
        {"y = 1, x", {"x"}},
        {"x = 1", {"x"}},
        {"x + 1", {}},
    };
    for (const Case& c : cases) {
        AnalysedUpdate analysed(cellDeclarations, c.expression);
        if (analysed.model.system == nullptr) continue;
        PossibleCells designated;
        analysed.analyser().collectPossibleIndex(analysed.expression(), designated);
        CellSet cells;
        // A place is a base cell and the symbol found there, and it covers as many cells as that
        // symbol's size. Places are expanded to cells before they are compared with the names.
        for (const PossibleCell& place : designated) {
            for (int32_t k = 0; k < place.node->size; ++k)
                cells.insert(static_cast<int32_t>(place.base) + k);
        }
        EXPECT_EQ(CellNames(analysed.model)(c.cells), cells) << c.expression;
        // A single place is answered exactly when one was collected: arr[2] has one, arr[i] has
        // two, and x + 1 has none, so the last two give no value.
        EXPECT_EQ(designated.size() == 1,
                  analysed.analyser().singlePossibleIndex(analysed.expression()).has_value())
            << c.expression;
    }
}

// NUMOF has the whole 32-bit range, which is cut to the bounds of arr as any other index range is.
// The result is its three elements and not a failure or an endless list.
TEST(ExpressionAnalyser, AnIndexWithoutARangeRuleDesignatesEveryElement) {
    AnalysedUpdate analysed(cellDeclarations, "arr[i]");
    const expression_t count = expression_t::createUnary(Ardun::NUMOF, analysed.expression()[1], {},
                                                         Ardun::type_t::createPrimitive(Ardun::INT));
    const expression_t element =
        expression_t::createBinary(Ardun::ARRAY_INDEX, analysed.expression()[0], count);
    PossibleCells designated;
    analysed.analyser().collectPossibleIndex(element, designated);
    EXPECT_EQ(3u, designated.size());
}

// One assignment covers both sides: the target is a field behind a variable index, the value a
// field of a plain record.
TEST(ExpressionAnalyser, FieldsDesignateTheirCellsInEveryElementTheIndexReaches) {
    const std::string declarations =
        "typedef struct { int[0,3] p; int[1,2] q; } pair_t; pair_t r; pair_t rs[3]; int[1,2] j;";
    AnalysedUpdate analysed(declarations, "rs[j].q = r.p + 0");
    ASSERT_NE(nullptr, analysed.model.system);
    // The offset of r is also the cell of r.p, the first member, so it serves below as the cell
    // that is read.
    const int32_t r = analysed.model.global("r")->getOffset();
    const int32_t rs = analysed.model.global("rs")->getOffset();
    const int32_t j = analysed.model.global("j")->getOffset();
    const expression_t assignment = analysed.expression();
    ExpressionAnalyser& analyser = analysed.analyser();

    EXPECT_EQ(bounds_t(1, 2), analyser.getRange(assignment[0]));
    // The value r.p has 0..3 and the target q holds 1..2, so the assignment as a whole has the
    // overlap 1..2.
    EXPECT_EQ(bounds_t(1, 2), analyser.getRange(assignment));
    EXPECT_EQ(bounds_t(0, 3), analyser.getRange(assignment[1]));
    PossibleCells designated;
    analyser.collectPossibleIndex(assignment[0], designated);
    CellSet cells;
    for (const PossibleCell& place : designated)
        cells.insert(static_cast<int32_t>(place.base));
    // Each pair_t takes two cells with q in the second, so rs[j].q lies at rs + 2 * j + 1: 3 for j
    // = 1 and 5 for j = 2.
    EXPECT_EQ((CellSet{rs + 3, rs + 5}), cells);
    CellSet reads;
    CellSet writes;
    analyser.collectReads(assignment, reads);
    analyser.collectWrites(assignment, writes);
    EXPECT_EQ((CellSet{j, r}), reads);
    // Either of two elements may be the target, so no write is certain, although the index j above
    // counts as read.
    EXPECT_TRUE(writes.empty());
}

// The reference r has no cell of its own in the answer: reads and writes both name the caller's
// arr[1]. As the constant index leaves one possible target, the write is certain.
TEST(ExpressionAnalyser, AReferenceParameterDesignatesItsArgument) {
    CompiledModel model(document(cellDeclarations, process("P", "int &r", update("r = r + 1")),
                                 "P1 = P(arr[1]); system P1;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    model.layOutGlobals();
    model.compiler->setFrame(model.global("P1"));
    ExpressionAnalyser& analyser = *model.compiler->getAnalyser();
    CellSet reads;
    CellSet writes;
    analyser.collectReads(model.firstUpdate(), reads);
    analyser.collectWrites(model.firstUpdate(), writes);
    const CellNames cells(model);
    EXPECT_EQ(cells({"arr[1]"}), reads);
    EXPECT_EQ(cells({"arr[1]"}), writes);
}

// The argument w is read at the call even where the body never uses p. For the local constant k,
// the index is not narrowed to its initial value 1, so all three elements of arr count as read,
// along with the cell of k itself.
TEST(ExpressionAnalyser, ACallReadsItsArgumentsAndWhatTheBodyReads) {
    struct Case {
        std::string function;
        std::vector<std::string> reads;
    };
    const std::vector<Case> cases = {
        {"int f(int p) { return g + 1; }", {"w", "g"}},
        // The body's bare g is not a read, as x alone is not; a local's initialiser is analysed like any
        // expression.
        {"int f(int p) { return g; }", {"w"}},
        {"int f(int p) { int l = g + 0; return l; }", {"w", "g"}},
        // A constant local lives in a cell that each call sets: the index reaches what its type allows.
        {"int f(int p) { const int k = 1; return arr[k] + 0; }", {"w", "f.k", "arr[0]", "arr[1]", "arr[2]"}},
    };
    for (const Case& c : cases) {
        CompiledModel model(document("int g; int w; int[0,5] x; int arr[3];" + c.function,
                                     process("P", "", update("x = f(w)")), "system P;"));
        ASSERT_EQ(std::vector<std::string>{}, model.errors()) << c.function;
        model.layOutGlobals();
        CellSet reads;
        CellSet writes;
        model.compiler->getAnalyser()->collectReads(model.firstUpdate(), reads);
        model.compiler->getAnalyser()->collectWrites(model.firstUpdate(), writes);
        const CellNames cells(model);
        EXPECT_EQ(cells(c.reads), reads) << c.function;
        // Just the global that receives the result counts as written. Setting the parameter p or
        // the locals l and k must not show up here.
        EXPECT_EQ(cells({"x"}), writes) << c.function;
    }
}

}  // namespace
