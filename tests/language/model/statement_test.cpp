/*
 * Tests statement trees in four respects: the text they print, whether they count as returning,
 * the order in which visitors walk them, and who deletes nested statements. A statement owns its
 * children through unique_ptr, so trees are built from the inside out by moving finished parts
 * into their parent. In the table tests each case holds a function that builds its tree when the
 * loop reaches it. Visitors return an int32_t, which the walking tests use to see which statement
 * answered last.
 */
#include "language/model/statement.h"
#include "language/model/statement_visitor.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Ardun {
namespace {

class StatementTest : public ::testing::Test {
  protected:
    // Members are initialised in declaration order: frame and intType must stay above xSymbol, and
    // xSymbol above x, because each uses the earlier ones.
    scope_t frame = scope_t::create();
    type_t intType = type_t::createPrimitive(INT);
    ident_t xSymbol = frame.addSymbol("x", intType);
    expression_t x = expression_t::createIdentifier(xSymbol);

    static expression_t constant(int32_t value) { return expression_t::createConstant(value); }
    expression_t assignX(int32_t value) const {
        return expression_t::createBinary(ASSIGN, x, constant(value));
    }
    expression_t less(int32_t bound) const { return expression_t::createBinary(LESS, x, constant(bound)); }
    expression_t increment() const { return expression_t::createUnary(POST_INCREMENT, x); }

    // Returns a pointer to the base whatever S is, so any statement fits the same containers and
    // builder functions. Arguments are forwarded so that a body passed as a temporary is moved
    // into its new owner; a unique_ptr cannot be copied.
    template <class S, class... Arguments>
    static std::unique_ptr<Statement> make(Arguments&&... arguments) {
        return std::make_unique<S>(std::forward<Arguments>(arguments)...);
    }

    // Gives every block its own child scope of frame and empties the passed vector into it in
    // order.
    std::unique_ptr<BlockStatement> block(std::vector<std::unique_ptr<Statement>> statements) const {
        auto result = std::make_unique<BlockStatement>(scope_t::createChild(frame));
        for (auto& statement : statements)
            result->append(std::move(statement));
        return result;
    }

