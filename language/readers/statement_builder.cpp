/*
 * Turns the reader's callbacks for types, declarations and statements into symbols in scopes and
 * into the statement tree of a function. Types and expressions wait on their stacks until the
 * construct that uses them ends, while frames holds the open scopes and blocks the open statement
 * blocks. Every finished statement is appended to the innermost block; a loop or branch then takes
 * its body back from there and appends itself in its place. Parameters are collected before
 * declFuncBegin, which opens the body that declFuncEnd checks and closes.
 */
#include "language/readers/statement_builder.h"

#include "foundation/base/exceptions.h"
#include "language/model/front_end_exceptions.h"
#include "language/model/system.h"

#include <utility>

namespace Ardun {

namespace {

// The classes are tested one at a time, so a type passes only if a single class fits all of its
// leaves.
enum class LeafClass { integral, clock, floating };

// Whether every leaf of the type is of one class: only such data can be initialised. An array
// indexed by a scalar set cannot.
bool isUniform(const type_t& type, LeafClass leaf) {
    const type_t stripped = type.strip();
    if (stripped.getKind() == ARRAY_INDEX) {
        return !stripped.getArraySize().is(SCALAR) && isUniform(stripped.getSub(), leaf);
    }
    if (stripped.getKind() == RECORD) {
        // One field of another class rejects the record; a record without fields passes for each
        // class.
        for (uint32_t i = 0; i < stripped.size(); ++i) {
            if (!isUniform(stripped.get(i), leaf)) return false;
        }
        return true;
    }
    switch (leaf) {
        case LeafClass::integral:
            return stripped.isIntegral();
        case LeafClass::clock:
            return stripped.is(CLOCK);
        case LeafClass::floating:
            return stripped.is(DOUBLE);
    }
    return false;
}

// A struct of two ints passes as integral, but a struct of an int and a double fails all three
// tests, although each field alone would pass.
bool isInitialisable(const type_t& type) {
    return isUniform(type, LeafClass::integral) || isUniform(type, LeafClass::clock) ||
           isUniform(type, LeafClass::floating);
}

// Looks for CONSTANT before removing anything, so a const below other prefixes or inside a struct
// field is found. Types other than records are followed through child 0 alone.
bool hasConstPart(const type_t& type) {
    if (type.isUnknown()) return false;
    if (type.getKind() == CONSTANT) return true;
    if (type.getKind() == RECORD) {
        for (uint32_t i = 0; i < type.size(); ++i) {
            if (hasConstPart(type.get(i))) return true;
        }
        return false;
    }
    return type.size() > 0 && hasConstPart(type.get(0));
}

}  // namespace

// params starts as an empty scope and gathers parameters until declFuncBegin moves them into the
// function's frame.
StatementBuilder::StatementBuilder(TimedAutomataSystem* system)
    : ExpressionBuilder(system), params(scope_t::create()) {}

StatementBuilder::~StatementBuilder() {
    // Only the body (the first block) has an owner.
    for (std::size_t i = 1; i < blocks.size(); ++i)
        delete blocks[i];
}

// Needs at least one open block, because back() on an empty vector is undefined.
void StatementBuilder::append(std::unique_ptr<Statement> statement) {
    blocks.back()->append(std::move(statement));
}

// Any error held by the system counts, whatever its kind. takeBody and iterationEnd then tolerate
// a missing statement instead of throwing Bug.
bool StatementBuilder::recoveringFromSyntaxErrors() const {
    return !system->getErrors().empty();
}

// Relies on the body being the last statement appended to the innermost block. For "while (c) x =
// 1;" exprStatement appends the assignment, and whileEnd takes it off again through this method.
std::unique_ptr<Statement> StatementBuilder::takeBody() {
    if (blocks.empty() || blocks.back()->empty()) {
        if (recoveringFromSyntaxErrors()) return std::make_unique<EmptyStatement>();
        throw Bug("A statement ends without its body");
    }
    return blocks.back()->pop();
}

// A range passes both bound expressions to the overload for expressions and then searches its base
// type; other types are searched child by child, so a range nested deeper is reached too.
void StatementBuilder::collectRestricted(const type_t& indexType, std::set<ident_t>& restricted) {
    if (indexType.isUnknown()) return;
    if (indexType.getKind() == RANGE) {
        const auto [lower, upper] = indexType.getRange();
        collectRestricted(lower, restricted);
        collectRestricted(upper, restricted);
        collectRestricted(indexType.get(0), restricted);
        return;
    }
    for (uint32_t i = 0; i < indexType.size(); ++i)
        collectRestricted(indexType.get(i), restricted);
}

void StatementBuilder::typeArrayOfSize(int n) {
    // The index type is the range 0 to size - 1, made through the builder's own operations.
    expression_t size = popExpression();
    // The lower bound goes first because the deepest entry is the first operand. Size 5 leaves 0
    // and 5 - 1 on the stack, hence the range 0 to 4.
    exprNar(0);
    expressions.push_back(size);
    exprNar(1);
    exprBinary(SUBTRACT);
    typeBoundedInt(0);
    // The new index type now lies above the element, so the distance grows by one: n = 0, the top
    // type before the call, becomes 1.
    typeArrayOfType(n + 1);
}

void StatementBuilder::typeArrayOfType(int n) {
    const type_t indexType = popType();
    // n counts from the top after the index type is popped, so 1 is the top entry. The element is
    // replaced in place, which leaves the types above it untouched for their own dimensions.
    type_t& element = types[types.size() - static_cast<std::size_t>(n)];
    element = type_t::createArray(element, indexType, currentSpan);
    if (currentTemplate != nullptr) collectRestricted(indexType, currentTemplate->restricted);
    if ((!indexType.is(INT) && !indexType.is(SCALAR)) || !indexType.is(RANGE)) {
        reportError("$Array_must_be_defined_over_an_integer_range_or_a_scalar_set");
    }
}

// A rejected field is still stored, so that the count given to typeStruct matches the entries in
// fields and labels.
void StatementBuilder::structField(const char* name) {
    const type_t field = popType();
    if (field.is(CONSTANT)) reportError("$Constant_fields_not_allowed_in_struct");
    fields.push_back(field);
    labels.emplace_back(name);
    const type_t base = field.stripArray();
    if (!base.is(RECORD) && !base.is(SCALAR) && !base.isIntegral()) reportError("$Invalid_type_in_structure");
}

void StatementBuilder::typeStruct(int prefix, int count) {
    // Each struct takes only its own fields, so nested structs work.
    const auto first = fields.size() - static_cast<std::size_t>(count);
    // With a, b and c stored and a count of 2, first is 1: the inner struct takes b and c and
    // leaves a for the outer one. Both vectors must be cut at the same place to stay parallel.
    const std::vector<type_t> fieldTypes(fields.begin() + first, fields.end());
    const std::vector<std::string> fieldNames(labels.begin() + first, labels.end());
    fields.resize(first);
    labels.resize(first);
    types.push_back(applyPrefix(prefix, type_t::createRecord(fieldTypes, fieldNames, currentSpan)));
}

void StatementBuilder::declTypeDef(const char* name) {
    const bool duplicate = frames.back().getIndexOf(name) != -1;
    // The type is popped before the duplicate is thrown, so the type stack stays in step either
    // way.
    const type_t definition = type_t::createTypedef(name, popType(), currentSpan);
    if (duplicate) throw duplicateDefinitionError(name);
    frames.back().addSymbol(name, definition);
}

// The three checks only report; the variable is added regardless.
void StatementBuilder::declVar(const char* name, bool hasInitialiser) {
    expression_t initialiser;
    if (hasInitialiser) initialiser = popExpression();
    const type_t type = popType();
    if (hasInitialiser && !isInitialisable(type)) reportError("$Cannot_have_initialiser");
    if (!hasInitialiser && hasConstPart(type)) reportError("$Constants_must_have_an_initialiser");
    if (currentFun != nullptr && !isInitialisable(type)) reportError("$Type_is_not_allowed_in_functions");
    addVariable(type, name, initialiser);
}

// The name travels on the type of the top expression, which stays on the stack until
// declInitialieserList removes the label.
void StatementBuilder::declFieldInit(const char* name) {
    expression_t& element = expressions.back();
    element.setType(type_t::createLabel(element.getType(), name, currentSpan));
}

void StatementBuilder::declInitialieserList(int count) {
    std::vector<expression_t> elements = takeExpressions(count);
    std::vector<type_t> fieldTypes;
    std::vector<std::string> fieldNames;
    for (expression_t& element : elements) {
        // declFieldInit labelled the element's type with the field it initialises ("" positional).
        const type_t labelled = element.getType();
        if (labelled.getKind() == LABEL) {
            fieldTypes.push_back(labelled.get(0));
            fieldNames.push_back(labelled.getLabel(0));
            element.setType(labelled.get(0));
        } else {
            // An element that was never labelled gets an empty name, just like a positional one.
            fieldTypes.push_back(labelled);
            fieldNames.emplace_back();
        }
    }
    const type_t record = type_t::createRecord(fieldTypes, fieldNames, currentSpan);
    expressions.push_back(expression_t::createNary(LIST, elements, currentSpan, record));
}

void StatementBuilder::declParameter(const char* name, bool byReference) {
    type_t type = popType();
    // The reference takes the place of the type it wraps, so that what is reported on it points there.
    if (byReference) type = type_t::createPrefix(type, REF, type.getPosition());
    params.addSymbol(name, type);
}

void StatementBuilder::declFuncBegin(const char* name) {
    // A body the reader left unfinished must not take the new one for an inner block.
    if (!blocks.empty()) leaveFunction();
    const type_t returnType = popType();
    std::vector<type_t> parameterTypes;
    std::vector<std::string> parameterNames;
    // The signature must be read before params is moved into the function's frame further down.
    for (uint32_t i = 0; i < params.getSize(); ++i) {
        parameterTypes.push_back(params[i].getType());
        parameterNames.push_back(params[i].getName());
    }
    const type_t type = type_t::createFunction(returnType, parameterTypes, parameterNames, currentSpan);
    // The function is built even when its name is taken.
    if (!addFunction(type, name)) reportError(duplicateDefinitionError(name).what());

    // Taken before the function's own frame is pushed: with two frames open the depth is 2, and
    // leaveFunction pops until two remain.
    functionFrameDepth = frames.size();
    scope_t frame = scope_t::createChild(frames.back());
    pushFrame(frame);
    params.moveTo(frame);
    auto body = std::make_unique<BlockStatement>(frame);
    // blocks keeps a plain pointer while currentFun->body becomes the owner, which is why the
    // first block is never deleted through blocks. currentFun must be set by now, also when the
    // name was taken.
    blocks.push_back(body.get());
    currentFun->body = std::move(body);
}

// Deletes only the blocks; their frames stay until leaveFunction pops them.
void StatementBuilder::discardOpenBlocks() {
    while (blocks.size() > 1) {
        delete blocks.back();
        blocks.pop_back();
    }
}

void StatementBuilder::leaveFunction() {
    discardOpenBlocks();
    blocks.clear();
    // Depth 0 means no function frame was recorded; without this test the loop would pop every
    // frame, the global one included.
    if (functionFrameDepth > 0) {
        while (frames.size() > functionFrameDepth)
            popFrame();
    }
    functionFrameDepth = 0;
    currentFun = nullptr;
}

void StatementBuilder::declFuncEnd() {
    // An unclosed inner block was never appended to the body, so a return inside it does not count
    // in the check below.
    discardOpenBlocks();
    if (currentFun != nullptr && currentFun->body != nullptr) {
        const type_t returnType = currentFun->uid.getType().get(0);
        if (!returnType.is(VOID_TYPE) && !currentFun->body->returns())
            reportError("$Return_statement_expected");
    }
    leaveFunction();
}

void StatementBuilder::openBlock() {
    scope_t frame = scope_t::createChild(frames.back());
    pushFrame(frame);
    // blocks is the only holder of this object until closeBlock or discardOpenBlocks takes it.
    blocks.push_back(new BlockStatement(frame));
}

void StatementBuilder::closeBlock() {
    std::unique_ptr<Statement> block(blocks.back());
    // Must come before append, which would otherwise put the block into itself instead of into the
    // enclosing one.
    blocks.pop_back();
    append(std::move(block));
    popFrame();
}

void StatementBuilder::emptyStatement() {
    append(std::make_unique<EmptyStatement>());
}

// Nothing to prepare: the header's three expressions wait on the expression stack for forEnd.
void StatementBuilder::forBegin() {}

void StatementBuilder::forEnd() {
    std::unique_ptr<Statement> body = takeBody();
    // Popped in reverse of the order they were read: step, condition, initialiser.
    expression_t step = popExpression();
    expression_t condition = popExpression();
    expression_t initialiser = popExpression();
    append(std::make_unique<ForStatement>(initialiser, condition, step, std::move(body)));
}

void StatementBuilder::iterationBegin(const char* name) {
    // A loop variable is read-only.
    type_t type = popType();
    if (!type.is(CONSTANT)) type = type_t::createPrefix(type, CONSTANT);
    scope_t frame = scope_t::createChild(frames.back());
    pushFrame(frame);
    const variable_t* variable = addVariable(type, name, expression_t());
    // The loop is appended without a body, so that the body follows it in the block and
    // iterationEnd can find the loop once the body is taken off.
    append(std::make_unique<IterationStatement>(variable->uid, frame, nullptr));
}

void StatementBuilder::iterationEnd(const char*) {
    std::unique_ptr<Statement> body = takeBody();
    auto* iteration = blocks.empty() || blocks.back()->empty()
                          ? nullptr
                          : dynamic_cast<IterationStatement*>(blocks.back()->back());
    if (iteration == nullptr) {
        if (recoveringFromSyntaxErrors()) return;
        throw Bug("An iteration ends that has not begun");
    }
    // The loop already sits in its block, so it is completed in place rather than appended again.
    iteration->stat = std::move(body);
    popFrame();
}

void StatementBuilder::whileBegin() {}

void StatementBuilder::whileEnd() {
    std::unique_ptr<Statement> body = takeBody();
    append(std::make_unique<WhileStatement>(popExpression(), std::move(body)));
}

void StatementBuilder::doWhileBegin() {}

void StatementBuilder::doWhileEnd() {
    std::unique_ptr<Statement> body = takeBody();
    // The condition is read after the body, but the two wait on different stacks, so the order of
    // taking them does not matter.
    append(std::make_unique<DoWhileStatement>(std::move(body), popExpression()));
}

void StatementBuilder::ifBegin() {}

void StatementBuilder::ifElse() {}

void StatementBuilder::ifEnd(bool hasElse) {
    std::unique_ptr<Statement> elsePart;
    // The else part was appended last and comes off first. For "if (c) a; else b;" the block ends
    // in a, b; taking them the other way round would swap the branches.
    if (hasElse) elsePart = takeBody();
    std::unique_ptr<Statement> thenPart = takeBody();
    append(std::make_unique<IfStatement>(popExpression(), std::move(thenPart), std::move(elsePart)));
}

void StatementBuilder::exprStatement() {
    append(std::make_unique<ExprStatement>(popExpression()));
}

void StatementBuilder::assertStatement() {
    append(std::make_unique<AssertStatement>(popExpression()));
}

void StatementBuilder::returnStatement(bool hasValue) {
    if (currentFun == nullptr) {
        reportError("$Cannot_return_outside_of_function_declaration");
        return;
    }
    const bool returnsVoid = currentFun->uid.getType().get(0).is(VOID_TYPE);
    // A mismatch is only reported: the statement is still appended and its value popped, which
    // keeps the expression stack in step.
    if (returnsVoid && hasValue) reportError("$return_with_a_value_in_function_returning_void");
    if (!returnsVoid && !hasValue) reportError("$return_with_no_value_in_function_returning_non-void");
    if (hasValue) {
        append(std::make_unique<ReturnStatement>(popExpression()));
    } else {
        append(std::make_unique<ReturnStatement>());
    }
}

void StatementBuilder::exprCallBegin() {
    ExpressionBuilder::exprCallBegin();
    // Compares the callee, on top of the expression stack, with the function being built, so this
    // catches a function that calls itself directly.
    if (currentFun != nullptr && expressions.back().getSymbol() == currentFun->uid) {
        reportError("$Recursion_is_not_allowed");
    }
}

}  // namespace Ardun
