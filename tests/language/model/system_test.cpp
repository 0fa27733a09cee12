/*
 * Checks how the system stores a model's parts and ties names to them. Adding a named part creates
 * a record in an owning list and a symbol in a frame, and the symbol's data points back at the
 * record. Templates come first, instances bind arguments to their parameters, and processes are
 * made from instances. Duplicate names are stored as well as reported, so a rejected duplicate
 * still changes the system. Diagnostics are turned into lines and columns through a position table
 * that must be filled beforehand, in ascending order.
 */
#include "language/model/system.h"

#include "foundation/base/exceptions.h"
#include "language/model/front_end_exceptions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Ardun {
namespace {

// Edges, instances and symbols hold plain pointers into the system's lists; a member-wise copy
// would still point into the original.
static_assert(!std::is_copy_constructible_v<TimedAutomataSystem>);
static_assert(!std::is_copy_assignable_v<TimedAutomataSystem>);

class SystemTest : public ::testing::Test {
  protected:
    TimedAutomataSystem system;
    type_t intType = type_t::createPrimitive(INT);

    static expression_t constant(int32_t value) { return expression_t::createConstant(value); }

    // The order of the names is the order in which arguments are bound. The scope returned is the
    // owner of the symbols and has no parent.
    scope_t parametersNamed(std::initializer_list<const char*> names) const {
        scope_t parameters = scope_t::create();
        for (const char* name : names)
            parameters.addSymbol(name, intType);
        return parameters;
    }

    ident_t resolve(const scope_t& scope, const std::string& name) const {
        ident_t symbol;
        // The result of the lookup is ignored: a name that is not found gives back a default
        // symbol.
        scope.resolve(name, symbol);
        return symbol;
    }