    template <class... S>
    std::unique_ptr<BlockStatement> blockOf(S... statements) const {
        // An initialiser list would have to copy its elements, which unique_ptr forbids. The fold
        // pushes them one by one from left to right, and with no arguments the block stays empty.
        std::vector<std::unique_ptr<Statement>> list;
        (list.push_back(std::move(statements)), ...);
        return block(std::move(list));
    }
};

TEST_F(StatementTest, PrintsEachStatementAsModelText) {
    type_t range = type_t::createRange(intType, constant(0), constant(3));
    // The label decides how the iteration prints its range: this symbol gives "i : R", while the
    // unlabelled one below spells out int[0,3]. The CONSTANT prefix shows in neither.
    ident_t named = frame.addSymbol("i", type_t::createPrefix(type_t::createLabel(range, "R"), CONSTANT));
    ident_t anonymous = frame.addSymbol("j", type_t::createPrefix(range, CONSTANT));

    // The prefix goes before each line of a statement, and nested bodies add four spaces to it. An
    // empty statement prints nothing, not even the prefix.
    const struct {
        std::string name;
        std::function<std::unique_ptr<Statement>()> build;
        std::string prefix;
        std::string text;
    } cases[] = {
        {"empty", [] { return make<EmptyStatement>(); }, "  ", ""},
        {"expression", [&] { return make<ExprStatement>(assignX(1)); }, "  ", "  x = 1;"},
        {"assert", [&] { return make<AssertStatement>(x); }, "", "assert(x);"},
        {"bare return", [] { return make<ReturnStatement>(); }, "", "return ;"},
        {"return", [&] { return make<ReturnStatement>(x); }, "", "return x;"},
        {"break", [] { return make<BreakStatement>(); }, "", "break;"},
        {"continue", [] { return make<ContinueStatement>(); }, "", "continue;"},
        {"for",
         [&] {
             return make<ForStatement>(assignX(0), less(3), increment(), blockOf(make<ExprStatement>(x)));
         },
         "", "for (x = 0; x < 3; x++)\n{\n    x;\n}"},
        {"while", [&] { return make<WhileStatement>(less(3), blockOf(make<ExprStatement>(increment()))); },
         "  ", "  while(x < 3)\n  {\n      x++;\n  }"},
        {"do-while",
         [&] { return make<DoWhileStatement>(blockOf(make<ExprStatement>(increment())), less(3)); }, "",
         "do {\n    x++;\n}while(x < 3);"},
        {"if-else",
         [&] {
             return make<IfStatement>(x, blockOf(make<ReturnStatement>(constant(1))),
                                      blockOf(make<ReturnStatement>(constant(0))));
         },
         "", "if (x)\n{\n    return 1;\n}else {\n    return 0;\n}"},
        {"if", [&] { return make<IfStatement>(x, blockOf(make<BreakStatement>()), nullptr); }, "  ",
         "  if (x)\n  {\n      break;\n  }"},
        {"iteration over a named range",
         [&] { return make<IterationStatement>(named, scope_t::create(), blockOf(make<ExprStatement>(x))); },
         "", "for (i : R)\n{\n    x;\n}"},
        {"iteration over a range written in place",
         [&] {
             return make<IterationStatement>(anonymous, scope_t::create(), blockOf(make<ExprStatement>(x)));
         },
         "", "for (j : int[0,3])\n{\n    x;\n}"},
        {"block with an empty statement",
         [&] {
             // A block printed on its own has no braces. Each statement is followed by a line
             // break, so the empty one in the middle leaves a blank line.
             return blockOf(make<ExprStatement>(increment()), make<EmptyStatement>(), make<ExprStatement>(x));
         },
         "", "x++;\n\nx;\n"},
        {"switch",
         [&] {
             auto statement = std::make_unique<SwitchStatement>(scope_t::create(), x);
             auto oneCase = std::make_unique<CaseStatement>(scope_t::create(), constant(1));
             // Fill the case before handing it over: the move into the switch leaves oneCase null.
             oneCase->append(make<ExprStatement>(increment()));
             auto otherwise = std::make_unique<DefaultStatement>(scope_t::create());
             otherwise->append(make<BreakStatement>());
             statement->append(std::move(oneCase));
             statement->append(std::move(otherwise));
             return std::unique_ptr<Statement>(std::move(statement));
         },
         "", "switch(x)\n{\n    case 1:\n        x++;\n\n    default:\n        break;\n\n}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.build()->toString(c.prefix)) << c.name;
}

// A block is judged by its last statement alone, so a return followed by another statement does
// not count. An if needs both branches to return. A while, for or iteration never counts, since
// its body may run zero times, whereas a do-while runs its body at least once and takes over its
// answer.
TEST_F(StatementTest, ReturnsOnlyWhenEveryPathEndsInAReturn) {
    auto returning = [] { return make<ReturnStatement>(); };
    auto plain = [&] { return make<ExprStatement>(x); };
    const struct {
        std::string name;
        std::function<std::unique_ptr<Statement>()> build;
        bool returns;
    } cases[] = {
        {"return", returning, true},
        {"empty block", [&] { return blockOf(); }, false},
        {"block ending in a return", [&] { return blockOf(plain(), returning()); }, true},
        {"block with a return before its end", [&] { return blockOf(returning(), plain()); }, false},
        {"if with both branches returning", [&] { return make<IfStatement>(x, returning(), returning()); },
         true},
        {"if with one branch returning", [&] { return make<IfStatement>(x, returning(), plain()); }, false},
        {"if without else", [&] { return make<IfStatement>(x, returning(), nullptr); }, false},
        {"block ending in an if-else that returns",
         [&] { return blockOf(plain(), make<IfStatement>(x, returning(), returning())); }, true},
        {"while", [&] { return make<WhileStatement>(x, returning()); }, false},
        {"for", [&] { return make<ForStatement>(x, x, x, returning()); }, false},
        {"iteration", [&] { return make<IterationStatement>(xSymbol, scope_t::create(), returning()); },
         false},
        {"do-while", [&] { return make<DoWhileStatement>(returning(), x); }, true},
        {"do-while without return", [&] { return make<DoWhileStatement>(plain(), x); }, false},
        {"switch whose cases return",
         [&] {
             auto statement = std::make_unique<SwitchStatement>(scope_t::create(), x);
             // The return is the last statement here, which would make a plain block count as
             // returning; a switch still answers false.
             statement->append(returning());
             return std::unique_ptr<Statement>(std::move(statement));
         },
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.returns, c.build()->returns()) << c.name;
}

// Records every expression it is handed, as text.
class RecordingExpressionVisitor : public ExpressionVisitor {
  public:
    std::vector<std::string> seen;
    // Stores text, not handles, so an empty expression leaves an empty string in the list.
    void visitExpression(expression_t expression) override { seen.push_back(expression.toString()); }
};

TEST_F(StatementTest, ExpressionVisitorSeesLocalInitialisersFirstThenSourceOrder) {
    // Symbols keep the address of their variable record. A list never moves its elements, whereas
    // a vector could move y when z is added and leave the stored pointer dangling.
    std::list<variable_t> locals;
    auto body = block({});
    body->frame.addSymbol("parameter", intType);  // no record: not visited
    variable_t& y = locals.emplace_back();
    y.expr = constant(5);
    // The record passed here is how the visitor gets from the symbol to the initialiser 5.
    y.uid = body->frame.addSymbol("y", intType, &y);
    variable_t& z = locals.emplace_back();
    z.uid = body->frame.addSymbol("z", intType, &z);  // no initialiser: the empty expression

    // Gives four entries: start, condition and step, then the body's "x".
    body->append(make<ForStatement>(assignX(0), less(3), increment(), blockOf(make<AssertStatement>(x))));
    body->append(make<WhileStatement>(less(4), make<ExprStatement>(assignX(4))));
    // The condition is handed over before the body, so "x < 5" comes ahead of "x = 6".
    body->append(make<DoWhileStatement>(make<ExprStatement>(assignX(6)), less(5)));
    // The bare return hands over an empty expression, which gives the final empty string.
    body->append(make<IfStatement>(less(7), make<ReturnStatement>(x), make<ReturnStatement>()));

    RecordingExpressionVisitor visitor;
    EXPECT_EQ(0, body->accept(&visitor));
    const std::vector<std::string> expected = {"5",     "",      "x = 0", "x < 3", "x++", "x", "x < 4",
                                               "x = 4", "x < 5", "x = 6", "x < 7", "x",   ""};
    EXPECT_EQ(expected, visitor.seen);
}

// Numbers the leaves it meets, so results show which statement answered.
class NumberingVisitor : public AbstractStatementVisitor {
  public:
    int32_t leaves = 0;
    int32_t blocks = 0;
    // Statements without a visit of their own end up here. Returning the running number shows
    // which leaf was visited last.
    int32_t visitStatement(Statement*) override { return ++leaves; }
    int32_t visitBlockStatement(BlockStatement* statement) override {
        ++blocks;
        // The base visit does the walking; without this call the statements inside the block would
        // not be numbered.
        return AbstractStatementVisitor::visitBlockStatement(statement);
    }
};

TEST_F(StatementTest, AbstractVisitorWalksIntoBodiesAndAnswersWithTheLastResult) {
    NumberingVisitor visitor;
    // With no statement to answer, the result is 0.
    EXPECT_EQ(0, blockOf()->accept(&visitor));

    // The leaves are numbered in visiting order: expression 1, break 2, return 3, continue 4. The
    // while and the if only pass the visit on and take no number.
    auto body = blockOf(make<ExprStatement>(x), make<WhileStatement>(x, make<BreakStatement>()),
                        make<IfStatement>(x, make<ReturnStatement>(), make<ContinueStatement>()));
    EXPECT_EQ(4, body->accept(&visitor));  // the else branch is visited last
    EXPECT_EQ(4, visitor.leaves);

    auto withoutElse = make<IfStatement>(x, make<EmptyStatement>(), nullptr);
    // The same visitor counts on from 4, so this leaf is 5; a null else branch is skipped.
    EXPECT_EQ(5, withoutElse->accept(&visitor));

    // Switch, case and default go through the (overridden) block visit.
    auto statement = std::make_unique<SwitchStatement>(scope_t::create(), x);
    auto otherwise = std::make_unique<DefaultStatement>(scope_t::create());
    otherwise->append(make<AssertStatement>(x));
    statement->append(std::move(otherwise));
    // The walks above also passed through blocks, so the count restarts here. The switch and its
    // default then make 2, and the assert inside is leaf 6.
    visitor.blocks = 0;
    EXPECT_EQ(6, statement->accept(&visitor));
    EXPECT_EQ(2, visitor.blocks);
}

// Counts its own destructions.
class CountedStatement : public EmptyStatement {
  public:
    // Keeps a reference to the test's counter, so the counter must outlive the statement.
    explicit CountedStatement(int& destroyed) : destroyed(destroyed) {}
    // Runs even when the statement is deleted through a base pointer, which is how its owners hold
    // it.
    ~CountedStatement() override { ++destroyed; }

  private:
    int& destroyed;
};

TEST_F(StatementTest, DeletingABodyDeletesEveryNestedStatementOnce) {
    int destroyed = 0;
    auto counted = [&] { return make<CountedStatement>(destroyed); };
    {
        auto body = blockOf(counted(), counted());
        // As the builder does: the last statement becomes the body of a loop appended in its place.
        std::unique_ptr<Statement> loopBody = body->pop();
        EXPECT_EQ(0, destroyed);
        body->append(make<WhileStatement>(x, std::move(loopBody)));
        body->append(make<IfStatement>(x, blockOf(counted()), make<DoWhileStatement>(counted(), x)));
        body->append(
            make<ForStatement>(x, x, x, make<IterationStatement>(xSymbol, scope_t::create(), counted())));
        // Still zero: moving statements into new parents must not delete any of them.
        EXPECT_EQ(0, destroyed);
    }
    // One was left in the block, one went under the while, and one each sits in the if's block,
    // the do-while and the iteration inside the for. A lower count would mean a leak, a higher one
    // a double deletion.
    EXPECT_EQ(5, destroyed);
}

}  // namespace
}  // namespace Ardun
