// The observer's progress through the chart: one location for every cut of the chart that can be
// reached (the set of regions that have occurred, closed under the order along each instance line),
// and one edge for every region that can occur next at a cut.
//
// The cuts are found depth first from the empty cut. The initial location stands for the empty cut
// ("lpmin" when the chart's prechart holds a region, else "lmin"); the cut that completes the
// prechart is "lmin", the full cut "lmax" (also when it completes the prechart), every other location
// "id" and its number. A progress edge synchronises on the chart message and tests that the sender
// and receiver recorded by the instrumented system are the message's lines, so the observer follows
// exactly the chart's message and no other use of the channel; it clears both identifiers again.
// From "lmax", a committed location, the observer returns to the initial location at once.
//
// Locations are referred to by name, as a model reader does; a name taken twice (two cuts that both
// complete the prechart) or missing (a chart without regions has no "lmax") goes to the parsed
// system's error list, from which the query reports it.
#include "scenario/translator.h"

#include "language/model/front_end_exceptions.h"

#include <algorithm>

namespace Ardun {

namespace {

bool hasRegion(const std::vector<chartRegion_t>& regions, int32_t number) {
    return std::any_of(regions.begin(), regions.end(),
                       [number](const chartRegion_t& region) { return region.nr == number; });
}

bool hasMessage(const chartRegion_t& region) {
    return region.message->nr != -1;
}

}  // namespace

void Translator::declareObserverLocation(const std::string& name) {
    try {
        procState(name.c_str(), false, false);
    } catch (const TypeException& error) {
        reportError(error.what());
    }
}

void Translator::addObserverEdge(const std::string& from, const std::string& to, const expression_t& guard,
                                 const expression_t& sync, const expression_t& update) {
    procEdgeBegin(from.c_str(), to.c_str(), false, "SKIP");
    if (currentEdge != nullptr) {
        if (!guard.empty()) currentEdge->guard = guard;
        if (!sync.empty()) currentEdge->sync = sync;
        if (!update.empty()) currentEdge->assign = update;
    }
    procEdgeEnd(from.c_str(), to.c_str());
}

expression_t Translator::inObserverScope(const expression_t& label) const {
    return label.cloneIntoScopes(currentTemplate->frame, scope_t());
}

void Translator::buildCutAutomaton() {
    lminLocation = 0;
    lmaxLocation = 0;
    const std::string initial = initialLocationName();
    declareObserverLocation(initial);
    procStateInit(initial.c_str());

    chartCut_t empty;
    empty.nr = 0;
    cutLocations.emplace(empty, 0);
    exploreCut(empty);

    // Named literally: a chart without regions has no "lmax", which the builder then reports.
    addObserverEdge("lmax", initial, expression_t(), expression_t(), expression_t());
    procStateCommit("lmax");
}

void Translator::exploreCut(chartCut_t& cut) {
    if (cut.regions.size() == regions.size()) return;
    const std::vector<chartRegion_t> enabled = enabledRegions(cut);
    const std::string source = locationName(cutLocations.at(cut));
    const int32_t number = cut.nr;

    for (const chartRegion_t& region : enabled) {
        cut.regions.push_back(region);
        std::string target;
        auto known = cutLocations.find(cut);
        if (known != cutLocations.end()) {
            target = locationName(known->second);
        } else {
            // An internal step is taken before any message can be: the observer must not let one
            // pass while the condition or update waits.
            if (region.nr == enabled.front().nr && !hasMessage(region)) procStateCommit(source.c_str());
            const bool full = cut.regions.size() == regions.size();
            bool completesPrechart = false;
            if (!full) {
                const std::vector<chartRegion_t> next = enabledRegions(cut);
                completesPrechart = !next.empty() && !next.front().isInPrechart() && cut.isInPrechart();
            }
            int32_t location = 0;
            target = nameNewCutLocation(completesPrechart, full, location);
            declareObserverLocation(target);
            cut.nr = static_cast<int32_t>(cutLocations.size());
            cutLocations.emplace(cut, location);
            exploreCut(cut);
        }
        // After the target's own exploration: the edges leaving a new cut come before the edge into
        // it.
        procEdgeBegin(source.c_str(), target.c_str(), false, "SKIP");
        labelRegionEdge(region);
        procEdgeEnd(source.c_str(), target.c_str());
        cut.erase(region.nr);
        cut.nr = number;
    }
}

std::vector<chartRegion_t> Translator::enabledRegions(const chartCut_t& cut) const {
    std::vector<chartRegion_t> remaining;
    for (const chartRegion_t& region : regions) {
        if (!cut.contains(region.nr)) remaining.push_back(region);
    }

    std::vector<std::vector<chartRegion_t>> lines;
    for (const instanceLine_t& line : chart().instanceLines) {
        std::vector<chartRegion_t> onLine = line.getRegions(remaining);
        if (!onLine.empty()) lines.push_back(std::move(onLine));
    }

    std::vector<chartRegion_t> candidates;
    for (const std::vector<chartRegion_t>& onLine : lines) {
        if (!hasRegion(candidates, onLine.front().nr)) candidates.push_back(onLine.front());
    }
    // A region still waits while an earlier region of one of its lines has not occurred.
    auto waits = [&lines](const chartRegion_t& candidate) {
        return std::any_of(
            lines.begin(), lines.end(), [&candidate](const std::vector<chartRegion_t>& onLine) {
                return std::any_of(
                    onLine.begin() + 1, onLine.end(),
                    [&candidate](const chartRegion_t& later) { return later.nr == candidate.nr; });
            });
    };
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(), waits), candidates.end());

    const bool prechartFirst = std::any_of(candidates.begin(), candidates.end(),
                                           [](const chartRegion_t& region) { return region.isInPrechart(); });
    if (prechartFirst) {
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [](const chartRegion_t& region) { return !region.isInPrechart(); }),
                         candidates.end());
    }
    const bool internalFirst = std::any_of(candidates.begin(), candidates.end(),
                                           [](const chartRegion_t& region) { return !hasMessage(region); });
    if (internalFirst) {
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(), hasMessage), candidates.end());
    }
    return candidates;
}

