// Declared types, variables and their initialisers, as a model load judges them.
#include "support/checked_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

// Loads short declaration texts as whole models and compares the errors found, each a message with
// the text it covers, in the order reported. Global declarations are wrapped in a minimal model
// whose template P has one initial location and nothing else, so the findings come from the
// declarations under test. Two tests also look at the initialiser left in the system after the
// check, and the last one skips the readers and hands types straight to checkType.
std::string withGlobals(const std::string& declarations) {
    return nta(declarations, templ("P", "", "", location("a") + init("a")), "system P;");
}

// The reference points into the given system, so the document that owns it must outlive the use.
// An unknown name throws, which fails the test.
const variable_t& globalVariable(TimedAutomataSystem& system, const std::string& name) {
    for (const variable_t& variable : system.getGlobals().variables) {
        if (variable.uid.getName() == name) return variable;
    }
    throw std::runtime_error("no variable " + name);
}

TEST(DeclarationChecks, DeclaredTypesAndInitialisersAreJudged) {
    struct Case {
        std::string declarations;
        // Compared as a whole list: an extra, a missing or a reordered error fails the row, and an
        // empty list means the declarations are accepted.
        std::vector<Finding> errors;
    };
    // In a struct list an unnamed value goes to the field after the one filled last. So { b: 1, 2
    // } has no place left for 2 and leaves a unset, giving two errors, while { 1, a: 2, 3 } fills
    // a twice and then puts 3 in b, giving one. An array list may be shorter than the array. One
    // bound can earn two errors, as n > 0 does for being neither an integer nor known in advance.
    const std::vector<Case> cases = {
        {"const int N = 3; int a[N]; int[0,N] r;", {}},
        {"int n; int[0,n] r;", {{"$Must_be_computable_at_compile_time", "n"}}},
        {"int[0,true] r;", {{"$Integer_expected", "true"}}},
        {"int n; int[n > 0,2] r;",
         {{"$Integer_expected", "n > 0"}, {"$Must_be_computable_at_compile_time", "n > 0"}}},
        {"meta chan c; meta int m; meta bool n[2];",
         {{"$This_type_cannot_be_declared_const_or_meta", "meta chan"}}},
        {"struct { int a; struct { bool b; int[0,3] c[2]; } inner; } s;", {}},
        {"urgent int u;", {{"$Prefix_urgent_only_allowed_for_locations_and_channels", "urgent int"}}},
        {"broadcast int b;", {{"$Prefix_broadcast_only_allowed_for_channels", "broadcast int"}}},
        {"urgent broadcast chan c; broadcast chan d; urgent chan e;", {}},
        // A global initialiser must be known before the model runs.
        {"int g; int h = g;", {{"$Must_be_computable_at_compile_time", "g"}}},
        {"const int k = 2; int h = k + 1; double d = 2.5; clock x = 1.5; bool b = k > 1;", {}},
        {"int h = 2; clock x = h;", {{"$Must_be_computable_at_compile_time", "h"}}},
        {"const int k = 2; clock x = k;", {{"$Invalid_initialiser", "k"}}},
        {"int a[3] = { 1, 2 };", {}},
        {"int a[2] = { 1, x: 2 };", {{"$Field_name_not_allowed_in_array_initialiser", "2"}}},
        {"int v = { 1, 2 };", {{"$Too_many_elements_in_initialiser", "1"}}},
        {"struct { int a; int b; } s = { b: 1, 2 };",
         {{"$Too_many_elements_in_initialiser", "2"}, {"$Incomplete_initialiser", "{ b: 1, 2 }"}}},
        {"struct { int a; int b; } s = { b: 1, a: 2 };", {}},
        {"struct { int a; int b; } s = { c: 1, 2 };",
         {{"$Unknown_field", "1"}, {"$Incomplete_initialiser", "{ c: 1, 2 }"}}},
        {"struct { int a; int b; } s = { 1, a: 2, 3 };", {{"$Multiple_initialisers_for_field", "2"}}},
        {"typedef struct { int a; } S1; typedef struct { int b; } S2; const S1 p = { 1 }; S2 q = p;",
         {{"$Invalid_initialiser", "p"}}},
    };
    for (const Case& c : cases) {
        CheckedDocument checked(withGlobals(c.declarations));
        // The result is 0 for rows with errors too: it tells that the text was read, and what the
        // type check refuses shows in errors() alone.
        EXPECT_EQ(0, checked.result) << c.declarations;
        EXPECT_EQ(c.errors, checked.errors()) << c.declarations;
    }
}

// The fields are declared a, b and the list gives b: 1, a: 2, so the stored list must read 2, 1.
// The array of three keeps its list of two, with no element added for the missing one.
TEST(DeclarationChecks, AStructListIsStoredInFieldOrderAndAnArrayListAsWritten) {
    CheckedDocument checked(
        withGlobals("struct { int a; int b; } s = { b: 1, a: 2 }; int t[3] = { 4, 5 }; int u = 6;"));
    ASSERT_EQ(std::vector<Finding>{}, checked.errors());
    const expression_t s = globalVariable(checked.system, "s").expr;
    // The kind and size are asserted first because the lines below subscript the list.
    ASSERT_EQ(LIST, s.getKind());
    ASSERT_EQ(2u, s.getSize());
    EXPECT_EQ(2, s[0].getValue());
    EXPECT_EQ(1, s[1].getValue());
    // The list carries the declared struct type, so it can be matched to the variable without its
    // field names.
    EXPECT_EQ(globalVariable(checked.system, "s").uid.getType(), s.getType());

    const expression_t t = globalVariable(checked.system, "t").expr;
    ASSERT_EQ(LIST, t.getKind());
    EXPECT_EQ(2u, t.getSize());
    EXPECT_TRUE(t.getType().is(ARRAY_INDEX));
    // A single value stays a plain constant and is not wrapped in a list.
    EXPECT_EQ(CONSTANT, globalVariable(checked.system, "u").expr.getKind());
}

