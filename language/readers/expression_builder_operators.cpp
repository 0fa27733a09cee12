// Literals, identifiers, operators, calls and member selection of the expression builder.
//
// Each operation pops its operands (the deepest is the first) and pushes exactly one result. Nodes
// take the current span; constants made as operands take the default span; a node's type is empty
// unless the operation says otherwise (the type checker sets it later).
#include "language/readers/expression_builder.h"

#include "language/model/front_end_exceptions.h"
#include "language/model/system.h"

#include <boost/format.hpp>

#include <string>
#include <vector>

namespace Ardun {

void ExpressionBuilder::exprFalse() {
    expression_t constant = makeConstant(0);
    constant.setType(type_t::createPrimitive(BOOL));
    expressions.push_back(constant);
}

void ExpressionBuilder::exprTrue() {
    expression_t constant = makeConstant(1);
    constant.setType(type_t::createPrimitive(BOOL));
    expressions.push_back(constant);
}

void ExpressionBuilder::exprDouble(double value) {
    expressions.push_back(expression_t::createDouble(value, currentSpan));
}

void ExpressionBuilder::exprNar(int value) {
    expressions.push_back(makeConstant(value));
}

void ExpressionBuilder::exprId(const char* name) {
    ident_t symbol;
    if (!resolve(name, symbol)) {
        // The reader catches the exception and goes on; it still expects one result on the stack.
        exprFalse();
        throw TypeException(boost::format("$Unknown_identifier: %1%") % name);
    }
    expressions.push_back(expression_t::createIdentifier(symbol, currentSpan));
}

void ExpressionBuilder::exprDeadlock() {
    expressions.push_back(expression_t::createDeadlock(currentSpan));
}

void ExpressionBuilder::exprPostIncrement() {
    expressions.back() = expression_t::createUnary(POST_INCREMENT, expressions.back(), currentSpan);
}

void ExpressionBuilder::exprPreIncrement() {
    expression_t& operand = expressions.back();
    operand = expression_t::createUnary(PRE_INCREMENT, operand, currentSpan, operand.getType());
}

void ExpressionBuilder::exprPostDecrement() {
    expressions.back() = expression_t::createUnary(POST_DECREMENT, expressions.back(), currentSpan);
}

void ExpressionBuilder::exprPreDecrement() {
    expression_t& operand = expressions.back();
    operand = expression_t::createUnary(PRE_DECREMENT, operand, currentSpan, operand.getType());
}

void ExpressionBuilder::exprUnary(int kind) {
    // Unary plus changes nothing; unary minus is a negation, not a subtraction.
    if (kind == ADD) return;
    nodekind_t unaryKind = kind == SUBTRACT ? NEGATE : static_cast<nodekind_t>(kind);
    expressions.back() = expression_t::createUnary(unaryKind, expressions.back(), currentSpan);
}

void ExpressionBuilder::exprBinary(int kind) {
    expression_t right = popExpression();
    expression_t left = popExpression();
    expressions.push_back(
        expression_t::createBinary(static_cast<nodekind_t>(kind), left, right, currentSpan));
}

void ExpressionBuilder::exprAssignment(int kind) {
    expression_t value = popExpression();
    expression_t target = popExpression();
    expressions.push_back(expression_t::createBinary(static_cast<nodekind_t>(kind), target, value,
                                                     currentSpan, target.getType()));
}

void ExpressionBuilder::exprNary(int kind, int count) {
    expressions.push_back(
        expression_t::createNary(static_cast<nodekind_t>(kind), takeExpressions(count), currentSpan));
}

void ExpressionBuilder::exprTernary(int kind, bool firstIsTrue) {
    expression_t third = popExpression();
    expression_t second = popExpression();
    expression_t first = firstIsTrue ? makeConstant(1) : popExpression();
    expressions.push_back(
        expression_t::createTernary(static_cast<nodekind_t>(kind), first, second, third, currentSpan));
}

void ExpressionBuilder::exprInlineIf() {
    expression_t otherwise = popExpression();
    expression_t then = popExpression();
    expression_t condition = popExpression();
    expressions.push_back(
        expression_t::createTernary(INLINE_IF, condition, then, otherwise, currentSpan, then.getType()));
}

void ExpressionBuilder::exprComma() {
    expression_t second = popExpression();
    expression_t first = popExpression();
    expressions.push_back(expression_t::createBinary(COMMA, first, second, currentSpan, second.getType()));
}

void ExpressionBuilder::exprArray() {
    expression_t index = popExpression();
    expression_t array = popExpression();
    type_t arrayType = array.getType();
    type_t element = arrayType.is(ARRAY_INDEX) ? arrayType.getSub() : type_t();
    expressions.push_back(expression_t::createBinary(ARRAY_INDEX, array, index, currentSpan, element));
}

void ExpressionBuilder::exprBuiltinFunction1(int kind) {
    expressions.back() =
        expression_t::createUnary(static_cast<nodekind_t>(kind), expressions.back(), currentSpan);
}

void ExpressionBuilder::exprBuiltinFunction2(int kind) {
    expression_t second = popExpression();
    expression_t first = popExpression();
    expressions.push_back(expression_t::createBinary(static_cast<nodekind_t>(kind), first, second,
                                                     currentSpan, first.getType()));
}

void ExpressionBuilder::exprScenario(const char* name) {
    ident_t symbol;
    resolve(name, symbol);
    expressions.push_back(
        expression_t::createUnary(SCENARIO, expression_t::createIdentifier(symbol), currentSpan));
}

void ExpressionBuilder::exprCallBegin() {}

void ExpressionBuilder::exprCallEnd(int arguments) {
    const std::vector<expression_t> operands = takeExpressions(arguments + 1);
    const expression_t& callee = operands.front();
    type_t type = callee.getType();
    switch (type.getKind()) {
        case FUNCTION:
            // The first child of a function type is its return type; the parameters follow.
            if (static_cast<uint32_t>(arguments) != type.size() - 1)
                reportError("$Wrong_number_of_arguments");
            expressions.push_back(expression_t::createNary(CALL, operands, currentSpan, type.get(0)));
            break;
        case PROCESS_SET:
            if (static_cast<uint32_t>(arguments) != type.size()) reportError("$Wrong_number_of_arguments");
            expressions.push_back(
                callOnProcessSet(callee, std::vector<expression_t>(operands.begin() + 1, operands.end())));
            break;
        default:
            reportError("$Function_expected");
            expressions.push_back(makeConstant(0));
            break;
    }
}

// A call on a template instantiated with parameters left open binds them: P(1, 2) becomes P[1][2],
// the process set seen as an array with one dimension per open parameter, the first outermost.
expression_t ExpressionBuilder::callOnProcessSet(const expression_t& callee,
                                                 const std::vector<expression_t>& arguments) {
    const auto* instance = static_cast<const instance_t*>(callee.getSymbol().getData());
    type_t type = type_t::createProcess(instance->templ->frame);
    for (uint32_t i = 0; i < instance->unbound; ++i) {
        type = type_t::createArray(type, instance->parameters[instance->unbound - 1 - i].getType());
    }
    expression_t result = callee;
    result.setType(type);
    // Arguments beyond the open parameters have been reported; they are indexed with no element type
    // rather than read past the dimensions of the set.
    for (const expression_t& argument : arguments) {
        type = type.is(ARRAY_INDEX) ? type.getSub() : type_t();
        result = expression_t::createBinary(ARRAY_INDEX, result, argument, currentSpan, type);
    }
    return result;
}

void ExpressionBuilder::exprDot(const char* member) {
    expression_t& record = expressions.back();
    type_t type = record.getType();
    if (type.is(RECORD) || type.is(PROCESS)) {
        int32_t index = type.findFieldIndex(member);
        if (index == -1) {
            reportErrorf("%s $has_no_member_named %s", record.toString(true).c_str(), member);
            return;
        }
        type_t field = type.getSubField(index);
        record = type.is(RECORD) ? expression_t::createDot(record, index, currentSpan, field)
                                 : selectProcessMember(record, index, field);
    } else if (type.is(PROCESSVAR)) {
        record = selectDynamicMember(record, member);
    } else {
        reportErrorf("%s $is_not_a_structure", record.toString(true).c_str());
    }
}

expression_t ExpressionBuilder::selectProcessMember(const expression_t& process, int32_t index,
                                                    const type_t& memberType) {
    // A location of a process reads as whether the process is in it.
    if (memberType.is(LOCATION)) {
        return expression_t::createDot(process, index, currentSpan, type_t::createPrimitive(BOOL));
    }
    // The member's type was declared in the template: its scalar-set labels name the template and its
    // bounds may read the template's parameters. Seen through the process, they name the process
    // and read its arguments.
    ident_t symbol = process.getSymbol();
    type_t type = memberType;
    if (const auto* instance = static_cast<const instance_t*>(symbol.getData())) {
        type = type.renameLabel(instance->templ->uid.getName() + "::", symbol.getName() + "::");
        for (const auto& [parameter, argument] : instance->mapping)
            type = type.substitute(parameter, argument);
    }
    return expression_t::createDot(process, index, currentSpan, type);
}

expression_t ExpressionBuilder::selectDynamicMember(expression_t processVariable, const char* member) {
    ident_t symbol;
    auto declarations = dynamicFrames.find(processVariable.getSymbol().getName());
    if (declarations == dynamicFrames.end() || !declarations->second.resolve(member, symbol)) {
        // The false placeholder stands where the process variable stood.
        expressions.pop_back();
        exprFalse();
        throw TypeException(boost::format("$Unknown_identifier: %1%") % member);
    }
    expression_t memberIdentifier = expression_t::createIdentifier(symbol, currentSpan);
    type_t type = symbol.getType().is(LOCATION) ? type_t::createPrimitive(BOOL, currentSpan)
                                                : memberIdentifier.getType();
    return expression_t::createBinary(PROCESS_MEMBER, memberIdentifier, processVariable, currentSpan, type);
}

}  // namespace Ardun
