/*
 * Checks what SystemBuilder makes of functions, statements, local declarations, type definitions
 * and arrays when its callbacks are called one by one, with no source text to parse. A test hands
 * ScriptedBuilder a list of calls, wrapped in macros whose numbers follow the expressions and
 * types a call takes off or leaves on the builder's stacks. It then compares the reported errors,
 * the depth of the scope stack and the resulting system, often as text. Operands come before their
 * operator and a type before the name declared with it, because the later call consumes what the
 * earlier one left. Errors gather in the system until clearErrors is called.
 */
#include "language/readers/statement_builder.h"

#include "language/model/statement.h"
#include "language/model/system.h"
#include "language/readers/system_builder.h"
#include "support/model_declarations.h"
#include "support/scripted_builder.h"
#include "support/tree_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

// Statements and declarations are driven through the system builder, the statement builder's
// concrete form for models.
class StatementBuilderTest : public ::testing::Test {
  protected:
    // Searches the global functions in order and returns a reference to the first match, so with
    // duplicate names the later function has to be fetched from the list itself. A missing name
    // throws, which ends the test with a message instead of a bad reference.
    const function_t& function(const std::string& name) {
        for (const function_t& candidate : system.getGlobals().functions) {
            if (candidate.uid.getName() == name) return candidate;
        }
        throw std::logic_error("no function " + name);
    }
    // The name must already be declared in the global scope, since the outcome of the lookup is
    // not checked here.
    type_t globalType(const std::string& name) {
        ident_t symbol;
        system.getGlobals().frame.resolve(name, symbol);
        return symbol.getType();
    }

    // Declared before run, because members are initialised in order of declaration and run is
    // constructed from this system.
    TimedAutomataSystem system;
    ScriptedBuilder<SystemBuilder> run{system};
};