TEST(DeclarationChecks, ARefusedGlobalInitialiserIsWrittenToStandardErrorAndKeptAsWritten) {
    ::testing::internal::CaptureStderr();
    // The model is checked while this object is built, so the capture has to start before it.
    CheckedDocument checked(withGlobals("int g; int h = g + 1;"));
    // The whole captured output is compared, so anything else written to standard error during the
    // load fails the test too.
    EXPECT_EQ("g + 1\n", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ((std::vector<Finding>{{"$Must_be_computable_at_compile_time", "g + 1"}}), checked.errors());
    // The refused expression is still the initialiser of h: an addition, neither dropped nor
    // replaced by a value.
    EXPECT_EQ(ADD, globalVariable(checked.system, "h").expr.getKind());
}

// The global error comes first, then those of the template in the order of its declarations; an
// error does not stop the walk. The initialiser of v shows that a template variable is held to the
// same rule as a global one, and the list for w adds no error.
TEST(DeclarationChecks, TemplateVariablesAndSeveralErrorsAreAllReportedInOneWalk) {
    CheckedDocument checked(
        nta("int g; meta chan c;",
            templ("P", "", "urgent int u; int v = g; double w[2] = { 1.0, 2.5 };", location("a") + init("a")),
            "system P;"));
    EXPECT_EQ((std::vector<Finding>{{"$This_type_cannot_be_declared_const_or_meta", "meta chan"},
                                    {"$Prefix_urgent_only_allowed_for_locations_and_channels", "urgent int"},
                                    {"$Must_be_computable_at_compile_time", "g"}}),
              checked.errors());
}

// Types the readers never build (they refuse such struct fields and declarations themselves) are
// still judged.
TEST(DeclarationChecks, TypesBuiltByHandAreJudged) {
    const type_t clock = type_t::createPrimitive(CLOCK);
    const type_t number = type_t::createPrimitive(DOUBLE);
    const type_t integer = type_t::createPrimitive(INT);
    const expression_t zero = expression_t::createConstant(0);
    const expression_t three = expression_t::createConstant(3);
    // The range int[0,3] is valid by itself, so in the rows that use it an error must come from
    // the type around it or beside it.
    const type_t counter = type_t::createRange(integer, zero, three);
    struct Case {
        const char* name;
        type_t type;
        // Messages only, as a type built by hand has no source text for a Finding to quote.
        std::vector<std::string> errors;
    };
    // The const struct with a clock expects a single error, although the clock is wrong both as a
    // field and under const. The two committed rows differ in the base type alone, which shows
    // that the prefix is judged by what it stands on.
    const std::vector<Case> cases = {
        {"const clock",
         type_t::createPrefix(clock, CONSTANT),
         {"$This_type_cannot_be_declared_const_or_meta"}},
        {"struct with a clock",
         type_t::createRecord({counter, clock}, {"a", "x"}),
         {"$This_type_cannot_be_declared_const_or_meta"}},
        {"struct with a double",
         type_t::createRecord({number}, {"d"}),
         {"$This_type_cannot_be_declared_inside_a_struct"}},
        {"const struct with a clock",
         type_t::createPrefix(type_t::createRecord({clock}, {"x"}), CONSTANT),
         {"$This_type_cannot_be_declared_const_or_meta"}},
        {"double range", type_t::createRange(number, zero, three), {"$Range_over_this_type_not_allowed"}},
        {"array sized by a struct",
         type_t::createArray(integer, type_t::createRecord({counter}, {"a"})),
         {"$Invalid_array_size"}},
        {"reference to a location",
         type_t::createPrefix(type_t::createPrimitive(LOCATION), REF),
         {"$Reference_to_this_type_not_allowed"}},
        {"committed int",
         type_t::createPrefix(integer, COMMITTED),
         {"$Prefix_committed_only_allowed_for_locations"}},
        {"committed location", type_t::createPrefix(type_t::createPrimitive(LOCATION), COMMITTED), {}},
        {"references", type_t::createRecord({type_t::createPrefix(counter, REF)}, {"r"}), {}},
    };
    for (const Case& c : cases) {
        // A new system for each row keeps the errors of one type from being counted for the next;
        // the checker reports into the system it was built with.
        TimedAutomataSystem system;
        TypeChecker checker(system);
        checker.checkType(c.type);
        std::vector<std::string> errors;
        for (const diagnostic_t& error : system.getErrors())
            errors.push_back(error.message);
        EXPECT_EQ(c.errors, errors) << c.name;
    }
}

}  // namespace
}  // namespace Ardun::testing
