/*
 * Turns query text into property records by acting as the parser's callback target. While parse
 * runs, property() takes the finished expression off the inherited stack, type-checks it, passes
 * it through the refusals and appends a record whose kind follows from the expression's root node.
 * The refusals depend on the model as well as the formula, so the same query can pass on one
 * system and throw on another.
 */
#include "server/property_builder.h"

#include <boost/format.hpp>
#include <stdexcept>

#include "language/model/front_end_exceptions.h"
#include "language/model/node_kinds.h"
#include "language/readers/parser.h"
#include "runtime/channel_registry.h"

namespace {

constexpr int32_t cspSynchronisation = 2;

// Works by enumerator order: the statistical kinds must stay contiguous between these two ends,
// and a kind added between them would meet setKind's model checks too.
bool isStatistical(PropertyKind kind) {
    return kind >= kindProbaBoxCompare && kind <= kindSimulateFiltered;
}

PropertyKind kindOf(Ardun::nodekind_t expressionKind) {
    switch (expressionKind) {
        case Ardun::AG:
            return kindAlways;
        case Ardun::EF:
            return kindReachable;
        case Ardun::EG:
            return kindExistsAlways;
        case Ardun::AF:
            return kindEventually;
        case Ardun::LEADS_TO:
            return kindLeadsTo;
        case Ardun::AG_STAR:
            return kindRobustAlways;
        case Ardun::EF_STAR:
            return kindRobustReachable;
        case Ardun::PROBA_BOX_CMP:
            return kindProbaBoxCompare;
        case Ardun::PROBA_DIAMOND_CMP:
            return kindProbaDiamondCompare;
        case Ardun::PROBA_BOX_EST:
            return kindProbaBoxEstimate;
        case Ardun::PROBA_DIAMOND_EST:
            return kindProbaDiamondEstimate;
        case Ardun::PROBA_COMPARE:
            return kindProbaCompare;
        case Ardun::PROBA_EXPECTED:
            return kindProbaExpected;
        case Ardun::SIMULATE:
            return kindSimulate;
        case Ardun::SIMULATE_FILTERED:
            return kindSimulateFiltered;
        case Ardun::SUP:
            return kindSupremum;
        case Ardun::INF:
            return kindInfimum;
        // Both nodes give one kind; the record keeps the expression, whose node kind lets
        // compileProperty tell them apart.
        case Ardun::SCENARIO:
        case Ardun::SCENARIO_OBSERVER:
            return kindScenario;
        case Ardun::MITL_FORMULA:
            return kindMitl;
        default:
            throw Ardun::TypeException("$Invalid_property_type");
    }
}

}  // namespace

bool containsDeadlock(const Ardun::expression_t& expression) {
    if (expression.empty()) return false;
    if (expression.getKind() == Ardun::DEADLOCK) return true;
    for (uint32_t i = 0; i < expression.getSize(); ++i) {
        if (containsDeadlock(expression[i])) return true;
    }
    return false;
}

PropertyBuilder::PropertyBuilder(Ardun::TimedAutomataSystem* system)
    : Ardun::StatementBuilder(system), checker(*system) {}

PropertyBuilder::~PropertyBuilder() = default;

int PropertyBuilder::parse(const char* text) {
    properties.clear();
    return Ardun::parsePropertyText(text, *this);
}

// Looks at the root node, then searches the whole tree for the deadlock predicate. On a plain
// model A[] not deadlock passes, since its root is AG, while A<> deadlock is refused by the last
// test; with priorities the first block refuses both.
void PropertyBuilder::refuseUncheckable(const Ardun::expression_t& expression) const {
    Ardun::nodekind_t kind = expression.getKind();
    if (system->hasPriorities() || system->hasClockGuardOnBroadcastReceive) {
        if (kind == Ardun::EF_STAR || kind == Ardun::AG_STAR || kind == Ardun::SCENARIO ||
            kind == Ardun::SCENARIO_OBSERVER) {
            throw Ardun::TypeException(
                "$Cannot_handle_this_formula_for_models_with_priorities_or_guarded_broadcast_receivers");
        }
        if (containsDeadlock(expression)) {
            throw Ardun::TypeException(
                "$Cannot_handle_deadlock_predicate_for_models_with_priorities_or_guarded_broadcast_"
                "receivers");
        }
    }
    if (kind != Ardun::EF && kind != Ardun::AG && containsDeadlock(expression))
        throw Ardun::TypeException("$Cannot_handle_this_deadlock_predicate");
}

void PropertyBuilder::setKind(property_t& property) const {
    property.kind = kindOf(property.expression.getKind());
    if (!isStatistical(property.kind)) return;
    if (system->hasPriorities()) throw Ardun::TypeException("Priorities are not supported");
    // Channel numbers start at 1, hence the inclusive bound. One channel that is not broadcast
    // refuses the query, whether or not the query mentions it.
    for (int32_t channel = 1; channel <= ChannelRegistry::size(); ++channel) {
        if (!ChannelRegistry::entry(channel).broadcast)
            throw Ardun::TypeException("All channels must be broadcast");
    }
}

void PropertyBuilder::property() {
    Ardun::expression_t expression = getExpressions().back();
    popExpressions(1);
    checker.checkProperty(expression);
    // Tests the whole system's errors, so one entered earlier also stops here and no record is
    // made.
    if (system->hasErrors()) return;
    refuseUncheckable(expression);

    // The index is the list's size before the append, so the first record gets 0. kindAlways only
    // fills the field until setKind; a throw there leaves the record in the list, so errors must
    // be consulted before records, as checkQuery does.
    properties.push_back(property_t{system->findPosition(currentSpan.start).line,
                                    static_cast<int32_t>(properties.size()), kindAlways, expression});
    setKind(properties.back());
    if (system->syncKind == cspSynchronisation && system->hasPriorities())
        throw Ardun::TypeException("CSP synchronization is not implemented with priorities.");
}

// Only checks the name and records nothing. Both failures are std::runtime_error, unlike the
// TypeException of the other refusals.
void PropertyBuilder::scenario(const char* name) {
    Ardun::ident_t symbol;
    if (!resolve(name, symbol))
        throw std::runtime_error((boost::format("$No_such_scenario: %1%") % name).str());
    if (symbol.getType().getKind() == Ardun::LSC_INSTANCE) return;
    throw std::runtime_error((boost::format("$Not_a_LSC_template: %1%") % symbol.getName()).str());
}

Ardun::variable_t* PropertyBuilder::addVariable(Ardun::type_t, const char*, Ardun::expression_t) {
    throw Ardun::NotSupportedException("addVariable is not supported");
}

bool PropertyBuilder::addFunction(Ardun::type_t, const char*) {
    throw Ardun::NotSupportedException("addFunction is not supported");
}