// int f(int a) { int s = 0; for (s = 0; s < a; s++) s += 1; while (s > 0) { s--; }
//   do s++; while (s < 3); if (s == 1) s = 2; else { s = 3; } for (i : int[0,3]) assert(i < 4); ; return s; }
TEST_F(StatementBuilderTest, AFunctionBodyBecomesAStatementTree) {
    // Taken before the script so that the scopes opened by the function, its loops and its block
    // can be shown to be closed again.
    const size_t scopes = run.builder.frames.size();
    // In STEP the first number is the change in expressions and the second the change in types.
    // The for loop shows why order matters: its assignment, condition and increment stay on the
    // stack while the body is built, exprStatement takes the body's own expression, and forEnd
    // then takes the remaining three, hence -3. The iteration has no such header expressions:
    // typeBoundedInt turns the bounds 0 and 3 into one type, which iterationBegin takes.
    run({TYPE(typeInt(0)), STEP(0, -1, declParameter("a", false)), TYPE(typeInt(0)),
         STEP(0, -1, declFuncBegin("f")), TYPE(typeInt(0)), PUSH(exprNar(0)),
         STEP(-1, -1, declVar("s", true)),
         // for
         STEP(0, 0, forBegin()), PUSH(exprId("s")), PUSH(exprNar(0)), REDUCE(2, exprAssignment(ASSIGN)),
         PUSH(exprId("s")), PUSH(exprId("a")), REDUCE(2, exprBinary(LESS)), PUSH(exprId("s")),
         REDUCE(1, exprPostIncrement()), PUSH(exprId("s")), PUSH(exprNar(1)),
         REDUCE(2, exprAssignment(ASSIGN_ADD)), STEP(-1, 0, exprStatement()), STEP(-3, 0, forEnd()),
         // while
         STEP(0, 0, whileBegin()), PUSH(exprId("s")), PUSH(exprNar(0)), REDUCE(2, exprBinary(GREATER)),
         STEP(0, 0, openBlock()), PUSH(exprId("s")), REDUCE(1, exprPostDecrement()),
         STEP(-1, 0, exprStatement()), STEP(0, 0, closeBlock()), STEP(-1, 0, whileEnd()),
         // do while
         STEP(0, 0, doWhileBegin()), PUSH(exprId("s")), REDUCE(1, exprPostIncrement()),
         STEP(-1, 0, exprStatement()), PUSH(exprId("s")), PUSH(exprNar(3)), REDUCE(2, exprBinary(LESS)),
         STEP(-1, 0, doWhileEnd()),
         // if else
         STEP(0, 0, ifBegin()), PUSH(exprId("s")), PUSH(exprNar(1)), REDUCE(2, exprBinary(EQUAL)),
         PUSH(exprId("s")), PUSH(exprNar(2)), REDUCE(2, exprAssignment(ASSIGN)), STEP(-1, 0, exprStatement()),
         STEP(0, 0, ifElse()), STEP(0, 0, openBlock()), PUSH(exprId("s")), PUSH(exprNar(3)),
         REDUCE(2, exprAssignment(ASSIGN)), STEP(-1, 0, exprStatement()), STEP(0, 0, closeBlock()),
         STEP(-1, 0, ifEnd(true)),
         // iteration
         PUSH(exprNar(0)), PUSH(exprNar(3)), STEP(-2, 1, typeBoundedInt(0)), STEP(0, -1, iterationBegin("i")),
         PUSH(exprId("i")), PUSH(exprNar(4)), REDUCE(2, exprBinary(LESS)), STEP(-1, 0, assertStatement()),
         STEP(0, 0, iterationEnd("i")), STEP(0, 0, emptyStatement()),
         // return
         PUSH(exprId("s")), STEP(-1, 0, returnStatement(true)), STEP(0, 0, declFuncEnd())});

    // Checked first, since an error during the script would make the later differences in text
    // hard to read.
    EXPECT_TRUE(run.errors().empty());
    EXPECT_EQ(scopes, run.builder.frames.size());
    const function_t& f = function("f");
    // A plain int is stored as a range from -32767 to 32767, so this is what prefix 0 gives for
    // both the result and the parameter.
    EXPECT_EQ("FUNCTION(RANGE(INT, -32767, 32767), a=RANGE(INT, -32767, 32767))", treeText(f.uid.getType()));
    ASSERT_NE(nullptr, f.body);
    // The braces tell the two kinds of body apart. A single statement is closed on its own line,
    // as in "s += 1;}", whereas a block ends its last statement with a line break before the
    // brace, as after "s--;". The line that is otherwise blank comes from the empty statement.
    EXPECT_EQ(
        "for (s = 0; s < a; s++)\n{\n    s += 1;}\n"
        "while(s > 0)\n{\n    s--;\n}\n"
        "do {\n    s++;}while(s < 3);\n"
        "if (s == 1)\n{\n    s = 2;}else {\n    s = 3;\n}\n"
        "for (i : int[0,3])\n{\n    assert(i < 4);}\n"
        "\n"
        "return s;\n",
        f.body->toString(""));
    // The final return decides this: neither branch of the if returns, and the loops contain no
    // return either.
    EXPECT_TRUE(f.body->returns());
    // The loop variable is a read-only local of the function, in a scope of its own.
    ASSERT_EQ(2u, f.variables.size());
    // The parameter a is not counted among the variables; the two entries are s and the loop
    // variable i, in order of declaration.
    EXPECT_EQ("s", f.variables.front().uid.getName());
    EXPECT_EQ("CONSTANT(RANGE(INT, 0, 3))", treeText(f.variables.back().uid.getType()));
    // The full text lists s above the body but not i, which appears in the header of its loop
    // instead. The ranges are printed back as plain int.
    EXPECT_EQ("int f(int a)\n{\n    int s = 0;\n" + f.body->toString("    ") + "}", f.toString());
}

