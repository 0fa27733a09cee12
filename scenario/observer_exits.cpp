// The observer's edges along which the system leaves the chart.
//
// A cold condition that fails abandons the chart: the observer goes back to its initial location. In
// the prechart, a chart message other than the ones expected next restarts the prechart. In the main
// chart, a chart message out of order or a failing hot condition leads to "Err", a committed
// location without exits, from which "lmax" is never reached. An invariant chart also lets every
// chart message pass while its prechart has not begun.
//
// A failing condition is written as clauses whose disjunction is the condition's negation, one edge
// per clause, so that a conjunction fails on each of its parts. Every condition has a negation: a
// form that is no comparison, conjunction, disjunction or negation is negated as a whole, so the
// observer never waits in a committed location for a condition that neither holds nor fails.
#include "scenario/translator.h"

#include <algorithm>

namespace Ardun {

namespace {

bool isComparison(nodekind_t kind) {
    return kind >= LESS && kind <= GREATER;
}

nodekind_t complementOf(nodekind_t comparison) {
    switch (comparison) {
        case LESS:
            return GREATER_EQUAL;
        case LESS_EQUAL:
            return GREATER;
        case EQUAL:
            return NOT_EQUAL;
        case NOT_EQUAL:
            return EQUAL;
        case GREATER_EQUAL:
            return LESS;
        default:
            return LESS_EQUAL;
    }
}

bool isOne(const expression_t& expression) {
    return !expression.empty() && expression.getKind() == CONSTANT && expression.getValue() == 1;
}

std::string endName(const location_t* location, const branchpoint_t* branchpoint) {
    if (location != nullptr) return location->uid.getName();
    return branchpoint != nullptr ? branchpoint->uid.getName() : "";
}

}  // namespace

void Translator::negatedClauses(const expression_t& condition) {
    const nodekind_t kind = condition.getKind();
    if (kind == AND) {
        negatedClauses(condition[0]);
        negatedClauses(condition[1]);
    } else if (kind == NOT) {
        clauses.push_back(condition[0]);
    } else {
        clauses.push_back(negate(condition));
    }
}

expression_t Translator::negate(const expression_t& expression) {
    const nodekind_t kind = expression.getKind();
    if (isComparison(kind)) {
        return expression_t::createBinary(complementOf(kind), expression[0], expression[1],
                                          expression.getPosition(), expression.getType());
    }
    if (kind == AND || kind == OR) {
        return expression_t::createBinary(kind == AND ? OR : AND, negate(expression[0]),
                                          negate(expression[1]), currentSpan, expression.getType());
    }
    if (kind == NOT) return expression[0];
    return expression_t::createUnary(NOT, expression, currentSpan, expression.getType());
}

void Translator::addColdExits() {
    const std::string initial = initialLocationName();
    for (const auto& [cut, location] : cutsInDiscoveryOrder()) {
        const std::string source = locationName(location);
        for (const chartRegion_t& region : enabledRegions(cut)) {
            const condition_t& condition = *region.condition;
            if (condition.nr == -1 || condition.isHot) continue;
            clauses.clear();
            negatedClauses(condition.label);
            const message_t& message = *region.message;
            for (const expression_t& clause : clauses) {
                if (message.nr != -1) {
                    addObserverEdge(source, initial, conjoin(inObserverScope(clause), messageGuard(message)),
                                    inObserverScope(message.label), resetSenderReceiver());
                } else {
                    addObserverEdge(source, initial, inObserverScope(clause), expression_t(), expression_t());
                }
            }
        }
    }
}

void Translator::addPrechartResets() {
    for (const auto& [cut, location] : cutsInDiscoveryOrder()) {
        if (cut.regions.empty() || !isInPrechartPhase(cut)) continue;
        const std::string source = locationName(location);
        const std::vector<chartRegion_t> enabled = enabledRegions(cut);
        for (const message_t& message : chart().messages) {
            const bool expected = std::any_of(
                enabled.begin(), enabled.end(),
                [&message](const chartRegion_t& region) { return region.message->nr == message.nr; });
            if (expected) continue;
            addObserverEdge(source, "lpmin", messageGuard(message), inObserverScope(message.label),
                            resetSenderReceiver());
        }
    }
}

void Translator::addInvariantLoops() {
    for (const chartRegion_t& region : regions) {
        const message_t& message = *region.message;
        if (message.nr == -1) continue;
        const expression_t label = inObserverScope(message.label);
        if (hasPlainEdge("lpmin", "lpmin", label)) continue;
        addObserverEdge("lpmin", "lpmin", expression_t(), label, expression_t());
        removeGuardedLoops("lpmin", "lpmin", substitutedCopy(message.label, scenario));
    }
}

void Translator::addErrorEdges() {
    declareObserverLocation("Err");
    errLocation = static_cast<int32_t>(currentTemplate->locations.size()) - 1;
    procStateCommit("Err");

    for (const auto& [cut, location] : cutsInDiscoveryOrder()) {
        if (location == lmaxLocation || isInPrechartPhase(cut)) continue;
        const std::string source = locationName(location);
        const std::vector<chartRegion_t> enabled = enabledRegions(cut);

        for (const chartRegion_t& region : regions) {
            const message_t& message = *region.message;
            if (message.nr == -1) continue;
            // A message that may occur next is not out of order, also when the chart has it at another
            // place too: an error edge beside its progress edge would let the observer fail a run that
            // follows the chart.
            const bool expected =
                std::any_of(enabled.begin(), enabled.end(), [&](const chartRegion_t& other) {
                    return other.nr == region.nr || isSameMessage(*other.message, message);
                });
            if (!expected)
                addObserverEdge(source, "Err", messageGuard(message), inObserverScope(message.label),
                                expression_t());
        }

        for (const chartRegion_t& region : enabled) {
            const condition_t& condition = *region.condition;
            if (condition.nr == -1 || !condition.isHot) continue;
            clauses.clear();
            negatedClauses(condition.label);
            const message_t& message = *region.message;
            for (const expression_t& clause : clauses) {
                if (message.nr != -1) {
                    addObserverEdge(source, "Err", conjoin(inObserverScope(clause), messageGuard(message)),
                                    inObserverScope(message.label), expression_t());
                } else {
                    addObserverEdge(source, "Err", inObserverScope(clause), expression_t(), expression_t());
                }
            }
        }
    }
}

bool Translator::isSameMessage(const message_t& a, const message_t& b) {
    if (a.nr == -1 || b.nr == -1) return false;
    if (processIds[a.src->uid.getName()] != processIds[b.src->uid.getName()] ||
        processIds[a.dst->uid.getName()] != processIds[b.dst->uid.getName()])
        return false;
    return substitutedCopy(a.label, scenario).toString(false) ==
           substitutedCopy(b.label, scenario).toString(false);
}

bool Translator::hasPlainEdge(const std::string& a, const std::string& b, const expression_t& sync) const {
    return std::any_of(currentTemplate->edges.begin(), currentTemplate->edges.end(), [&](const edge_t& edge) {
        if (endName(edge.src, edge.srcb) != a || endName(edge.dst, edge.dstb) != b) return false;
        if (sync.empty()) return true;
        return !edge.sync.empty() && edge.sync.equal(sync) && isOne(edge.guard);
    });
}

void Translator::removeGuardedLoops(const std::string& a, const std::string& b, const expression_t& sync) {
    std::deque<edge_t>& edges = currentTemplate->edges;
    edges.erase(std::remove_if(edges.begin(), edges.end(),
                               [&](const edge_t& edge) {
                                   return endName(edge.src, edge.srcb) == a &&
                                          endName(edge.dst, edge.dstb) == b && !edge.sync.empty() &&
                                          edge.sync.equal(sync) && !isOne(edge.guard);
                               }),
                edges.end());
}

}  // namespace Ardun
