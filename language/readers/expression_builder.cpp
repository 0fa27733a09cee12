// The expression builder's stacks, diagnostics, name lookup and types.
#include "language/readers/expression_builder.h"

#include "language/model/front_end_exceptions.h"
#include "language/model/system.h"

#include <string>
#include <utility>

namespace Ardun {

namespace {

// A plain int ranges over -32767..32767, not -32768: the lowest value stays free.
constexpr int32_t plainIntLimit = 32767;

// Symbols of variables carry their variable_t; functions, templates, instances, processes,
// locations, branch points and instance lines carry records of other kinds.
const variable_t* variableRecordOf(const ident_t& symbol) {
    if (symbol.getData() == nullptr) return nullptr;
    type_t type = symbol.getType();
    for (nodekind_t kind : {FUNCTION, INSTANCE, LSC_INSTANCE, PROCESS, PROCESS_SET, LOCATION, BRANCHPOINT,
                            INSTANCE_LINE, TYPEDEF}) {
        if (type.is(kind)) return nullptr;
    }
    return static_cast<const variable_t*>(symbol.getData());
}

}  // namespace

ExpressionBuilder::ExpressionBuilder(TimedAutomataSystem* system) : system(system) {
    frames.push_back(system->getGlobals().frame);
}

void ExpressionBuilder::recordPosition(int position, int offset, int line, const std::string& path) {
    system->addPosition(position, offset, line, path);
}

void ExpressionBuilder::reportError(const std::string& message) {
    system->addError(currentSpan.start, currentSpan.end, message);
}

void ExpressionBuilder::reportWarning(const std::string& message) {
    system->addWarning(currentSpan.start, currentSpan.end, message);
}

bool ExpressionBuilder::isTypeName(const char* name) {
    ident_t symbol;
    return resolveWithTopKind(name, TYPEDEF, symbol);
}

bool ExpressionBuilder::dropTooDeepExpression() {
    if (expressions.empty() || expressions.back().getHeight() <= maxExpressionHeight) return false;
    expressions.pop_back();
    return true;
}

bool ExpressionBuilder::isPropertyBuilder() {
    return false;
}

std::vector<expression_t>& ExpressionBuilder::getExpressions() {
    return expressions;
}

void ExpressionBuilder::popExpressions(int n) {
    for (int i = 0; i < n; ++i)
        expressions.pop_back();
}

expression_t ExpressionBuilder::popExpression() {
    expression_t top = std::move(expressions.back());
    expressions.pop_back();
    return top;
}

std::vector<expression_t> ExpressionBuilder::takeExpressions(int count) {
    std::vector<expression_t> taken(expressions.end() - count, expressions.end());
    popExpressions(count);
    return taken;
}

type_t ExpressionBuilder::popType() {
    type_t top = std::move(types.back());
    types.pop_back();
    return top;
}

expression_t ExpressionBuilder::makeConstant(int value) {
    return expression_t::createConstant(value, currentSpan);
}

type_t ExpressionBuilder::applyPrefix(int prefix, type_t type) {
    switch (prefix) {
        case 1:
            return type_t::createPrefix(type, CONSTANT, currentSpan);
        case 2:
            return type_t::createPrefix(type, URGENT, currentSpan);
        case 4:
            return type_t::createPrefix(type, BROADCAST, currentSpan);
        case 6:
            return type_t::createPrefix(type_t::createPrefix(type, URGENT, currentSpan), BROADCAST,
                                        currentSpan);
        case 8:
            return type_t::createPrefix(type, META, currentSpan);
        default:
            return type;
    }
}

bool ExpressionBuilder::resolve(const std::string& name, ident_t& symbol) {
    return frames.back().resolve(name, symbol);
}

bool ExpressionBuilder::resolveAs(const std::string& name, nodekind_t kind, ident_t& symbol) {
    return resolve(name, symbol) && symbol.getType().is(kind);
}

bool ExpressionBuilder::resolveWithTopKind(const std::string& name, nodekind_t kind, ident_t& symbol) {
    return resolve(name, symbol) && symbol.getType().getKind() == kind;
}

std::optional<AbstractBuilder::StackDepths> ExpressionBuilder::stackDepths() const {
    return StackDepths{expressions.size(), types.size(), frames.size()};
}

void ExpressionBuilder::restoreStackDepths(const StackDepths& depths) {
    if (expressions.size() > depths.expressions) expressions.resize(depths.expressions);
    if (types.size() > depths.types) types.resize(depths.types);
    // The outermost scope always stays.
    while (frames.size() > depths.scopes && frames.size() > 1)
        frames.pop_back();
}

void ExpressionBuilder::pushFrame(scope_t frame) {
    frames.push_back(std::move(frame));
}

void ExpressionBuilder::popFrame() {
    // After a syntax error the parser may close a scope it never opened; the outermost scope stays,
    // as in restoreStackDepths, so that the names after it still resolve.
    if (frames.size() > 1) frames.pop_back();
}

void ExpressionBuilder::collectRestricted(const expression_t& expression, std::set<ident_t>& restricted) {
    std::set<ident_t> pending;
    expression.collectDependencies(pending);
    while (!pending.empty()) {
        ident_t symbol = *pending.begin();
        pending.erase(pending.begin());
        if (!restricted.insert(symbol).second) continue;
        if (const variable_t* variable = variableRecordOf(symbol))
            variable->expr.collectDependencies(pending);
    }
}

void ExpressionBuilder::typeDuplicate() {
    types.push_back(types.back());
}

void ExpressionBuilder::typePop() {
    types.pop_back();
}

void ExpressionBuilder::typeBool(int prefix) {
    types.push_back(applyPrefix(prefix, type_t::createPrimitive(BOOL, currentSpan)));
}

void ExpressionBuilder::typeInt(int prefix) {
    type_t type = type_t::createPrimitive(INT, currentSpan);
    // A const int takes its value from the initialiser and needs no range.
    if (prefix != 1) {
        type =
            type_t::createRange(type, makeConstant(-plainIntLimit), makeConstant(plainIntLimit), currentSpan);
    }
    types.push_back(applyPrefix(prefix, type));
}

void ExpressionBuilder::typeDouble(int prefix) {
    types.push_back(applyPrefix(prefix, type_t::createPrimitive(DOUBLE, currentSpan)));
}

void ExpressionBuilder::typeBoundedInt(int prefix) {
    expression_t upper = popExpression();
    expression_t lower = popExpression();
    type_t range = type_t::createRange(type_t::createPrimitive(INT, currentSpan), lower, upper, currentSpan);
    types.push_back(applyPrefix(prefix, range));
}

void ExpressionBuilder::typeChannel(int prefix) {
    types.push_back(applyPrefix(prefix, type_t::createPrimitive(CHANNEL, currentSpan)));
}

void ExpressionBuilder::typeClock() {
    types.push_back(type_t::createPrimitive(CLOCK, currentSpan));
}

void ExpressionBuilder::typeVoid() {
    types.push_back(type_t::createPrimitive(VOID_TYPE, currentSpan));
}

void ExpressionBuilder::typeScalar(int prefix) {
    // Through the interface, so that a subclass's operators apply to the size as well.
    exprNar(1);
    exprBinary(SUBTRACT);
    expression_t upper = popExpression();
    type_t type = type_t::createRange(type_t::createPrimitive(SCALAR, currentSpan), makeConstant(0), upper,
                                      currentSpan);
    type = applyPrefix(prefix, type);
    // Each scalar set gets a label of its own, so two declarations of the same size stay distinct types.
    type = type_t::createLabel(type, "#scalarset" + std::to_string(scalarCount++), currentSpan);
    if (currentTemplate != nullptr) {
        // Member selection on a process replaces this outer label with the process's name.
        type = type_t::createLabel(type, currentTemplate->uid.getName() + "::", currentSpan);
        collectRestricted(upper, currentTemplate->restricted);
    }
    types.push_back(type);
}

void ExpressionBuilder::typeName(int prefix, const char* name) {
    ident_t symbol;
    if (!resolveWithTopKind(name, TYPEDEF, symbol)) {
        // The reader catches the exception and goes on; it still expects one type on the stack.
        types.push_back(type_t::createPrimitive(VOID_TYPE));
        throw TypeException("$Identifier_is_undeclared_or_not_a_type_name");
    }
    type_t named = type_t::createLabel(symbol.getType().get(0), symbol.getName(), currentSpan);
    types.push_back(applyPrefix(prefix, named));
}

}  // namespace Ardun