// A wrong or missing return is reported, yet the function is kept with the statements it was
// given, so both the errors and the text are compared. The if case has a return on one path only:
// when the condition fails, control falls off the end, and a constant true as the condition makes
// no difference to that.
TEST_F(StatementBuilderTest, ReturnsAreCheckedAgainstTheFunction) {
    // The body holds just the calls between declFuncBegin and declFuncEnd, and text is the
    // expected print of the body without indentation.
    const struct {
        const char* name;
        bool isVoid;
        std::vector<ScriptedCall> body;
        std::vector<std::string> errors;
        const char* text;
    } cases[] = {
        {"void function returning a value",
         true,
         {PUSH(exprNar(1)), STEP(-1, 0, returnStatement(true))},
         {"$return_with_a_value_in_function_returning_void"},
         "return 1;\n"},
        {"int function returning nothing",
         false,
         {STEP(0, 0, returnStatement(false))},
         {"$return_with_no_value_in_function_returning_non-void"},
         "return ;\n"},
        {"int function without return",
         false,
         {STEP(0, 0, emptyStatement())},
         {"$Return_statement_expected"},
         "\n"},
        {"if without else does not always return",
         false,
         {STEP(0, 0, ifBegin()), PUSH(exprTrue()), PUSH(exprNar(1)), STEP(-1, 0, returnStatement(true)),
          STEP(-1, 0, ifEnd(false))},
         {"$Return_statement_expected"},
         "if (true)\n{\n    return 1;}\n"},
        {"void function without return", true, {}, {}, ""},
    };
    for (const auto& c : cases) {
        // A new system for each case keeps the errors apart and lets each function be called f
        // without being reported as a duplicate.
        TimedAutomataSystem fresh;
        ScriptedBuilder<SystemBuilder> script(fresh);
        // The return type has to be on the type stack before declFuncBegin, which takes it.
        script({c.isVoid ? TYPE(typeVoid()) : TYPE(typeInt(0)), STEP(0, -1, declFuncBegin("f"))});
        script(c.body);
        script({STEP(0, 0, declFuncEnd())});
        EXPECT_EQ(c.errors, script.errors()) << c.name;
        // The system holds a single function here, so the first entry is the one just built.
        EXPECT_EQ(c.text, fresh.getGlobals().functions.front().body->toString("")) << c.name;
    }
}

// Tries declarations with and without an initialiser. A constant needs one, also when it is merely
// a field of a record, while channels, arrays over a scalar set and records with a clock in them
// accept none.
TEST_F(StatementBuilderTest, OnlyPlainDataCanBeInitialised) {
    // Put into the system directly, because building a struct with a constant field through the
    // builder reports an error of its own, which would mix with the one expected here.
    declareTypedef(system.getGlobals(), "S", type_t::createRecord({intRange(0, 3), constInt()}, {"a", "b"}));
    // The type scripts must leave exactly one type behind, as declVar takes one. In the scalar set
    // case the size 2 first becomes a type of its own and typeArrayOfType then joins it with the
    // int below it. The last case expects two errors: the first comes from building the struct
    // with a clock, the second from declaring the variable.
    const struct {
        const char* name;
        std::vector<ScriptedCall> type;
        bool initialised;
        std::vector<std::string> errors;
    } cases[] = {
        {"int without initialiser", {TYPE(typeInt(0))}, false, {}},
        {"const int without initialiser", {TYPE(typeInt(1))}, false, {"$Constants_must_have_an_initialiser"}},
        {"record with a const field",
         {TYPE(typeName(0, "S"))},
         false,
         {"$Constants_must_have_an_initialiser"}},
        {"initialised channel", {TYPE(typeChannel(0))}, true, {"$Cannot_have_initialiser"}},
        {"initialised clock", {TYPE(typeClock())}, true, {}},
        {"initialised double", {TYPE(typeDouble(0))}, true, {}},
        {"initialised array of ints",
         {TYPE(typeInt(0)), PUSH(exprNar(2)), STEP(-1, 0, typeArrayOfSize(0))},
         true,
         {}},
        {"initialised array over a scalar set",
         {TYPE(typeInt(0)), PUSH(exprNar(2)), STEP(-1, 1, typeScalar(0)), STEP(0, -1, typeArrayOfType(1))},
         true,
         {"$Cannot_have_initialiser"}},
        {"initialised record mixing an int with a clock",
         {TYPE(typeInt(0)), STEP(0, -1, structField("i")), TYPE(typeClock()), STEP(0, -1, structField("c")),
          TYPE(typeStruct(0, 2))},
         true,
         {"$Invalid_type_in_structure", "$Cannot_have_initialiser"}},
    };
    // Numbers the variables v0, v1 and so on. They share the global scope, so a repeated name
    // would add a duplicate error to the case.
    int count = 0;
    for (const auto& c : cases) {
        // Drops the errors of the previous case; the variables declared so far stay in the system.
        system.clearErrors();
        run(c.type);
        // The value is 0 whatever the type is. The array of ints accepts it without an error, so
        // what is tested is whether the type may have an initialiser, not whether the value fits.
        if (c.initialised) run({PUSH(exprNar(0))});
        const std::string name = "v" + std::to_string(count++);
        // With an initialiser the call takes an expression as well as the type, so the expected
        // change is -1 and -1 instead of 0 and -1.
        run({STEP(c.initialised ? -1 : 0, -1, declVar(name.c_str(), c.initialised))});
        EXPECT_EQ(c.errors, run.errors()) << c.name;
    }
}

