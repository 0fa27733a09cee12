// Function bodies, their statements, and the change and dependency sets a function leaves for its
// callers.
#include "support/checked_document.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

// Puts the same globals in front of the case's text, so a case can use g and h as plain ints, c as
// a channel that fits no value context, and id_t as a bounded range. Names declared by a case must
// not clash with these. P has one location and no edges, which leaves the functions as the subject
// of the findings.
std::string withFunctions(const std::string& declarations) {
    return nta("int g, h; chan c; bool flag; typedef int[0,3] id_t;" + declarations,
               templ("P", "", "", location("l") + init("l")), "system P;");
}

// Returns a reference into the system's own function list, so the CheckedDocument that holds the
// system must outlive it. An unknown name throws, which fails the test at once instead of
// comparing the sets of some other function.
function_t& globalFunction(TimedAutomataSystem& system, const std::string& name) {
    for (function_t& function : system.getGlobals().functions) {
        if (function.uid.getName() == name) return function;
    }
    throw std::runtime_error("no function " + name);
}

// Symbols are reduced to their names for readable comparison, so two different symbols with one
// name collapse into a single entry. The tests therefore give locals and parameters names other
// than g and h.
std::set<std::string> names(const std::set<ident_t>& symbols) {
    std::set<std::string> result;
    for (const ident_t& symbol : symbols)
        result.insert(symbol.getName());
    return result;
}

TEST(FunctionChecks, FunctionsAndStatementsAreJudged) {
    struct Case {
        std::string declarations;
        std::vector<Finding> errors;
        std::vector<Finding> warnings;
    };
    // Some rows differ only in a detail: a struct may be returned but an array may not, and a lone
    // g warns while the constant 1 does not. In the second for loop of the g++ row, the condition
    // c is an error and the step k, which changes nothing, is a warning.
    const std::vector<Case> cases = {
        {"int[0,2] f() { return 1; } void v() { } double d() { return 1.5; }", {}, {}},
        {"typedef struct { int a; bool b; } pair_t; pair_t p() { pair_t q = { 1, true }; return q; }",
         {},
         {}},
        {"typedef int row_t[2]; row_t f() { row_t r; return r; }", {{"$Invalid_return_type", "row_t"}}, {}},
        {"void f() { g; }", {}, {{"$Expression_does_not_have_any_effect", "g"}}},
        {"void f() { g = 1; 1; }", {}, {}},
        {"void f() { c; }", {{"$Invalid_assignment_expression", "c"}}, {}},
        {"void f() { for (i : id_t) { g += i; } for (j : int) { } }", {}, {}},
        {"void f() { for (i : const int) { } }", {{"$Range_expected", "const int"}}, {}},
        // A bool type carries no span of its own.
        {"void f() { for (i : bool) { } }", {{"$Scalar_set_or_integer_expected", "(default span)"}}, {}},
        {"void f() { while (c) { } if (c) { } do { } while (c); }",
         {{"$Boolean_expected", "c"}, {"$Boolean_expected", "c"}, {"$Boolean_expected", "c"}},
         {}},
        {"void f() { int k; for (k = 0; k < 3; k++) { g++; } for (k = 0; c; k) { } }",
         {{"$Boolean_expected", "c"}},
         {{"$Expression_does_not_have_any_effect", "k"}}},
        {"void f() { assert(g > 0); assert(g++ > 0); }",
         {{"$Assertion_must_be_side-effect_free", "g++ > 0"}},
         {}},
        // Locals are set when the function runs: no compile-time value is needed.
        {"void f() { int k = g; int m = g++; }", {{"$Initialiser_must_be_side-effect_free", "g++"}}, {}},
        {"void f() { int k[2] = { 1, 2 }; int m = { 1 }; }",
         {{"$Too_many_elements_in_initialiser", "1"}},
         {}},
        {"int f() { return c; }", {{"$Incompatible_argument", "c"}}, {}},
        {"bool f() { return g > 0; } void v() { return; }", {}, {}},
    };
    for (const Case& c : cases) {
        CheckedDocument checked(withFunctions(c.declarations));
        EXPECT_EQ(c.errors, checked.errors()) << c.declarations;
        EXPECT_EQ(c.warnings, checked.warnings()) << c.declarations;
    }
}

TEST(FunctionChecks, ChangeAndDependencySetsHoldOnlyWhatLiesOutside) {
    // In set, the writes to l and r are left out because one is a local and the other a parameter.
    // Only g remains as changed, while h is read through r = h.
    CheckedDocument checked(withFunctions(R"(
        void set(int &r, int v) { int l = v; l++; g = l; r = h; }
        void callsSet() { int k; k = 2; set(k, 3); }
        int reads() { int l = g; return l + h; })"));
    ASSERT_EQ(std::vector<Finding>{}, checked.errors());
    const function_t& set = globalFunction(checked.system, "set");
    EXPECT_EQ((std::set<std::string>{"g"}), names(set.changes));
    // An assigned variable counts as read as well.
    EXPECT_EQ((std::set<std::string>{"g", "h"}), names(set.depends));
    // The name g reaches callsSet only through its call to set. Its own k is assigned and also
    // passed by reference, yet stays out because it is local.
    const function_t& callsSet = globalFunction(checked.system, "callsSet");
    EXPECT_EQ((std::set<std::string>{"g"}), names(callsSet.changes));
    EXPECT_EQ((std::set<std::string>{}), names(globalFunction(checked.system, "reads").changes));
    EXPECT_EQ((std::set<std::string>{"g", "h"}), names(globalFunction(checked.system, "reads").depends));
}

TEST(FunctionChecks, LocalListInitialisersAreRebuilt) {
    // The initialiser names b before a, so the rebuilt list must follow the field order of the
    // struct: index 0 holds a, which is 2, and index 1 holds b, which is 1.
    CheckedDocument checked(withFunctions("void f() { struct { int a; int b; } s = { b: 1, a: 2 }; }"));
    ASSERT_EQ(std::vector<Finding>{}, checked.errors());
    const expression_t local = globalFunction(checked.system, "f").variables.front().expr;
    ASSERT_EQ(LIST, local.getKind());
    EXPECT_EQ(2, local[0].getValue());
    EXPECT_EQ(1, local[1].getValue());
}

}  // namespace
}  // namespace Ardun::testing
