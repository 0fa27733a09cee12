// Edges of one process instance, after their select values were substituted: the guard in two forms
// (the whole guard as integer code, and its clock constraints as a formula the zone engine applies),
// the update, the probability weight and the synchronisation with every channel value it can take.
// An edge into a branch point and one edge out of it become one run-time edge.
#include <set>
#include <string>
#include <utility>

#include "compiler/compiler.h"
#include "compiler/expression_utilities.h"
#include "runtime/basic_expressions.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/system.h"

namespace {

std::string labelText(const Ardun::expression_t& label) {
    return label.empty() ? "" : label.toString(true);
}

}  // namespace

EdgeHandle Compiler::compileEdge(Process& process, const Ardun::edge_t& parsed) {
    EdgeHandle edge(new Edge());
    Location* source = process.getLocations().at(static_cast<size_t>(parsed.src->nr));
    edge->source = source;
    edge->target = process.getLocations().at(static_cast<size_t>(parsed.dst->nr));
    edge->controllable = parsed.control;

    edge->setProbability(compileToExpression(parsed.prob), labelText(parsed.prob));

    const int32_t guardAddress = program->currentAddress();
    Ardun::expression_t clockComparisons;
    if (parsed.guard.usesDouble() && extractClockComparisons(parsed.guard, clockComparisons)) {
        // Clocks compared with floating-point values are clock constraints all the same: a run sees the
        // moment the guard becomes enabled. The guard is whole on concrete states, as byte code is.
        system->usesFloatingPoint = true;
        if (clockComparisons.empty()) clockComparisons = Ardun::expression_t::createConstant(1);
        ExpressionHandle guard = buildRunFormula(parsed.guard, nullptr);
        edge->setGuard(std::move(guard), buildRunFormula(clockComparisons, nullptr), labelText(parsed.guard));
    } else if (parsed.guard.usesDouble()) {
        system->usesFloatingPoint = true;
        ExpressionHandle guard = compileToExpression(parsed.guard);
        // A guard that folded to a constant reads no clock, on any state.
        if (!guard->isConstant()) guard = ExpressionHandle(new ConcreteGuard(guard));
        edge->setGuard(guard, guard, labelText(parsed.guard));
        source->hasDoubleGuard = true;
    } else {
        Ardun::expression_t clockPart = extractClockGuard(parsed.guard);
        if (clockPart.empty()) clockPart = Ardun::expression_t::createConstant(1);
        ExpressionHandle guard = compileToExpression(parsed.guard);
        edge->setGuard(std::move(guard), buildFormula(clockPart, nullptr), labelText(parsed.guard));
    }

    const int32_t updateAddress = program->currentAddress();
    edge->setAssignment(compileProgramExpression(parsed.assign), labelText(parsed.assign));
    if (parsed.assign.usesDouble()) system->usesFloatingPoint = true;

    int32_t syncAddress;
    if (parsed.sync.empty()) {
        syncAddress = program->currentAddress();
        edge->setSynchronisation(compileToExpression(Ardun::expression_t::createConstant(0)), {}, "tau");
    } else {
        PossibleCells cells;
        analyser->collectPossibleIndex(parsed.sync[0], cells);
        std::set<int32_t> numbers;
        collectChannelNumbers(cells, numbers);
        Edge::ChannelSet values;
        switch (parsed.sync.getSync()) {
            case 0:
                for (int32_t number : numbers)
                    values.insert(-number);
                break;
            case 1:
            case 2:
                values.insert(numbers.begin(), numbers.end());
                break;
            default:
                break;
        }
        syncAddress = program->currentAddress();
        edge->setSynchronisation(compileToExpression(parsed.sync), values, labelText(parsed.sync));
    }

    if (switches().compileOnly) {
        const auto processIndex = static_cast<int32_t>(system->getStaticProcesses().size()) - 1;
        listings().edges << processIndex << ':' << locationCell(*parsed.src) << ':'
                         << locationCell(*parsed.dst) << ':' << guardAddress << ':' << syncAddress << ':'
                         << updateAddress << '\n';
    }
    return edge;
}

EdgeHandle Compiler::compileBranchEdge(Process& process, const Ardun::edge_t& incoming,
                                       const Ardun::edge_t& outgoing) {
    Ardun::edge_t joined = incoming;
    joined.dst = outgoing.dst;
    joined.dstb = nullptr;
    joined.prob = outgoing.prob;
    if (!outgoing.assign.empty())
        joined.assign = joined.assign.empty() ? outgoing.assign
                                              : Ardun::expression_t::createBinary(
                                                    Ardun::COMMA, incoming.assign, outgoing.assign,
                                                    Ardun::position_t(), outgoing.assign.getType());
    return compileEdge(process, joined);
}

int32_t Compiler::locationCell(const Ardun::location_t& location) const {
    return frame->resolve(location.uid)->getOffset();
}