// A channel with an initialiser and a clock are both reported inside a function, but both are
// still added to its variables, so later uses of the names can resolve.
TEST_F(StatementBuilderTest, FunctionsAllowOnlyInitialisableLocals) {
    run({TYPE(typeVoid()), STEP(0, -1, declFuncBegin("f")), TYPE(typeChannel(0)), PUSH(exprNar(0)),
         STEP(-1, -1, declVar("c", true)), TYPE(typeClock()), STEP(0, -1, declVar("x", false)),
         STEP(0, 0, declFuncEnd())});
    EXPECT_EQ((std::vector<std::string>{"$Cannot_have_initialiser", "$Type_is_not_allowed_in_functions"}),
              run.errors());
    const function_t& f = function("f");
    ASSERT_EQ(2u, f.variables.size());
    // Locals are declared in the body's scope, not in the global one.
    EXPECT_EQ(f.body->frame, f.variables.front().uid.getFrame());
    // -1 means that the name is not in that scope.
    EXPECT_EQ(-1, system.getGlobals().frame.getIndexOf("x"));
}

// Parameters are gathered before the function begins: each declParameter takes its type, then the
// return type is pushed and declFuncBegin uses up the gathered list. The flag of declParameter
// gives the REF around a, and prefix 1 of typeBool gives the CONSTANT around b.
TEST_F(StatementBuilderTest, ParametersBecomeTheFunctionTypeAndItsScope) {
    run({TYPE(typeInt(0)), STEP(0, -1, declParameter("a", true)), TYPE(typeBool(1)),
         STEP(0, -1, declParameter("b", false)), TYPE(typeBool(0)), STEP(0, -1, declFuncBegin("f")),
         PUSH(exprId("a")), PUSH(exprId("b")), REDUCE(2, exprBinary(AND)), STEP(-1, 0, returnStatement(true)),
         STEP(0, 0, declFuncEnd())});
    EXPECT_TRUE(run.errors().empty());
    const function_t& f = function("f");
    EXPECT_EQ("FUNCTION(BOOL, a=REF(RANGE(INT, -32767, 32767)), b=CONSTANT(BOOL))",
              treeText(f.uid.getType()));
    // The two symbols are a and b, so the names used in the body are found in the scope of the
    // body itself.
    EXPECT_EQ(2u, f.body->frame.getSize());
    EXPECT_EQ("bool f(int &a, const bool b)\n{\n    return a && b;\n}", f.toString());

    // The parameters were taken: the next function has none.
    run({TYPE(typeVoid()), STEP(0, -1, declFuncBegin("g")), STEP(0, 0, declFuncEnd())});
    // Had a and b been left in the builder, they would show up in this type.
    EXPECT_EQ("FUNCTION(VOID_TYPE)", treeText(function("g").uid.getType()));
}

TEST_F(StatementBuilderTest, ADuplicateFunctionIsReportedAndStillBuilt) {
    // The two functions differ in the value they return, which makes it possible to tell which
    // body ended up where.
    for (int value : {1, 2}) {
        run({TYPE(typeInt(0)), STEP(0, -1, declFuncBegin("f")), PUSH(exprNar(value)),
             STEP(-1, 0, returnStatement(true)), STEP(0, 0, declFuncEnd())});
    }
    // One error for two definitions: the first is accepted and the second reported.
    EXPECT_EQ((std::vector<std::string>{"$Duplicate_definition_of f"}), run.errors());
    ASSERT_EQ(2u, system.getGlobals().functions.size());
    // Read from the end of the list, since a lookup by name would find the first f, which returns
    // 1.
    EXPECT_EQ("return 2;\n", system.getGlobals().functions.back().body->toString(""));
}

