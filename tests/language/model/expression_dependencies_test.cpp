/*
 * Checks which symbols an expression designates, writes and reads, and how copying and
 * substitution treat shared nodes, symbols and types. The fixture declares a handful of int
 * symbols in one block, and its helpers build small trees from them. For calls, the collecting
 * methods combine what the tree shows with the sets of writes and reads stored on the called
 * function, so those sets must be filled before a call is examined. The last test runs the same
 * collection over a statement body through visitors.
 */
#include "language/model/collecting_visitors.h"
#include "language/model/declarations.h"
#include "language/model/expression.h"
#include "language/model/statement.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Ardun {
namespace {

class DependenciesTest : public ::testing::Test {
  protected:
    // The block and the int type have to stay above the symbols: members are initialised in order
    // of declaration, and declare uses both of them.
    declarations_t block = blockWithFrame();
    type_t intType = type_t::createPrimitive(INT);
    ident_t a = declare("a");
    ident_t b = declare("b");
    ident_t c = declare("c");
    ident_t g = declare("g");
    ident_t i = declare("i");
    ident_t x = declare("x");
    ident_t y = declare("y");

    static declarations_t blockWithFrame() {
        declarations_t declarations;
        declarations.frame = scope_t::create();
        return declarations;
    }

    ident_t declare(const std::string& name) { return block.frame.addSymbol(name, intType); }

    static expression_t id(const ident_t& symbol) { return expression_t::createIdentifier(symbol); }
    static expression_t constant(int32_t value) { return expression_t::createConstant(value); }

    // f(ref int p, int q), writing g and reading y.
    function_t& declareFunction() {
        type_t type =
            type_t::createFunction(intType, {type_t::createPrefix(intType, REF), intType}, {"p", "q"});
        function_t* function = nullptr;
        block.addFunction(type, "f", function);
        // The function has no body to derive these sets from, so they are filled by hand. Calls
        // built later pick up g as written and y as read.
        function->changes.insert(g);
        function->depends.insert(y);
        return *function;
    }

