/*
 * Compares the text the model prints with exact strings, spaces and line breaks included. The
 * fixture owns one system; a test adds records to it, builds expressions from the symbols of those
 * records, and then calls toString() or one of the print functions. A symbol therefore has to be
 * declared before an expression can refer to it. The free helpers build the int, array and list
 * forms the tests need.
 */
#include "language/model/statement.h"
#include "language/model/system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Ardun {
namespace {

// The printer writes this particular range as plain int; the range 0 to 3 in the loop test below
// is spelled out as int[0,3].
type_t plainInt() {
    return type_t::createRange(type_t::createPrimitive(INT), expression_t::createConstant(-32767),
                               expression_t::createConstant(32767));
}

// An array type as the builders make it: indexed by the range 0 to size - 1.
type_t arrayOf(const type_t& element, int32_t size) {
    // The upper index stays a subtraction: size 3 gives the range 0 to 3 - 1, which the printer
    // shows as the dimension [3].
    const expression_t last = expression_t::createBinary(SUBTRACT, expression_t::createConstant(size),
                                                         expression_t::createConstant(1));
    return type_t::createArray(
        element, type_t::createRange(type_t::createPrimitive(INT), expression_t::createConstant(0), last));
}

expression_t list(const std::vector<expression_t>& elements) {
    return expression_t::createNary(LIST, elements);
}

class SystemPrinterTest : public ::testing::Test {
  protected:
    // Returns the record held by the system, not a copy. The table of cases below gathers several
    // of these references before printing, so earlier records must stay in place as later ones are
    // added.
    variable_t& declare(const std::string& name, type_t type, expression_t initialiser = expression_t()) {
        return *system.addVariable(system.getGlobals(), type, name, initialiser);
    }