TEST_F(StatementBuilderTest, AFunctionCallingItselfIsReportedButBuilt) {
    // The name f already resolves inside its own body, so the call can be built and the recursion
    // is the sole error. exprCallEnd(0) has no arguments to take and replaces one expression, the
    // callee, by the call.
    run({TYPE(typeVoid()), STEP(0, -1, declFuncBegin("f")), PUSH(exprId("f")), STEP(0, 0, exprCallBegin()),
         REDUCE(1, exprCallEnd(0)), STEP(-1, 0, exprStatement()), STEP(0, 0, declFuncEnd())});
    EXPECT_EQ((std::vector<std::string>{"$Recursion_is_not_allowed"}), run.errors());
    EXPECT_EQ("f();\n", function("f").body->toString(""));

    // Outside the function the same call is no recursion.
    system.clearErrors();
    // By now declFuncEnd has run, so f is no longer the function being built and an ordinary call
    // remains.
    run({PUSH(exprId("f")), STEP(0, 0, exprCallBegin()), REDUCE(1, exprCallEnd(0))});
    EXPECT_TRUE(run.errors().empty());
}

TEST_F(StatementBuilderTest, EndingAFunctionDiscardsTheBlocksItsBodyLeftOpen) {
    const size_t scopes = run.builder.frames.size();
    // Two blocks and an iteration are open when declFuncEnd arrives. It has to unwind all three
    // along with the scope of the function, or later declarations would land in a forgotten inner
    // scope.
    run({TYPE(typeVoid()), STEP(0, -1, declFuncBegin("f")), STEP(0, 0, emptyStatement()),
         STEP(0, 0, openBlock()), STEP(0, 0, openBlock()), TYPE(typeInt(0)), STEP(0, -1, iterationBegin("i")),
         STEP(0, 0, declFuncEnd())});
    EXPECT_EQ(scopes, run.builder.frames.size());
    // The empty statement was added before the blocks were opened, so it survives as the one line
    // break.
    EXPECT_EQ("\n", function("f").body->toString(""));

    // The builder is back outside any function.
    run({STEP(0, 0, returnStatement(false))});
    // This error shows that the current function was reset too; otherwise the return would be
    // checked against f, which is void and would accept it.
    EXPECT_EQ((std::vector<std::string>{"$Cannot_return_outside_of_function_declaration"}), run.errors());
}

// Here declFuncEnd is missing for f, as after a syntax error in its body. Beginning g must first
// close the open block and f itself, and must still use the void type that was pushed while f was
// open.
TEST_F(StatementBuilderTest, AFunctionLeftUnfinishedIsClosedByTheNext) {
    const size_t scopes = run.builder.frames.size();
    run({TYPE(typeVoid()), STEP(0, -1, declFuncBegin("f")), STEP(0, 0, openBlock()), TYPE(typeVoid()),
         STEP(0, -1, declFuncBegin("g")), STEP(0, 0, emptyStatement()), STEP(0, 0, declFuncEnd())});
    EXPECT_EQ(scopes, run.builder.frames.size());
    // The open block is discarded, not attached, so f keeps an empty body.
    EXPECT_EQ("", function("f").body->toString(""));
    EXPECT_EQ("\n", function("g").body->toString(""));
}

// The loop variable becomes constant although its type is written without a prefix. R covers the
// case where the type is constant already.
TEST_F(StatementBuilderTest, ALoopVariableIsReadOnly) {
    declareTypedef(system.getGlobals(), "R", type_t::createPrefix(intRange(0, 2), CONSTANT));
    run({TYPE(typeVoid()), STEP(0, -1, declFuncBegin("f")), TYPE(typeInt(0)),
         STEP(0, -1, iterationBegin("i")), STEP(0, 0, emptyStatement()), STEP(0, 0, iterationEnd("i")),
         TYPE(typeName(1, "R")), STEP(0, -1, iterationBegin("j")), STEP(0, 0, emptyStatement()),
         STEP(0, 0, iterationEnd("j")), STEP(0, 0, declFuncEnd())});
    const function_t& f = function("f");
    ASSERT_EQ(2u, f.variables.size());
    EXPECT_EQ("CONSTANT(RANGE(INT, -32767, 32767))", treeText(f.variables.front().uid.getType()));
    // The prefix given to typeName and the one for the loop variable yield a single CONSTANT
    // around the label. The inner one belongs to the definition of R and is left as it is.
    EXPECT_EQ("CONSTANT(LABEL(R=CONSTANT(RANGE(INT, 0, 2))))", treeText(f.variables.back().uid.getType()));
    // The header prints the type by its name R and not by the range behind it.
    EXPECT_NE(std::string::npos, f.body->toString("").find("for (j : R)\n{\n"));
}