std::string Translator::initialLocationName() const {
    return hasNonEmptyPrechart() ? "lpmin" : "lmin";
}

bool Translator::hasNonEmptyPrechart() const {
    return chart().hasPrechart &&
           std::any_of(regions.begin(), regions.end(),
                       [](const chartRegion_t& region) { return region.isInPrechart(); });
}

bool Translator::hasMainChart() const {
    return std::any_of(regions.begin(), regions.end(),
                       [](const chartRegion_t& region) { return !region.isInPrechart(); });
}

std::string Translator::locationName(int32_t number) const {
    if (number == 0) return initialLocationName();
    if (number == lminLocation) return "lmin";
    if (number == lmaxLocation) return "lmax";
    if (number == errLocation) return "Err";
    return "id" + std::to_string(number);
}

std::string Translator::nameNewCutLocation(bool completesPrechart, bool full, int32_t& number) {
    number = static_cast<int32_t>(currentTemplate->locations.size());
    if (full) {
        lmaxLocation = number;
        return "lmax";
    }
    if (completesPrechart) {
        lminLocation = number;
        return "lmin";
    }
    return "id" + std::to_string(number);
}

void Translator::labelRegionEdge(const chartRegion_t& region) {
    if (currentEdge == nullptr) return;
    if (region.condition->nr != -1) currentEdge->guard = inObserverScope(region.condition->label);
    if (region.update->nr != -1) currentEdge->assign = inObserverScope(region.update->label);
    if (!hasMessage(region)) return;
    const message_t& message = *region.message;
    currentEdge->guard = conjoin(currentEdge->guard, messageGuard(message));
    currentEdge->sync = inObserverScope(message.label);
    currentEdge->assign = sequence(currentEdge->assign, resetSenderReceiver());
}

expression_t Translator::messageGuard(const message_t& message) {
    const expression_t sender =
        conjoinIntEquality(makeConstant(1), names.srcName, processIds[message.src->uid.getName()]);
    return conjoinIntEquality(sender, names.dstName, processIds[message.dst->uid.getName()]);
}

expression_t Translator::resetSenderReceiver() {
    return appendIntAssignment(appendIntAssignment(makeConstant(1), names.srcName, 0), names.dstName, 0);
}

expression_t Translator::makeIntEquality(const std::string& name, int32_t value) {
    const expression_t variable = expression_t::createIdentifier(globalSymbol(name), currentSpan);
    expression_t constant = makeConstant(value);
    constant.setType(type_t::createPrimitive(INT));
    return expression_t::createBinary(EQUAL, variable, constant, currentSpan);
}

expression_t Translator::conjoinIntEquality(const expression_t& expression, const std::string& name,
                                            int32_t value) {
    return conjoin(expression, makeIntEquality(name, value));
}

expression_t Translator::sequence(const expression_t& a, const expression_t& b) {
    if (a.empty() || a.getKind() == CONSTANT) return b;
    return expression_t::createBinary(COMMA, a, b, currentSpan, b.getType());
}

std::vector<std::pair<chartCut_t, int32_t>> Translator::cutsInDiscoveryOrder() const {
    std::vector<std::pair<chartCut_t, int32_t>> cuts(cutLocations.begin(), cutLocations.end());
    std::sort(cuts.begin(), cuts.end(),
              [](const auto& left, const auto& right) { return left.first.nr < right.first.nr; });
    return cuts;
}

bool Translator::isInPrechartPhase(const chartCut_t& cut) const {
    const std::vector<chartRegion_t> enabled = enabledRegions(cut);
    return !enabled.empty() && cut.isInPrechart(enabled.front());
}

}  // namespace Ardun