    // The callee becomes child 0 and the arguments follow it. Their number is not compared with
    // the parameters, so a test may pass fewer.
    static expression_t call(const function_t& function, std::vector<expression_t> arguments) {
        arguments.insert(arguments.begin(), id(function.uid));
        return expression_t::createNary(CALL, arguments);
    }
};

using Symbols = std::set<ident_t>;

TEST_F(DependenciesTest, LvalueOfAnArrayElementIsTheArrayThroughBothBranches) {
    // This is (c ? a : b)[i]. Either array may be the one written, so both count, while c and i
    // merely select the element and do not.
    expression_t element = expression_t::createBinary(
        ARRAY_INDEX, expression_t::createTernary(INLINE_IF, id(c), id(a), id(b)), id(i));
    Symbols designated;
    element.collectLvalueSymbols(designated);
    EXPECT_EQ((Symbols{a, b}), designated);

    EXPECT_TRUE(element.designatesAnyOf({b}));
    EXPECT_FALSE(element.designatesAnyOf({c, i}));

    // A post-increment yields the old value and designates nothing, while a pre-increment yields
    // the variable itself. A comma stands for its right operand and an assignment for its left.
    // The trees with missing children must give an empty set, not reach for an operand that is
    // absent.
    const struct {
        std::string name;
        expression_t expression;
        Symbols designated;
    } cases[] = {
        {"post-increment", expression_t::createUnary(POST_INCREMENT, id(a)), {}},
        {"pre-increment", expression_t::createUnary(PRE_INCREMENT, id(a)), {a}},
        {"comma", expression_t::createBinary(COMMA, id(a), id(b)), {b}},
        {"field", expression_t::createDot(id(a), 1), {a}},
        {"assignment", expression_t::createBinary(ASSIGN_ADD, id(a), id(b)), {a}},
        {"empty", expression_t(), {}},
        {"field without its record", expression_t(DOT, {}), {}},
        {"assignment to nothing", expression_t::createBinary(ASSIGN, expression_t(DOT, {}), id(b)), {}},
        {"inline if without its branches", expression_t::createBinary(INLINE_IF, id(c), id(a)), {}},
        {"comma without its right operand", expression_t::createUnary(COMMA, id(a)), {}},
    };
    for (const auto& c : cases) {
        Symbols found;
        c.expression.collectLvalueSymbols(found);
        EXPECT_EQ(c.designated, found) << c.name;
    }
    // A call without a callee writes nothing it would have to look up.
    EXPECT_FALSE(expression_t(CALL, {}).hasSideEffects());
}

TEST_F(DependenciesTest, ChangesOfACallAddTheFunctionsWritesAndItsReferenceArguments) {
    function_t& f = declareFunction();
    // Here x is bound to the reference parameter p and counts as written, y is passed by value and
    // does not, and g comes from the function's own set.
    expression_t fOfXY = call(f, {id(x), id(y)});
    Symbols changes;
    fOfXY.collectChanges(changes);
    EXPECT_EQ((Symbols{g, x}), changes);
    EXPECT_TRUE(fOfXY.hasSideEffects());
    EXPECT_TRUE(fOfXY.changesAnyOf({x}));
    EXPECT_FALSE(fOfXY.changesAnyOf({y}));

    // A constant reference parameter does not count as written.
    type_t constRef = type_t::createPrefix(type_t::createPrefix(intType, CONSTANT), REF);
    // The reader's set of writes is left empty, so a side effect could come only from its
    // reference argument.
    function_t* reader = nullptr;
    block.addFunction(type_t::createFunction(intType, {constRef}, {"p"}), "h", reader);
    EXPECT_FALSE(call(*reader, {id(x)}).hasSideEffects());

    // A call of something that is not a declared function adds nothing of its own.
    expression_t notAFunction = expression_t::createNary(CALL, {id(a), id(x)});
    EXPECT_FALSE(notAFunction.hasSideEffects());
}

TEST_F(DependenciesTest, ChangesOfAnAssignmentIncludeItsSubexpressions) {
    // This is a[i++] = 0. Stopping at the assignment's target would find a but miss i, which
    // changes inside the index.
    expression_t assignment = expression_t::createBinary(
        ASSIGN,
        expression_t::createBinary(ARRAY_INDEX, id(a), expression_t::createUnary(POST_INCREMENT, id(i))),
        constant(0));
    Symbols changes;
    assignment.collectChanges(changes);
    EXPECT_EQ((Symbols{a, i}), changes);

    EXPECT_FALSE(expression_t::createBinary(ADD, id(a), id(b)).hasSideEffects());
    EXPECT_FALSE(expression_t().hasSideEffects());
}

TEST_F(DependenciesTest, DependenciesOfACallAddTheFunctionsReadsAndRandomIsMarkedOnRequest) {
    function_t& f = declareFunction();
    Symbols reads;
    // The callee's own symbol counts as read, next to the argument x and the function's stored
    // read y. The stored write g does not appear.
    call(f, {id(x)}).collectDependencies(reads);
    EXPECT_EQ((Symbols{f.uid, x, y}), reads);

    // A random draw reads no variable, so on request an empty symbol goes into the set as its
    // mark. The constant operand adds nothing, which leaves the unmarked set empty.
    expression_t draw = expression_t::createUnary(RANDOM, constant(5));
    Symbols marked;
    draw.collectDependencies(marked, true);
    EXPECT_EQ((Symbols{ident_t()}), marked);
    Symbols unmarked;
    draw.collectDependencies(unmarked, false);
    EXPECT_TRUE(unmarked.empty());

    EXPECT_TRUE(call(f, {id(x)}).dependsOnAnyOf({y}));
    EXPECT_FALSE(call(f, {id(x)}).dependsOnAnyOf({g}));
}

TEST_F(DependenciesTest, UsesDoubleForDoubleTypesAndBuiltInFunctions) {
    EXPECT_FALSE(expression_t().usesDouble());
    EXPECT_FALSE(expression_t::createBinary(ADD, id(a), constant(1)).usesDouble());
    EXPECT_TRUE(expression_t::createBinary(ADD, id(a), expression_t::createDouble(0.5)).usesDouble());
    // The operand is an int and the tree holds no double, so the kind of the built-in function
    // decides here.
    EXPECT_TRUE(expression_t::createUnary(FLOOR, id(a)).usesDouble());
}

TEST_F(DependenciesTest, CopiesKeepFieldsAndShareOrRenewAsTheyPromise) {
    expression_t half = expression_t::createDouble(2.5);
    EXPECT_EQ(2.5, half.clone().getDoubleValue());
    EXPECT_EQ(2.5, half.deepClone().getDoubleValue());

    expression_t sum = expression_t::createBinary(ADD, id(a), id(b), position_t(3, 8), intType);
    expression_t shallow = sum.clone();
    // Comparing expressions with == asks whether they are the same node, while equal compares
    // their content. A shallow clone is a new top node over the same children; a deep clone renews
    // the children too.
    EXPECT_NE(sum, shallow);
    EXPECT_EQ(sum[0], shallow[0]);
    EXPECT_EQ(position_t(3, 8), shallow.getPosition());
    EXPECT_EQ(intType, shallow.getType());

    expression_t deep = sum.deepClone();
    EXPECT_NE(sum[0], deep[0]);
    EXPECT_TRUE(sum.equal(deep));

    expression_t renamed = sum.cloneReplacingSymbol(a, c);
    EXPECT_EQ(c, renamed[0].getSymbol());
    EXPECT_EQ(b, renamed[1].getSymbol());
    EXPECT_EQ(a, sum[0].getSymbol());
}

TEST_F(DependenciesTest, CloneIntoScopesResolvesNamesInTheFirstScopeThenTheSecond) {
    scope_t first = scope_t::create();
    ident_t firstA = first.addSymbol("a", intType);
    scope_t second = scope_t::create();
    ident_t secondB = second.addSymbol("b", intType);
    scope_t elsewhere = scope_t::create();
    ident_t unknown = elsewhere.addSymbol("nowhere", intType);

    // The symbols are looked up again by name: a is found in the first scope, b only in the
    // second, and the last one in neither. That one stays an identifier node but loses its symbol.
    expression_t tree = expression_t::createTernary(INLINE_IF, id(a), id(b), id(unknown));
    expression_t moved = tree.cloneIntoScopes(first, second);
    EXPECT_EQ(firstA, moved[0].getSymbol());
    EXPECT_EQ(secondB, moved[1].getSymbol());
    EXPECT_EQ(IDENTIFIER, moved[2].getKind());
    EXPECT_EQ(ident_t(), moved[2].getSymbol());

    // An empty second scope is allowed, and a name the first scope lacks then ends without a
    // symbol.
    EXPECT_EQ(ident_t(), id(b).cloneIntoScopes(first, scope_t()).getSymbol());
}

TEST_F(DependenciesTest, SubstituteSharesUnchangedLeaves) {
    expression_t xPlusY = expression_t::createBinary(ADD, id(x), id(y));
    expression_t two = constant(2);
    // Only the path to the replaced leaf is rebuilt: the sum is new, the leaf x is shared, the
    // replacement goes in as the very node passed, and the original still holds y.
    expression_t result = xPlusY.substitute(y, two);
    EXPECT_NE(xPlusY, result);
    EXPECT_EQ(ADD, result.getKind());
    EXPECT_EQ(xPlusY[0], result[0]);
    EXPECT_EQ(two, result[1]);
    EXPECT_EQ(y, xPlusY[1].getSymbol());

    EXPECT_EQ(two, id(y).substitute(y, two));
    expression_t leaf = constant(7);
    EXPECT_EQ(leaf, leaf.substitute(y, two));
    EXPECT_TRUE(expression_t().substitute(y, two).empty());
}

TEST_F(DependenciesTest, TypeSubstitutionRewritesTheBoundsItHolds) {
    // The bound x - 1 sits three levels down, in the size of an array inside a record, so
    // substitution has to descend through all of them.
    type_t range =
        type_t::createRange(intType, constant(0), expression_t::createBinary(SUBTRACT, id(x), constant(1)));
    type_t array = type_t::createArray(intType, range);
    type_t record = type_t::createRecord({array}, {"field"});

    type_t copy = record.substitute(x, constant(4));
    EXPECT_NE(record, copy);
    EXPECT_EQ("field", copy.getLabel(0));
    // The new bound stays the unevaluated text "4 - 1", and the declaration text takes the array
    // size 4 from it.
    EXPECT_EQ("int[4]", copy.get(0).toDeclarationString());
    EXPECT_EQ("4 - 1", copy.get(0).getArraySize().getRange().second.toString());
    EXPECT_EQ("x - 1", array.getArraySize().getRange().second.toString());
    EXPECT_EQ(type_t(), type_t().substitute(x, constant(4)));
}

TEST_F(DependenciesTest, CollectingVisitorsGatherTheWritesAndReadsOfABody) {
    function_t& f = declareFunction();
    BlockStatement body(scope_t::createChild(block.frame));
    // The variable lives in the function's list, but the visitors receive the body alone. The
    // symbol in the body's frame therefore carries a pointer to it, which leads to the initialiser
    // c.
    variable_t& local = f.variables.emplace_back();
    local.expr = id(c);
    local.uid = body.frame.addSymbol("local", intType, &local);
    body.append(std::make_unique<ExprStatement>(expression_t::createBinary(ASSIGN, id(a), id(b))));
    body.append(std::make_unique<ReturnStatement>(call(f, {id(x)})));

    Symbols changes;
    CollectChangesVisitor changesVisitor(changes);
    body.accept(&changesVisitor);
    EXPECT_EQ((Symbols{a, g, x}), changes);

    Symbols reads;
    CollectDependenciesVisitor readsVisitor(reads);
    body.accept(&readsVisitor);
    // The assigned symbol a counts as read as well as written, c comes from the initialiser, and y
    // from the called function's stored reads.
    EXPECT_EQ((Symbols{a, b, c, x, y, f.uid}), reads);
}

}  // namespace
}  // namespace Ardun