TEST_F(StatementBuilderTest, TypeNamesAreUniquePerScope) {
    // The second T asks for a bool, so the type found afterwards tells which definition won: the
    // int, which came first.
    run({TYPE(typeInt(0)), STEP(0, -1, declTypeDef("T")), TYPE(typeBool(0)), STEP(0, -1, declTypeDef("T"))});
    EXPECT_EQ((std::vector<std::string>{"$Duplicate_definition_of T"}), run.errors());
    EXPECT_EQ("TYPEDEF(T=RANGE(INT, -32767, 32767))", treeText(globalType("T")));

    // The same name in a function body is a new type.
    system.clearErrors();
    // A function body has a scope of its own, so T does not clash with the global T.
    run({TYPE(typeVoid()), STEP(0, -1, declFuncBegin("f")), TYPE(typeBool(0)), STEP(0, -1, declTypeDef("T")),
         STEP(0, 0, declFuncEnd())});
    EXPECT_TRUE(run.errors().empty());
}

// Fields wait in one common list, and typeStruct takes as many from its end as its second argument
// says. After a, b and c the inner struct takes 2, which are b and c, and leaves a. The field n is
// then added, and the outer struct takes a and n.
TEST_F(StatementBuilderTest, StructsTakeTheirOwnFields) {
    // struct { int a; struct { bool b; int[0,1] c[2]; } n; } with two fields in the inner struct.
    run({TYPE(typeInt(0)), STEP(0, -1, structField("a")), TYPE(typeBool(0)), STEP(0, -1, structField("b")),
         PUSH(exprNar(0)), PUSH(exprNar(1)), STEP(-2, 1, typeBoundedInt(0)), PUSH(exprNar(2)),
         STEP(-1, 0, typeArrayOfSize(0)), STEP(0, -1, structField("c")), TYPE(typeStruct(0, 2)),
         STEP(0, -1, structField("n")), TYPE(typeStruct(1, 2))});
    EXPECT_TRUE(run.errors().empty());
    // Prefix 1 makes the outer record constant without touching the fields. The array c of size 2
    // gets indices from 0 to 2 - 1, kept as a subtraction and not worked out.
    EXPECT_EQ(
        "CONSTANT(RECORD(a=RANGE(INT, -32767, 32767), n=RECORD(b=BOOL, c=ARRAY_INDEX(RANGE(INT, 0, 1), "
        "RANGE(INT, 0, SUBTRACT(2, 1))))))",
        run.topTypeText());

    // One field for each rule: k is a constant and x is a clock, and each brings its own error.
    run({TYPE(typeInt(1)), STEP(0, -1, structField("k")), TYPE(typeClock()), STEP(0, -1, structField("x")),
         TYPE(typeStruct(0, 2))});
    EXPECT_EQ(
        (std::vector<std::string>{"$Constant_fields_not_allowed_in_struct", "$Invalid_type_in_structure"}),
        run.errors());
}

TEST_F(StatementBuilderTest, ArraysNeedAnIntegerRangeOrAScalarSet) {
    // The size 5 becomes the index range 0 to 5 - 1, and the declaration text turns that range
    // back into int[5].
    run({TYPE(typeInt(0)), PUSH(exprNar(5)), STEP(-1, 0, typeArrayOfSize(0))});
    EXPECT_EQ("ARRAY_INDEX(RANGE(INT, -32767, 32767), RANGE(INT, 0, SUBTRACT(5, 1)))", run.topTypeText());
    EXPECT_EQ("int[5]", run.topType().toDeclarationString());
    EXPECT_TRUE(run.errors().empty());

    run({TYPE(typeInt(0)), TYPE(typeBool(0)), STEP(0, -1, typeArrayOfType(1))});
    // The bool index is reported, but the array type is still built, so the declaration that
    // follows has a type to take.
    EXPECT_EQ((std::vector<std::string>{"$Array_must_be_defined_over_an_integer_range_or_a_scalar_set"}),
              run.errors());
    EXPECT_EQ("ARRAY_INDEX(RANGE(INT, -32767, 32767), BOOL)", run.topTypeText());

    // The element lies below the index types of the dimensions still to come.
    run({TYPE(typeBool(0)), TYPE(typeInt(0)), PUSH(exprNar(3)), STEP(-1, 0, typeArrayOfSize(1))});
    // The argument 1 says that one type lies above the element. So the bool below is turned into
    // the array, while the int on top stays for a later dimension.
    EXPECT_EQ("RANGE(INT, -32767, 32767)", run.topTypeText());
    EXPECT_EQ("ARRAY_INDEX(BOOL, RANGE(INT, 0, SUBTRACT(3, 1)))", treeText(run.builder.types.end()[-2]));
}