    // The message of the TypeException that adding throws, or "" when nothing is thrown.
    template <class Add>
    static std::string typeErrorOf(Add add) {
        try {
            add();
        } catch (const TypeException& error) {
            return error.what();
        }
        return "";
    }
};

TEST_F(SystemTest, NewSystemHoldsOnlyTheBuiltInClock) {
    declarations_t& global = system.getGlobals();
    ASSERT_EQ(1u, global.variables.size());
    const variable_t& clock = global.variables.front();
    // The parentheses belong to the name, so a lookup needs the full text t(0).
    EXPECT_EQ("t(0)", clock.uid.getName());
    EXPECT_TRUE(clock.uid.getType().is(CLOCK));
    EXPECT_TRUE(clock.expr.empty());
    EXPECT_EQ(&clock, clock.uid.getData());
    EXPECT_EQ(1u, global.frame.getSize());
    EXPECT_FALSE(global.frame.hasParent());

    EXPECT_TRUE(system.getTemplates().empty());
    EXPECT_TRUE(system.getProcesses().empty());
    EXPECT_FALSE(system.hasErrors());
    EXPECT_FALSE(system.hasWarnings());
    EXPECT_FALSE(system.hasPriorities());
    EXPECT_FALSE(system.hasStrictInvariants());
    EXPECT_FALSE(system.isScenarioTranslated());
    EXPECT_EQ(0, system.syncKind);
    EXPECT_TRUE(system.observerName.empty());
    EXPECT_TRUE(system.getBeforeUpdate().empty());
}

TEST_F(SystemTest, DuplicateVariableIsDeclaredAndReported) {
    declarations_t& global = system.getGlobals();
    variable_t* first = system.addVariable(global, intType, "x", constant(1));
    EXPECT_EQ(1, first->expr.getValue());
    EXPECT_EQ("$Duplicate_definition_of x",
              typeErrorOf([&] { system.addVariable(global, intType, "x", constant(2)); }));

    // The exception comes after the record is stored: the clock and both x make three.
    EXPECT_EQ(3u, global.variables.size());
    EXPECT_TRUE(global.variables.back().expr.empty());  // the duplicate gets no initialiser
    // From here on the name finds the duplicate, which hides the first x and its value 1.
    EXPECT_EQ(global.variables.back().uid, resolve(global.frame, "x"));

    // A name of an enclosing frame is not a duplicate.
    template_t* templ = system.addTemplate("P", scope_t::create(), true, "", "");
    EXPECT_EQ("", typeErrorOf([&] { system.addVariable(*templ, intType, "x", expression_t()); }));

    function_t* function = nullptr;
    EXPECT_TRUE(global.addFunction(type_t::createFunction(intType, {}, {}), "f", function));
    EXPECT_EQ(function, resolve(global.frame, "f").getData());
    function_t* again = nullptr;
    // Functions report a duplicate through the return value instead of an exception. The out
    // parameter is still set, and the name finds that record.
    EXPECT_FALSE(global.addFunction(type_t::createFunction(intType, {}, {}), "f", again));
    EXPECT_EQ(again, resolve(global.frame, "f").getData());

    // The symbol goes into the frame passed here and the record into the function's own list. The
    // second local is stored in both before the exception.
    scope_t body = scope_t::createChild(global.frame);
    system.addFunctionVariable(*function, body, intType, "local", constant(3));
    EXPECT_EQ("$Duplicate_definition_of local", typeErrorOf([&] {
                  system.addFunctionVariable(*function, body, intType, "local", expression_t());
              }));
    EXPECT_EQ(2u, function->variables.size());
    EXPECT_EQ(2u, body.getSize());
}

TEST_F(SystemTest, LocationsAndBranchpointsAreNumberedSeparately) {
    template_t* templ = system.addTemplate("P", scope_t::create(), true, "", "");
    location_t* a = templ->addLocation("A", constant(1), expression_t());
    branchpoint_t* b = templ->addBranchpoint("B");
    location_t* c = templ->addLocation("C", expression_t(), constant(2));
    // A and C take 0 and 1 although B was added in between; B starts a count of its own.
    EXPECT_EQ(0, a->nr);
    EXPECT_EQ(0, b->nr);
    EXPECT_EQ(1, c->nr);
    EXPECT_EQ(1, a->invariant.getValue());
    EXPECT_EQ(2, c->exponentialRate.getValue());
    EXPECT_TRUE(a->uid.getType().is(LOCATION));
    EXPECT_TRUE(b->uid.getType().is(BRANCHPOINT));

    EXPECT_EQ("$Duplicate_definition_of A",
              typeErrorOf([&] { templ->addLocation("A", expression_t(), expression_t()); }));
    // The rejected duplicates have used up a number: the third location is 2 and the second
    // branchpoint is 1.
    EXPECT_EQ(2, templ->locations.back().nr);
    EXPECT_EQ("$Duplicate_definition_of B", typeErrorOf([&] { templ->addBranchpoint("B"); }));
    EXPECT_EQ(1, templ->branchpoints.back().nr);

    // An end is a location when its symbol's type is one, even wrapped as committed.
    c->uid.setType(type_t::createPrefix(c->uid.getType(), COMMITTED));
    edge_t* toBranch = templ->addEdge(a->uid, b->uid, true, "go");
    edge_t* fromBranch = templ->addEdge(b->uid, c->uid, false, "");
    EXPECT_EQ(0, toBranch->nr);
    EXPECT_EQ(1, fromBranch->nr);
    // An end sets one pointer of a pair, src or srcb and dst or dstb, and leaves the other null.
    // Code that follows an edge has to check which one is set.
    EXPECT_EQ(a, toBranch->src);
    EXPECT_EQ(nullptr, toBranch->srcb);
    EXPECT_EQ(nullptr, toBranch->dst);
    EXPECT_EQ(b, toBranch->dstb);
    EXPECT_TRUE(toBranch->control);
    EXPECT_EQ("go", toBranch->actname);
    EXPECT_EQ(b, fromBranch->srcb);
    EXPECT_EQ(c, fromBranch->dst);
    EXPECT_TRUE(fromBranch->guard.empty());
    EXPECT_TRUE(fromBranch->selectValues.empty());
}

TEST_F(SystemTest, TemplateFrameNestsInTheGlobalFrameAndSeesItsParametersFirst) {
    declarations_t& global = system.getGlobals();
    system.addVariable(global, intType, "a", expression_t());
    scope_t parameters = parametersNamed({"a", "b"});
    template_t* templ = system.addTemplate("P", parameters, true, "", "");

    // A template is its own templ, so the field leads to the template from a template and from an
    // instance alike.
    EXPECT_EQ(templ, templ->templ);
    EXPECT_EQ(2u, templ->unbound);
    EXPECT_EQ(0u, templ->arguments);
    EXPECT_EQ(parameters, templ->parameters);
    EXPECT_TRUE(templ->uid.getType().is(INSTANCE));
    // The type has an entry for each unbound parameter, here a and b; the bound instance Q in the
    // next test has none.
    EXPECT_EQ(2u, templ->uid.getType().size());
    // A template is both an instance_t and a declarations_t, and those bases can have different
    // addresses. The symbol stores the instance_t address, so the pointer must be cast that way
    // before comparing, and read back as instance_t.
    EXPECT_EQ(static_cast<instance_t*>(templ), resolve(global.frame, "P").getData());

    EXPECT_EQ(global.frame, templ->frame.getParent());
    EXPECT_EQ(parameters[0], resolve(templ->frame, "a"));
    EXPECT_EQ(resolve(global.frame, "t(0)"), resolve(templ->frame, "t(0)"));
    EXPECT_EQ(parameters, parameters[0].getFrame());  // parameters keep their owner

    location_t* location = templ->addLocation("L", expression_t(), expression_t());
    EXPECT_EQ(templ->frame, location->uid.getFrame());

    // A function body's frame nests in the template's, which the system keeps alive.
    function_t* function = nullptr;
    templ->addFunction(type_t::createFunction(intType, {}, {}), "f", function);
    function->body = std::make_unique<BlockStatement>(scope_t::createChild(templ->frame));
    EXPECT_EQ(location->uid, resolve(function->body->frame, "L"));
    EXPECT_EQ(resolve(global.frame, "t(0)"), resolve(function->body->frame, "t(0)"));

    template_t* chart = system.addTemplate("S", scope_t::create(), false, "type", "invariant");
    EXPECT_TRUE(chart->uid.getType().is(LSC_INSTANCE));
    EXPECT_FALSE(chart->isTA);
    EXPECT_EQ("invariant", chart->mode);
}

TEST_F(SystemTest, InstanceMapsTheTemplateParametersToItsArguments) {
    scope_t parameters = parametersNamed({"a", "b"});
    template_t* templ = system.addTemplate("P", parameters, true, "", "");
    scope_t own = scope_t::create();
    instance_t* instance = system.addInstance("Q", *templ, own, {constant(1)});

    EXPECT_EQ(1u, instance->arguments);
    // unbound counts the parameters the instance brings itself, taken from the caller's scope.
    // That scope was empty, so the count is 0 even though b received no argument.
    EXPECT_EQ(0u, instance->unbound);
    EXPECT_EQ(templ, instance->templ);
    ASSERT_EQ(1u, instance->mapping.size());
    EXPECT_EQ(1, instance->mapping.at(parameters[0]).getValue());
    EXPECT_EQ(2u, own.getSize());  // the caller's scope gains the template's parameters
    EXPECT_TRUE(instance->uid.getType().is(INSTANCE));
    EXPECT_EQ(0u, instance->uid.getType().size());
    EXPECT_EQ(instance, resolve(system.getGlobals().frame, "Q").getData());

    // A partial instance lists its own parameters first; an instance of it binds those and keeps
    // the earlier bindings.
    scope_t partialParameters = parametersNamed({"c"});
    ident_t c = partialParameters[0];
    instance_t* partial =
        system.addInstance("Q2", *templ, partialParameters, {expression_t::createIdentifier(c), constant(2)});
    EXPECT_EQ(1u, partial->unbound);
    EXPECT_EQ(3u, partial->parameters.getSize());
    EXPECT_EQ(c, partial->mapping.at(parameters[0]).getSymbol());
    // Binding c = 7 does not rewrite earlier entries: a still maps to the symbol c and b to 2. To
    // evaluate a, follow a to c and then c to 7.
    instance_t* second = system.addInstance("R", *partial, scope_t::create(), {constant(7)});
    EXPECT_EQ(0u, second->unbound);
    EXPECT_EQ(7, second->mapping.at(c).getValue());
    EXPECT_EQ(c, second->mapping.at(parameters[0]).getSymbol());
    EXPECT_EQ(2, second->mapping.at(parameters[1]).getValue());
    // An instance of an instance points at the original template, not at the partial instance it
    // was made from.
    EXPECT_EQ(templ, second->templ);

    // Arguments beyond the parameters are counted but bind nothing.
    instance_t* extra =
        system.addInstance("E", *templ, scope_t::create(), {constant(1), constant(2), constant(3)});
    EXPECT_EQ(3u, extra->arguments);
    EXPECT_EQ(2u, extra->mapping.size());

    instance_t line;
    size_t globals = system.getGlobals().frame.getSize();
    // Fills a record owned by the caller. No name is added, hence the unchanged size of the global
    // frame.
    system.setInstanceLineArguments(line, *templ, scope_t::create(), {constant(5)});
    EXPECT_EQ(5, line.mapping.at(parameters[0]).getValue());
    EXPECT_EQ(templ, line.templ);
    EXPECT_EQ(globals, system.getGlobals().frame.getSize());

    template_t* chart = system.addTemplate("S", scope_t::create(), false, "", "");
    instance_t* scenario = system.addLscInstance("T", *chart, scope_t::create(), {});
    EXPECT_TRUE(scenario->uid.getType().is(LSC_INSTANCE));
    EXPECT_EQ(&system.lscInstances.back(), scenario);
}

TEST_F(SystemTest, ProcessIsAProcessOnceEveryParameterIsBoundAndASetBefore) {
    scope_t parameters = parametersNamed({"a"});
    template_t* templ = system.addTemplate("P", parameters, true, "", "");
    templ->addLocation("L", expression_t(), expression_t());
    const scope_t& global = system.getGlobals().frame;

    instance_t* bound = system.addInstance("Q", *templ, scope_t::create(), {constant(1)});
    system.addProcess(*bound);
    instance_t& process = system.getProcesses().back();
    ident_t name = resolve(global, "Q");
    // addProcess makes a record of its own and redirects the name from the instance to it.
    EXPECT_EQ(&process, name.getData());
    EXPECT_EQ(process.uid, name);
    EXPECT_EQ(PROCESS, name.getType().getKind());
    ASSERT_EQ(2u, name.getType().size());  // the template's parameter and location
    // Entry 0 is the parameter, so the location is entry 1.
    EXPECT_EQ("L", name.getType().getLabel(1));

    ident_t i = scope_t::create().addSymbol("i", intType);
    scope_t own = scope_t::create();
    // Sharing i leaves its owner unchanged; own now has one parameter, so S has one unbound
    // parameter and becomes a process set instead of a process.
    own.add(i);
    instance_t* set = system.addInstance("S", *templ, own, {expression_t::createIdentifier(i)});
    system.addProcess(*set);
    EXPECT_EQ(PROCESS_SET, resolve(global, "S").getType().getKind());
    EXPECT_EQ("i", resolve(global, "S").getType().getLabel(0));

    // Takes the record out of the list, so the reference process must not be used after this.
    system.removeProcess(name);
    EXPECT_EQ(1u, system.getProcesses().size());
    EXPECT_EQ(bound, resolve(global, "Q").getData());  // the name finds the instance again
}

TEST_F(SystemTest, PrioritiesAreRaisedOnlyByChannelsAndNonZeroProcessPriorities) {
    // A process without a setting has priority 0, so this value cannot tell an unset priority from
    // one set to 0.
    EXPECT_EQ(0, system.getProcPriority("P"));
    system.setProcPriority("P", 0);
    EXPECT_FALSE(system.hasPriorities());
    system.setProcPriority("P", 2);
    EXPECT_TRUE(system.hasPriorities());
    EXPECT_EQ(2, system.getProcPriority("P"));
    system.setProcPriority("P", 0);
    // Once raised, the flag stays, even though P is back at 0.
    EXPECT_TRUE(system.hasPriorities());
    EXPECT_EQ(0, system.getProcPriority("P"));

    TimedAutomataSystem withChannels;
    EXPECT_THROW(withChannels.addChanPriority(',', constant(1)), Bug);
    withChannels.beginChanPriority(expression_t());
    EXPECT_TRUE(withChannels.hasPriorities());
    withChannels.beginChanPriority(constant(1));
    withChannels.addChanPriority('<', constant(2));
    const std::list<chanPriority_t>& entries = withChannels.getChanPriorities();
    ASSERT_EQ(2u, entries.size());
    EXPECT_TRUE(entries.front().head.empty());
    EXPECT_TRUE(entries.front().tail.empty());
    ASSERT_EQ(1u, entries.back().tail.size());
    // A tail element pairs the separator with the channel after it.
    EXPECT_EQ('<', entries.back().tail.front().first);
}

TEST_F(SystemTest, DynamicTemplateCacheFollowsDeclarationOrder) {
    system.addDynamicTemplate("D0", scope_t::create());
    system.addDynamicTemplate("D1", parametersNamed({"a"}));
    // Reading the list between additions matters: it gives the cache a chance to hold two entries,
    // so a stale cache would show when D2 is missing below.
    EXPECT_EQ(2u, system.getDynamicTemplates().size());
    system.addDynamicTemplate("D2", scope_t::create());

    const std::vector<template_t*>& dynamic = system.getDynamicTemplates();
    ASSERT_EQ(3u, dynamic.size());
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ("D" + std::to_string(i), dynamic[i]->uid.getName());
        EXPECT_EQ(i, dynamic[i]->dynamicIndex);
        EXPECT_TRUE(dynamic[i]->dynamic);
        EXPECT_TRUE(dynamic[i]->isTA);
        EXPECT_FALSE(dynamic[i]->isDefined);
    }
    EXPECT_EQ(dynamic[1], system.findDynamicTemplate("D1"));
    EXPECT_EQ(nullptr, system.findDynamicTemplate("D"));
    EXPECT_TRUE(system.getTemplates().empty());
}

