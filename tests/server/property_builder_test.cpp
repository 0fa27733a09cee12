/*
 * Drives the property builder on small in-memory models and compares what it makes of a query's
 * text: numeric kinds for accepted properties, or an error message. The fixture owns one
 * ServerState; a model is loaded into it first, then its model checker hands out a builder, whose
 * parse leaves accepted properties in the builder and reports refusals through the loaded system's
 * error list. Scenario and declaration calls are tested apart because they refuse by throwing. The
 * last test checks containsDeadlock on expressions built by hand.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <variant>

#include "language/model/front_end_exceptions.h"
#include "language/model/node_kinds.h"
#include "server/property_builder.h"
#include "server/server_state.h"
#include "support/loaded_model.h"

namespace {

// The four models differ in what decides the refusals below: broadcast or handshake channels, a
// channel priority, and an IO declaration next to that priority.
const std::string plainModel = modelDocument("broadcast chan c; int v; clock x;");
const std::string handshakeModel = modelDocument("chan c; int v; clock x;");
const std::string prioritiesModel =
    modelDocument("broadcast chan a, b; chan priority a < b; int v; clock x;");
const std::string cspPrioritiesModel = modelDocument(
    "broadcast chan a, b; chan priority a < b; int v; clock x;", "P = T(); system P; IO P { a }");

struct QueryBuilderTest : testing::Test {
    ServerState state;

    QueryBuilderTest() { state.reset(); }

    // The kinds of the accepted properties, or the first error the text gave.
    std::string build(const std::string& model, const std::string& query) {
        loadCurrentModel(state, model);
        PropertyBuilderHandle builder = state.obtainModelChecker().createPropertyBuilder();
        builder->parse(query.c_str());
        // Errors are looked for before the kinds, so a text with one bad query yields its message
        // alone: "E<> w == 1" followed by the valid "A[] v == 0" gives only the unknown identifier
        // w.
        if (state.currentSystem->hasErrors()) return state.currentSystem->getErrors().front().message;
        std::string kinds;
        for (const property_t& property : builder->getProperties()) {
            if (!kinds.empty()) kinds += ' ';
            kinds += std::to_string(property.kind);
        }
        return kinds;
    }
};

TEST_F(QueryBuilderTest, QueriesGetTheirKindOrTheReasonTheyCannotBeChecked) {
    struct Case {
        const std::string* model;
        const char* query;
        const char* expected;
    };
    // Refusals depend on the pairing of query and model: prioritiesModel accepts "E<> P.b" with
    // kind 1 but refuses "E<> deadlock" and the Pr query. On plainModel deadlock passes in E<> and
    // A[], even nested under a negation, and fails in E[] and as the target of a leads-to.
    const Case cases[] = {
        {&plainModel, "A[] v == 0", "0"},
        {&plainModel, "E<> P.b", "1"},
        {&plainModel, "E[] v == 0", "2"},
        {&plainModel, "A<> P.b", "3"},
        {&plainModel, "P.a --> P.b", "4"},
        {&plainModel, "sup: x", "41"},
        {&plainModel, "inf: x", "42"},
        {&plainModel, "Pr[<=10](<> P.b)", "10"},
        {&plainModel, "Pr[<=10]([] P.a)", "9"},
        {&plainModel, "E<> deadlock", "1"},
        {&plainModel, "A[] not deadlock", "0"},
        {&plainModel, "A[] (v == 0 || !(P.a && deadlock))", "0"},
        {&plainModel, "P.a --> deadlock", "$Cannot_handle_this_deadlock_predicate"},
        {&plainModel, "E[] (v == 0 && !deadlock)", "$Cannot_handle_this_deadlock_predicate"},
        {&prioritiesModel, "E<> deadlock",
         "$Cannot_handle_deadlock_predicate_for_models_with_priorities_or_guarded_broadcast_receivers"},
        {&prioritiesModel, "Pr[<=10](<> P.b)", "Priorities are not supported"},
        {&prioritiesModel, "E<> P.b", "1"},
        {&handshakeModel, "Pr[<=10](<> P.b)", "All channels must be broadcast"},
        {&handshakeModel, "E<> P.b", "1"},
        {&cspPrioritiesModel, "E<> P.b", "CSP synchronization is not implemented with priorities."},
        {&plainModel, "A[v == 0 U P.b]", "$Invalid_property_type"},
        {&plainModel, "E<> P.b\nA[] v == 0", "1 0"},
        {&plainModel, "E<> w == 1\nA[] v == 0", "$Unknown_identifier: w"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        EXPECT_EQ(build(*test.model, test.query), test.expected);
    }
}

TEST_F(QueryBuilderTest, PropertiesAreNumberedAndCarryTheirLine) {
    loadCurrentModel(state, plainModel);
    PropertyBuilderHandle builder = state.obtainModelChecker().createPropertyBuilder();
    // Both lines are parsed in one call, and the index counts from 0 in the order of the text, so
    // E<> gets 0 and A[] gets 1.
    EXPECT_EQ(builder->parse("E<> P.b\nA[] v == 0"), 0);
    ASSERT_EQ(builder->getProperties().size(), 2u);
    EXPECT_EQ(builder->getProperties()[0].index, 0);
    EXPECT_EQ(builder->getProperties()[1].index, 1);
    EXPECT_EQ(builder->getProperties()[0].expression.getKind(), Ardun::EF);
    // A second parse holds only the properties of its own text.
    builder->parse("A[] v == 0");
    EXPECT_EQ(builder->getProperties().size(), 1u);
}

TEST_F(QueryBuilderTest, ScenarioNamesAndDeclarationsAreRefusedAsErrors) {
    loadCurrentModel(state, plainModel);
    PropertyBuilderHandle builder = state.obtainModelChecker().createPropertyBuilder();
    try {
        // An undeclared name and a name declared as something else, here the variable v, get
        // different messages. The text is compared too, since the exception type alone would not
        // tell the two apart.
        builder->scenario("foo");
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "$No_such_scenario: foo");
    }
    try {
        builder->scenario("v");
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "$Not_a_LSC_template: v");
    }
    EXPECT_THROW(builder->addFunction(Ardun::type_t(), "f"), Ardun::NotSupportedException);
    EXPECT_THROW(builder->addVariable(Ardun::type_t(), "w", Ardun::expression_t()),
                 Ardun::NotSupportedException);
}

TEST(ContainsDeadlock, FindsThePredicateAtAnyDepth) {
    Ardun::expression_t deadlock = Ardun::expression_t::createDeadlock();
    Ardun::expression_t negated = Ardun::expression_t::createUnary(Ardun::NOT, deadlock);
    EXPECT_TRUE(containsDeadlock(
        Ardun::expression_t::createBinary(Ardun::LEADS_TO, Ardun::expression_t::createConstant(1), negated)));
    EXPECT_FALSE(containsDeadlock(Ardun::expression_t::createConstant(1)));
    // The empty, default-constructed expression has to answer false as well, like a plain
    // constant.
    EXPECT_FALSE(containsDeadlock(Ardun::expression_t()));
}

}  // namespace