TEST_F(StatementBuilderTest, ArraySizesInATemplateRestrictWhatTheyDependOn) {
    // A template P(const int p) { const int N = p; int a[N]; } and a global array over a global
    // constant M.
    declareVariable(system, system.getGlobals(), "M", constInt(), expression_t::createConstant(2));
    // The template takes p when procBegin runs, and declarations up to procEnd belong to it. The
    // array g follows procEnd and is therefore global.
    run({TYPE(typeInt(1)), STEP(0, -1, declParameter("p", false)), STEP(0, 0, procBegin("P", true, "", "")),
         TYPE(typeInt(1)), PUSH(exprId("p")), STEP(-1, -1, declVar("N", true)), TYPE(typeInt(0)),
         PUSH(exprId("N")), STEP(-1, 0, typeArrayOfSize(0)), STEP(0, -1, declVar("a", false)),
         STEP(0, 0, procEnd()), TYPE(typeInt(0)), PUSH(exprId("M")), STEP(-1, 0, typeArrayOfSize(0)),
         STEP(0, -1, declVar("g", false))});
    EXPECT_TRUE(run.errors().empty());
    const template_t& templ = system.getTemplates().front();
    std::vector<std::string> restricted;
    for (const ident_t& symbol : templ.restricted)
        restricted.push_back(symbol.getName());
    // N is restricted because it sizes a, and p because the initialiser of N uses it, so the
    // dependency is followed through constants. M sizes only the global g and is not listed for
    // the template.
    EXPECT_EQ((std::vector<std::string>{"p", "N"}), restricted);
}

TEST_F(StatementBuilderTest, AnInitialiserListIsARecordOfItsElements) {
    // An empty name makes an unnamed element and b a named one; the count 2 tells how many
    // elements the list takes off the stack.
    run({PUSH(exprNar(1)), STEP(0, 0, declFieldInit("")), PUSH(exprTrue()), STEP(0, 0, declFieldInit("b")),
         REDUCE(2, declInitialieserList(2))});
    // The value true prints as 1, so the two elements can be told apart by their types alone.
    EXPECT_EQ("LIST(1, 1)", run.top());
    EXPECT_EQ("RECORD(INT, b=BOOL)", treeText(run.topExpression().getType()));
    // The element itself has the plain type of its value; names belong to the record type of the
    // list.
    EXPECT_EQ("INT", treeText(run.topExpression()[0].getType()));
}

// These statements are refused with an exception and not with a reported error, and the message
// begins with the name of the callback.
TEST_F(StatementBuilderTest, SwitchesAndJumpsStayUnsupported) {
    const struct {
        ScriptedCall call;
        const char* message;
    } cases[] = {
        {STEP(0, 0, breakStatement()), "breakStatement is not supported"},
        {STEP(0, 0, continueStatement()), "continueStatement is not supported"},
        {STEP(0, 0, switchStatement()), "switchStatement is not supported"},
        {STEP(0, 0, caseBegin()), "caseBegin is not supported"},
        {STEP(0, 0, defaultEnd()), "defaultEnd is not supported"},
    };
    for (const auto& c : cases) {
        try {
            run({c.call});
            // Reached only if the call did not throw. The text of the call names the case, since
            // the loop carries on with the next one.
            ADD_FAILURE() << c.call.text << " was accepted";
        } catch (const NotSupportedException& error) {
            EXPECT_STREQ(c.message, error.what());
        }
    }
}

}  // namespace
}  // namespace Ardun::testing