TEST_F(SystemTest, RecordsKeepTheirAddressesWhileMoreAreAdded) {
    declarations_t& global = system.getGlobals();
    template_t* first = system.addTemplate("P", scope_t::create(), true, "", "");
    location_t* location = first->addLocation("L0", expression_t(), expression_t());
    edge_t* edge = first->addEdge(location->uid, location->uid, false, "");
    variable_t* variable = system.addVariable(global, intType, "v0", expression_t());
    instance_t* instance = system.addInstance("I0", *first, scope_t::create(), {});

    // Enough additions to make a container that relocates its elements do so, which would leave
    // the pointers taken above dangling. Each round grows the lists for locations, edges,
    // variables, templates and instances.
    for (int i = 1; i < 1000; ++i) {
        std::string n = std::to_string(i);
        location_t* more = first->addLocation("L" + n, expression_t(), expression_t());
        first->addEdge(more->uid, location->uid, false, "");
        system.addVariable(global, intType, "v" + n, expression_t());
        system.addTemplate("P" + n, scope_t::create(), true, "", "");
        system.addInstance("I" + n, *first, scope_t::create(), {});
    }
    EXPECT_EQ(&first->locations.front(), location);
    EXPECT_EQ(location, resolve(first->frame, "L0").getData());
    EXPECT_EQ(&first->edges.front(), edge);
    EXPECT_EQ(location, edge->src);
    EXPECT_EQ(variable, resolve(global.frame, "v0").getData());
    EXPECT_EQ(static_cast<instance_t*>(first), resolve(global.frame, "P").getData());
    EXPECT_EQ(instance, resolve(global.frame, "I0").getData());
    EXPECT_EQ(first, instance->templ);
}