    TimedAutomataSystem system;
};

TEST_F(SystemPrinterTest, ABareSystemPrintsOnlyTheConstantsHeading) {
    const declarations_t& global = system.getGlobals();
    EXPECT_EQ("// constants\n", global.printConstants());
    // The flag hides the built-in clock. With nothing left to list the variables heading goes too,
    // unlike the constants heading, which is printed even when empty.
    EXPECT_EQ("", global.printVariables(true));
    EXPECT_EQ("// variables\nclock t(0);\n", global.printVariables(false));
    EXPECT_EQ("", global.printTypedefs(global.frame));
    EXPECT_EQ("", global.printFunctions());
    EXPECT_EQ("// constants\n\n\n\n", global.printDeclarations(true));
}

TEST_F(SystemPrinterTest, VariablesPutArrayDimensionsAfterTheName) {
    const expression_t one = expression_t::createConstant(1);
    const expression_t two = expression_t::createConstant(2);
    // Types nest from the inside out while the text reads from the outside in: an array of 4 whose
    // elements are arrays of 2 prints as m[4][2]. Nested lists print as nested braces in the same
    // shape.
    const struct {
        variable_t& variable;
        const char* text;
    } cases[] = {
        {declare("i", plainInt(), one), "int i = 1"},
        {declare("k", type_t::createPrefix(type_t::createPrimitive(INT), CONSTANT), two), "const int k = 2"},
        {declare("a", arrayOf(plainInt(), 3)), "int a[3]"},
        {declare("m", arrayOf(arrayOf(type_t::createPrimitive(BOOL), 2), 4)), "bool m[4][2]"},
        {declare("l", arrayOf(plainInt(), 2), list({one, two})), "int l[2] = {1, 2}"},
        {declare("n", arrayOf(arrayOf(plainInt(), 2), 2), list({list({one, two}), list({two, one})})),
         "int n[2][2] = {{1, 2}, {2, 1}}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.variable.toString());
}

TEST_F(SystemPrinterTest, FunctionTextReadsBackAsADeclaration) {
    declarations_t& global = system.getGlobals();
    const type_t type = type_t::createFunction(type_t::createPrimitive(VOID_TYPE),
                                               {type_t::createPrefix(plainInt(), REF), arrayOf(plainInt(), 2),
                                                type_t::createPrefix(plainInt(), CONSTANT)},
                                               {"a", "b", "c"});
    function_t* function = nullptr;
    global.addFunction(type, "f", function);
    const scope_t frame = scope_t::createChild(global.frame);
    function->body = std::make_unique<BlockStatement>(frame);

    // A local, and a loop variable that the loop itself declares.
    system.addFunctionVariable(*function, frame, plainInt(), "s", expression_t::createConstant(0));
    const scope_t loopFrame = scope_t::createChild(frame);
    const type_t range = type_t::createPrefix(
        type_t::createRange(type_t::createPrimitive(INT), expression_t::createConstant(0),
                            expression_t::createConstant(3)),
        CONSTANT);
    // The loop variable joins the function's variable list like the local s, but its symbol sits
    // in loopFrame. The text shows it in the for header and not among the declarations at the top
    // of the body.
    const ident_t i = system.addFunctionVariable(*function, loopFrame, range, "i", expression_t())->uid;
    const ident_t s = function->variables.front().uid;
    function->body->append(std::make_unique<IterationStatement>(
        i, loopFrame,
        std::make_unique<ExprStatement>(expression_t::createBinary(
            ASSIGN_ADD, expression_t::createIdentifier(s), expression_t::createIdentifier(i)))));

    EXPECT_EQ(
        "void f(int &a, int b[2], const int c)\n"
        "{\n"
        "    int s = 0;\n"
        "    for (i : int[0,3])\n"
        "{\n"
        "        s += i;    }\n"
        "}",
        function->toString());
    EXPECT_EQ("// functions\n" + function->toString() + "\n\n", global.printFunctions());
}

TEST_F(SystemPrinterTest, ConstantsVariablesAndTypeNamesAreListedApart) {
    declarations_t& global = system.getGlobals();
    declare("k", type_t::createPrefix(type_t::createPrimitive(INT), CONSTANT),
            expression_t::createConstant(5));
    declare("x", plainInt());
    global.frame.addSymbol("T", type_t::createTypedef("T", type_t::createPrimitive(BOOL)));
    global.frame.addSymbol("U", type_t::createTypedef("U", plainInt()));
    // Both k and x are in the same list of variables; the CONSTANT prefix on k's type puts it
    // under the constants heading. T and U are bare symbols in the frame without a variable
    // record.
    EXPECT_EQ("// constants\nconst int k = 5;\n", global.printConstants());
    EXPECT_EQ("// variables\nint x;\n", global.printVariables(true));
    EXPECT_EQ("// type definitions\ntypedef bool T;\ntypedef int U;\n", global.printTypedefs(global.frame));
}

TEST_F(SystemPrinterTest, LocationsEdgesAndPrioritiesPrint) {
    template_t* templ = system.addTemplate("P", scope_t::create(), true, "", "");
    const ident_t x = declare("x", type_t::createPrimitive(CLOCK)).uid;
    const ident_t c = declare("c", type_t::createPrimitive(CHANNEL)).uid;
    location_t* idle =
        templ->addLocation("idle",
                           expression_t::createBinary(LESS_EQUAL, expression_t::createIdentifier(x),
                                                      expression_t::createConstant(3)),
                           expression_t());
    templ->addLocation("busy", expression_t(), expression_t());
    templ->addBranchpoint("b");
    ident_t busy;
    ident_t branch;
    // Adding a location or branchpoint also puts its symbol into the template's frame, so it can
    // be looked up by name instead of keeping the returned pointer.
    templ->frame.resolve("busy", busy);
    templ->frame.resolve("b", branch);

    edge_t* edge = templ->addEdge(idle->uid, busy, false, "");
    edge->guard = expression_t::createBinary(GREATER, expression_t::createIdentifier(x),
                                             expression_t::createConstant(1));
    edge->sync = expression_t::createSync(expression_t::createIdentifier(c), 0);
    edge->assign = expression_t::createBinary(ASSIGN, expression_t::createIdentifier(x),
                                              expression_t::createConstant(0));
    EXPECT_EQ("LOCATION (idle, x <= 3)", idle->toString());
    // An absent invariant leaves its place empty after the comma, and the edge line keeps both
    // commas even when guard, sync and assignment are missing.
    EXPECT_EQ("EDGE (LOCATION (idle, x <= 3) LOCATION (busy, ))\n\tx > 1, c?, x = 0", edge->toString());
    EXPECT_EQ("EDGE (BRANCHPOINT (b) LOCATION (idle, x <= 3))\n\t, , ",
              templ->addEdge(branch, idle->uid, false, "")->toString());

    const ident_t a = declare("a", type_t::createPrimitive(CHANNEL)).uid;
    // beginChanPriority opens an entry and addChanPriority extends the newest one, so the calls
    // have to come in this order. An empty head prints as default, and the separator passed with a
    // channel goes in front of it.
    system.beginChanPriority(expression_t::createIdentifier(a));
    system.addChanPriority(',', expression_t::createIdentifier(c));
    system.addChanPriority('<', expression_t::createIdentifier(a));
    system.beginChanPriority(expression_t());
    system.addChanPriority('<', expression_t::createIdentifier(c));
    EXPECT_EQ("chan priority a, c < a", system.getChanPriorities().front().toString());
    EXPECT_EQ("chan priority default < c", system.getChanPriorities().back().toString());
}

}  // namespace
}  // namespace Ardun
