// The clock copies of the model's updates, for the extrapolation bounds: a clock whose value may be
// copied into another must be kept as exactly as that one is.
//
// A copy inside a function may go through the function's reference parameters, which only its calls
// bind: such a copy is kept with the function and recorded at every call, with each parameter
// replaced by what its argument designates (itself a parameter of the calling function, perhaps).
#include <map>
#include <utility>

#include "compiler/compiler.h"

using Ardun::expression_t;

namespace {

// Whether the node is a reference parameter of a function, bound only by each call.
bool isFunctionReference(const Symbol* node) {
    return node != nullptr && node->isReference && node->isParameter && node->value.empty();
}

}  // namespace

void Compiler::collectCopyParameters(const expression_t& operand, CopyPlaces& places) {
    if (operand.empty()) return;
    if (operand.getKind() == Ardun::IDENTIFIER) {
        if (Symbol* node = analyser->resolveSymbol(operand); isFunctionReference(node))
            places.parameters.insert(node);
        return;
    }
    for (uint32_t i = 0; i < operand.getSize(); ++i)
        collectCopyParameters(operand[i], places);
}

Compiler::CopyPlaces Compiler::copyPlaces(const expression_t& operand) {
    CopyPlaces places;
    PossibleCells designated;
    analyser->collectPossibleIndex(operand, designated);
    for (const PossibleCell& cell : designated)
        for (int32_t k = 0; k < cell.node->size; ++k)
            places.cells.insert(static_cast<int32_t>(cell.base) + k);
    // An index may name a parameter too: its cells are no clocks, so binding it only adds cells that
    // are left out later.
    collectCopyParameters(operand, places);
    return places;
}

void Compiler::recordClockCopy(const CopyPlaces& targets, const CopyPlaces& sources) {
    if (targets.parameters.empty() && sources.parameters.empty()) {
        system->addClockCopy(targets.cells, sources.cells);
    } else if (compilingFunction != nullptr) {
        functionCopies[compilingFunction].emplace_back(targets, sources);
    }
}

void Compiler::bindClockCopies(Symbol* function, Symbol* firstParameter, const expression_t& call) {
    const auto found = functionCopies.find(function);
    if (found == functionCopies.end()) return;
    std::map<Symbol*, CopyPlaces> arguments;
    Symbol* parameter = firstParameter;
    for (uint32_t i = 1; i < call.getSize() && parameter != nullptr; ++i) {
        if (parameter->isReference) arguments.emplace(parameter, copyPlaces(call[i]));
        parameter = parameter->getNextSibling();
    }
    const auto bind = [&arguments](const CopyPlaces& places) {
        CopyPlaces bound{places.cells, {}};
        for (Symbol* reference : places.parameters) {
            const auto argument = arguments.find(reference);
            if (argument == arguments.end()) continue;
            bound.cells.insert(argument->second.cells.begin(), argument->second.cells.end());
            bound.parameters.insert(argument->second.parameters.begin(), argument->second.parameters.end());
        }
        return bound;
    };
    // Recording may add to the calling function's copies, never to the callee's: recursion is refused.
    const std::vector<std::pair<CopyPlaces, CopyPlaces>> copies = found->second;
    for (const auto& [targets, sources] : copies)
        recordClockCopy(bind(targets), bind(sources));
}