TEST_F(SystemTest, CopiedVariablesShareSymbolsAndKeepTheirOwner) {
    template_t* from = system.addTemplate("P", scope_t::create(), true, "", "");
    system.addVariable(*from, intType, "x", constant(4));
    template_t* to = system.addTemplate("Q", scope_t::create(), true, "", "");
    // Makes new variable records for Q but reuses the symbols. P and Q then share x, and its owner
    // is still P's frame, so getFrame() does not tell which template a copied variable was found
    // in.
    system.copyVariables(*to, *from);
    ASSERT_EQ(1u, to->variables.size());
    EXPECT_EQ(from->variables.front().uid, to->variables.front().uid);
    EXPECT_EQ(4, to->variables.front().expr.getValue());
    EXPECT_EQ(from->variables.front().uid, resolve(to->frame, "x"));
    EXPECT_EQ(from->frame, to->variables.front().uid.getFrame());
}

std::string printed(const diagnostic_t& diagnostic) {
    std::ostringstream out;
    out << diagnostic;
    return out.str();
}

TEST_F(SystemTest, DiagnosticsBeforeAnyPositionAreStoredAtLineZero) {
    // No position has been added, so the line falls back to 0 and the columns are the raw
    // positions 3 and 5.
    system.addError(3, 5, "$Early");
    system.addWarning(0, 1, "$Warned");
    ASSERT_EQ(1u, system.getErrors().size());
    EXPECT_EQ(0, system.getErrors()[0].start.line);
    EXPECT_EQ("$Early at line 0 column 3 to line 0 column 5", printed(system.getErrors()[0]));
    EXPECT_EQ(0, system.findPosition(3).line);
    ASSERT_EQ(1u, system.getWarnings().size());

    system.clearErrors();
    EXPECT_FALSE(system.hasErrors());
    EXPECT_TRUE(system.hasWarnings());
    system.clearWarnings();
    EXPECT_FALSE(system.hasWarnings());
}

TEST_F(SystemTest, DiagnosticsResolveBothEndsThroughThePositionTable) {
    system.addPosition(0, 0, 1, "p");
    system.addPosition(10, 10, 2, "p");
    system.addPosition(20, 0, 1, "q");
    // Position 12 belongs to the entry at 10, the last one not beyond it, and the column is the
    // distance from there: 12 - 10 = 2 and 15 - 10 = 5.
    system.addError(12, 15, "m");
    system.addWarning(5, 23, "w");
    EXPECT_EQ("m in p at line 2 column 2 to line 2 column 5", printed(system.getErrors()[0]));
    // Each end is resolved on its own: 5 falls under the first entry and 23 under the one at 20,
    // column 3. The text names the path of the start, while the end keeps its own path q.
    EXPECT_EQ("w in p at line 1 column 5 to line 1 column 3", printed(system.getWarnings()[0]));
    EXPECT_EQ("q", system.getWarnings()[0].end.path);
    EXPECT_EQ(2, system.findPosition(19).line);
    // 7 lies below the last entry at 20 and is refused instead of being sorted in.
    EXPECT_THROW(system.addPosition(7, 0, 1, ""), std::logic_error);
}

}  // namespace
}  // namespace Ardun
