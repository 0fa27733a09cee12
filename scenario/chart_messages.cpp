// The chart-message test and the expressions and declarations the instrumentation builds.
//
// Whether an edge of a process concerns the chart is decided on its channel expression with the
// process's arguments put in: the chart names processes by their instances, the system's templates
// name channels through their parameters. The edge itself keeps its own text.
#include "scenario/translator.h"

#include "compiler/compiler.h"
#include "foundation/base/exceptions.h"

#include <boost/format.hpp>

namespace Ardun {

// Rewrites the expression in place by recursing down to its leaves; inner nodes keep their kind
// and only leaves are exchanged. With id mapped to an argument that evaluates to 2, c[id] becomes
// c[2]. A leaf without a symbol, or whose name matches no parameter in the mapping, stays as it
// is.
void Translator::substituteArguments(expression_t& expression, const instance_t& instance) {
    if (expression.empty()) return;
    if (expression.getSize() > 0) {
        for (uint32_t i = 0; i < expression.getSize(); ++i)
            substituteArguments(expression[i], instance);
        return;
    }
    const ident_t symbol = expression.getSymbol();
    if (symbol == ident_t()) return;
    // By name, not by identity: the leaf may name the parameter of a copy of the template.
    const std::string name = symbol.getName();
    for (const auto& [parameter, argument] : instance.mapping) {
        if (parameter.getName() != name) continue;
        // The argument goes in as its value, not its text, so two processes whose arguments differ
        // in form but evaluate alike give the same channel text for later comparisons.
        expression = makeConstant(compiler.evaluateConstant(argument));
        return;
    }
}

expression_t Translator::substitutedCopy(const expression_t& expression, const instance_t& instance) {
    // The substitution overwrites nodes, so it has to work on a deep clone; otherwise the edge's
    // or message's own expression would change with it.
    expression_t copy = expression.deepClone();
    substituteArguments(copy, instance);
    return copy;
}

// Takes the channel itself, not the synchronisation around it, and expects arguments to be
// substituted already. An array matches by name alone: if the chart uses c[1], then c[2] matches
// too, and a caller that needs the exact element must compare further, as addIdleLoops does. Other
// channels match by their printed text.
bool Translator::isChartMessage(const expression_t& channel) const {
    const ident_t symbol = channel.getSymbol();
    const bool isArray = symbol != ident_t() && symbol.getType().is(ARRAY_INDEX);
    const std::string text = channel.toString(false);
    for (const message_t& message : chart().messages) {
        if (message.label.empty()) continue;
        if (isArray && symbol.getName() == message.label.getSymbol().getName()) return true;
        if (message.label.getSize() > 0 && text == message.label[0].toString(false)) return true;
    }
    return false;
}

bool Translator::carriesChartMessage(const edge_t& edge, const instance_t& process) {
    if (edge.sync.empty()) return false;
    // Child 0 of a synchronisation is its channel expression.
    return isChartMessage(substitutedCopy(edge.sync[0], process));
}

// Looks the name up afresh on each call, so the global must be declared before an expression that
// uses it is built.
ident_t Translator::globalSymbol(const std::string& name) {
    ident_t symbol;
    if (!resolve(name, symbol))
        throw Bug(boost::format("The translator's global %1% is not declared") % name);
    return symbol;
}

expression_t Translator::makeFlagTest(const std::string& name, bool positive) {
    expression_t test = expression_t::createIdentifier(globalSymbol(name), currentSpan);
    if (!positive) test = expression_t::createUnary(NOT, test, currentSpan);
    return test;
}

expression_t Translator::conjoin(const expression_t& p, const expression_t& q) {
    // An empty p or the constant 1 counts as true and is dropped, so a chain can start from
    // either. Only p is tested this way: once p is a real condition, q must not be empty.
    if (p.empty() || (p.getKind() == CONSTANT && p.getValue() == 1)) return q;
    return expression_t::createBinary(AND, p, q, p.getPosition());
}

expression_t Translator::guardWithFlag(const expression_t& guard, const std::string& name, bool positive) {
    return conjoin(guard, makeFlagTest(name, positive));
}

expression_t Translator::makeBoolAssignment(const std::string& name, bool value) {
    const expression_t variable = expression_t::createIdentifier(globalSymbol(name), currentSpan);
    expression_t constant = makeConstant(value ? 1 : 0);
    constant.setType(type_t::createPrimitive(BOOL));
    return expression_t::createBinary(ASSIGN, variable, constant, currentSpan, variable.getType());
}

expression_t Translator::makeIntAssignment(const std::string& name, int32_t value) {
    const expression_t variable = expression_t::createIdentifier(globalSymbol(name), currentSpan);
    expression_t constant = makeConstant(value);
    constant.setType(type_t::createPrimitive(INT));
    return expression_t::createBinary(ASSIGN, variable, constant, currentSpan, variable.getType());
}

namespace {

// An update that the reader left as the constant 1 (no label) gives way to the assignment.
expression_t appendAssignment(const expression_t& update, const expression_t& assignment) {
    if (update.empty() || update.getKind() == CONSTANT) return assignment;
    // The existing update stays on the left of the comma, so it is evaluated before the added
    // assignment.
    return expression_t::createBinary(COMMA, update, assignment, update.getPosition(), assignment.getType());
}

}  // namespace

expression_t Translator::appendBoolAssignment(const expression_t& update, const std::string& name,
                                              bool value) {
    return appendAssignment(update, makeBoolAssignment(name, value));
}

expression_t Translator::appendFlagClear(const expression_t& update, const std::string& name) {
    return appendBoolAssignment(update, name, false);
}

expression_t Translator::appendIntAssignment(const expression_t& update, const std::string& name,
                                             int32_t value) {
    return appendAssignment(update, makeIntAssignment(name, value));
}

// The name is both input and output: it grows by "_o" until nothing resolves to it. If f and f_o
// are taken, the flag becomes f_o_o, and callers must use the changed string from then on.
void Translator::declareFlag(std::string& name, bool initial) {
    ident_t taken;
    while (resolve(name, taken))
        name += "_o";
    expression_t initialiser = makeConstant(initial ? 1 : 0);
    initialiser.setType(type_t::createPrimitive(BOOL));
    system->addVariable(system->getGlobals(), type_t::createPrimitive(BOOL), name, initialiser);
}

ident_t Translator::declareChannel(const expression_t& sync, const std::string& name) {
    ident_t copy;
    // Later synchronisations under the same name share the first declaration, whose type was fixed
    // by the first call.
    if (resolve(name, copy)) return copy;

    // A copy of an array keeps every dimension of it, so that the synchronisation's indices, copied
    // unchanged, type-check on the copy.
    type_t type = applyPrefix(0, type_t::createPrimitive(CHANNEL));
    const expression_t& channel = sync[0];
    const ident_t original = channel.getSymbol();
    if (channel.getSize() > 0 && original != ident_t() && original.getType().is(ARRAY_INDEX)) {
        std::vector<type_t> indexTypes;
        // Runs from the outermost dimension inwards, collecting one index type with the original
        // bounds per level.
        for (type_t level = original.getType(); level.is(ARRAY_INDEX); level = level.getSub()) {
            const type_t size = level.getArraySize();
            const auto [lower, upper] = size.getRange();
            indexTypes.push_back(type_t::createRange(size.strip(), lower, upper));
        }
        // Each createArray wraps the type built so far, so the innermost dimension must go first.
        // For dimensions of 2 and then 3, the channel is wrapped by 3 and then by 2, which
        // restores the original order.
        for (auto indexType = indexTypes.rbegin(); indexType != indexTypes.rend(); ++indexType)
            type = type_t::createArray(type, *indexType);
    }
    system->addVariable(system->getGlobals(), type, name, expression_t());
    // Fetches the symbol just declared by name, so this path returns the same symbol that later
    // calls find.
    resolve(name, copy);
    return copy;
}

}  // namespace Ardun
