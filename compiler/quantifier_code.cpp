// Quantifiers, sums and the constructs of dynamic templates in expressions.
//
// A quantifier or sum over a bounded range is unrolled at compile time, one copy of the body per
// value. One over the live processes of a dynamic template becomes a loop that runs when the code
// runs: a counter walks the template's live instances and an iteration variable holds the process
// index the body sees; both are new integer variables, one pair per compiled quantifier. Inside a
// process being spawned they are extended variables of that process, so no static cell is added
// while spawned cells exist. Spawning, exiting, counting instances and reading a member of a bound
// process are single machine operations.
#include <string>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/expression_utilities.h"
#include "compiler/symbol.h"
#include "foundation/base/exceptions.h"
#include "runtime/process.h"
#include "runtime/runtime_errors.h"
#include "runtime/system.h"

namespace {

// Serves as the counter's start, so that the first increment gives 0, and as the index that marks
// the end of the live instances.
constexpr int32_t noProcess = -1;
constexpr int32_t largestIndex = 2147483647;

void emit(Program& program, const Ardun::position_t& span, Opcode opcode,
          std::initializer_list<int32_t> operands = {}) {
    program.append(span.start, span.end, opcode, operands);
}

// A forward or backward jump whose target is patched in later; returns its address.
int32_t emitJump(Program& program, const Ardun::position_t& span, Opcode jump) {
    // The address must be taken before the instruction is appended, as appending moves the current
    // address past it. The operand 0 only holds the place until patchJump is called with the
    // returned address.
    const int32_t address = program.currentAddress();
    emit(program, span, jump, {0});
    return address;
}

// The word after the opcode holds the target, an absolute code address: a jump at 20 has its
// target written to word 21.
void patchJump(Program& program, int32_t jump, int32_t target) {
    program.patch(jump + 1, target);
}

}  // namespace

void Compiler::compileQuantifier(const Ardun::expression_t& expression) {
    if (expression.getKind() == Ardun::SUM)
        compileStaticSum(expression);
    else
        compileStaticQuantifier(expression);
}

// The null result tells the caller that the code leaves a value on the stack; a non-null symbol
// would mean an address that still needs a Load, as compileDynamicQuantifier does for its body.
Symbol* Compiler::compileDynamicKind(const Ardun::expression_t& expression) {
    const Ardun::position_t& span = expression.getPosition();
    switch (expression.getKind()) {
        case Ardun::FORALL_DYNAMIC:
        case Ardun::EXISTS_DYNAMIC:
            compileDynamicQuantifier(expression);
            break;
        case Ardun::SUM_DYNAMIC:
            compileDynamicSum(expression);
            break;
        case Ardun::PROCESS_MEMBER:
            compileProcessMember(expression);
            break;
        case Ardun::SPAWN:
            compileSpawn(expression);
            break;
        case Ardun::EXIT:
            // A dynamic template listed on the system line is an ordinary process: nothing spawned it,
            // so there is no instance for exit() to end.
            if (currentProcess == nullptr)
                throw CompileError("exit() can only end a spawned process, not one listed on the system line",
                                   span.start, span.end);
            emit(*program, span, Opcode::Push, {currentProcess->getIndex()});
            emit(*program, span, Opcode::Exit);
            break;
        case Ardun::NUMOF:
            emit(*program, span, Opcode::Push, {dynamicTemplateNamed(expression[0]).dynamicIndex});
            emit(*program, span, Opcode::NumOf);
            break;
        default:
            throw Bug("$Cannot_build_expression");
    }
    return nullptr;
}

Symbol* Compiler::compileProcessVariable(const Ardun::expression_t& expression) {
    const Ardun::position_t& span = expression.getPosition();
    // The variable's cell holds the index of the process bound at the moment, so the name compiles
    // to a read of that cell.
    emit(*program, span, Opcode::Push,
         {static_cast<int32_t>(boundProcessVariable(expression.getSymbol())->getIndex())});
    emit(*program, span, Opcode::Load);
    return nullptr;
}

uint64_t Compiler::rangeCount(const Ardun::expression_t& boundVariable) {
    const auto [lowerBound, upperBound] = boundVariable.getSymbol().getType().getRange();
    return valueCount(evaluateConstant(lowerBound), evaluateConstant(upperBound));
}

// Each node counts once per combination of values of the quantifiers and sums around it.
uint64_t Compiler::unrolledSize(const Ardun::expression_t& expression) {
    // Walks the tree with an explicit stack and saturating arithmetic, and stops once the size is
    // pinned at the maximum. A forall over 3 values whose body is a sum over 4 values with a
    // 2-node body counts 1 + 3 + 12 * 2 = 28.
    uint64_t size = 0;
    std::vector<std::pair<const Ardun::expression_t*, uint64_t>> pending{{&expression, 1}};
    while (!pending.empty() && size != UINT64_MAX) {
        const auto [node, copies] = pending.back();
        pending.pop_back();
        size = saturatedSum(size, copies);
        const Ardun::nodekind_t kind = node->getKind();
        if (kind == Ardun::FORALL || kind == Ardun::EXISTS || kind == Ardun::SUM) {
            // Only the body is followed, with its copies multiplied by the range; the bound
            // variable's own node produces no code and is not counted.
            pending.emplace_back(&(*node)[1], saturatedProduct(copies, rangeCount((*node)[0])));
            continue;
        }
        for (uint32_t i = 0; i < node->getSize(); ++i)
            if (!(*node)[i].empty()) pending.emplace_back(&(*node)[i], copies);
    }
    return size;
}

std::vector<int32_t> Compiler::boundValues(const Ardun::expression_t& boundVariable) {
    const auto [lowerBound, upperBound] = boundVariable.getSymbol().getType().getRange();
    const int32_t lower = evaluateConstant(lowerBound);
    const int32_t upper = evaluateConstant(upperBound);
    std::vector<int32_t> values;
    // The 64-bit counter lets the loop end when upper is 2147483647, where a 32-bit one would
    // overflow. A lower bound above the upper one gives an empty list.
    for (int64_t value = lower; value <= upper; ++value)
        values.push_back(static_cast<int32_t>(value));
    return values;
}

// forall leaves 1 unless some body is 0, exists 0 unless some body is not; the last body's value is
// normalised to 0 or 1 like the others'.
void Compiler::compileStaticQuantifier(const Ardun::expression_t& expression) {
    // Code for a forall over 0..2: body(0), JumpIfZero D, body(1), JumpIfZero D, body(2), Jump E,
    // D: Push 0, E. An exists puts a Not before each JumpIfZero, so the same jump fires on a body
    // that is not 0, and pushes 1 at D.
    const Ardun::position_t& span = expression.getPosition();
    const bool isForall = expression.getKind() == Ardun::FORALL;
    const Ardun::ident_t bound = expression[0].getSymbol();
    // The claim comes first, before boundValues lists every value and before any copy of the body
    // is made.
    claimUnrolling(expression, elementBytes::unrolledCodeNode);
    const std::vector<int32_t> values = boundValues(expression[0]);
    // The code below takes values.back(), so it needs at least one value.
    if (values.empty()) {
        emit(*program, span, Opcode::Push, {isForall ? 1 : 0});
        return;
    }
    std::vector<int32_t> decided;
    // Stops one short of the end: the last body needs no test, since its value is the result once
    // no earlier one has decided. Writing the bound as i + 1 avoids subtracting from an unsigned
    // size.
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        compileRValue(substituteSymbol(expression[1], bound, values[i]));
        if (!isForall) emit(*program, span, Opcode::Not);
        decided.push_back(emitJump(*program, span, Opcode::JumpIfZero));
    }
    const Ardun::expression_t last = substituteSymbol(expression[1], bound, values.back());
    compileRValue(last);
    // Two negations map 5 to 0 to 1 and leave 0 as 0; a boolean body is already 0 or 1.
    if (!last.getType().is(Ardun::BOOL)) {
        emit(*program, span, Opcode::Not);
        emit(*program, span, Opcode::Not);
    }
    // Skips the push of the decided value, so that both ways out leave exactly one value on the
    // stack.
    const int32_t toEnd = emitJump(*program, span, Opcode::Jump);
    const int32_t decidedAddress = program->currentAddress();
    emit(*program, span, Opcode::Push, {isForall ? 0 : 1});
    for (int32_t jump : decided)
        patchJump(*program, jump, decidedAddress);
    patchJump(*program, toEnd, program->currentAddress());
}

void Compiler::compileStaticSum(const Ardun::expression_t& expression) {
    claimUnrolling(expression, elementBytes::unrolledCodeNode);
    const Ardun::position_t& span = expression.getPosition();
    const Ardun::ident_t bound = expression[0].getSymbol();
    // The type of the unsubstituted body picks the kind of the running total, which is pushed
    // before any term. An empty range therefore leaves just that 0; over 1..3 a body equal to the
    // bound value gives 0 + 1 + 2 + 3 = 6.
    const bool integral = expression[1].getType().isIntegral();
    if (integral) {
        emit(*program, span, Opcode::Push, {0});
    } else {
        // Operands are 32-bit words, so a double constant is split over two of them.
        const auto [low, high] = Program::doubleWords(0.0);
        emit(*program, span, Opcode::DoublePush, {low, high});
    }
    for (int32_t value : boundValues(expression[0])) {
        const Ardun::expression_t body = substituteSymbol(expression[1], bound, value);
        if (body.getType().isIntegral()) {
            compileRValue(body);
            emit(*program, span, Opcode::Plus);
        } else {
            compileDoubleValue(body, false);
            emit(*program, span, Opcode::DoublePlus);
        }
    }
}

Variable* Compiler::addDynamicLoopVariable(const std::string& name, int32_t initialValue) {
    // The range has to start at noProcess because the loop code stores that value in both cells:
    // in the counter before the first step, in the iteration variable after the last.
    Variable* variable = system->addStateVariable(name, noProcess, largestIndex, initialValue, dynamicMode);
    if (dynamicMode && currentProcess != nullptr) currentProcess->intVariables.push_back(variable);
    return variable;
}

// Returns the document's own template, not a copy, so member expressions appended through it stay
// with the template.
Ardun::template_t& Compiler::dynamicTemplateNamed(const Ardun::expression_t& name) {
    Ardun::template_t* found = document->findDynamicTemplate(name.getSymbol().getName());
    if (found == nullptr) throw Bug("Not a dynamic template: " + name.getSymbol().getName());
    return *found;
}

// The lookup is by name and works only after the enclosing construct has bound it, which is why
// binding precedes compiling the body.
Variable* Compiler::boundProcessVariable(const Ardun::ident_t& processVariable) {
    const auto found = quantifierVariables.find(processVariable.getName());
    if (found == quantifierVariables.end())
        throw Bug("Unbound process variable " + processVariable.getName());
    return found->second;
}

Compiler::DynamicLoop Compiler::beginDynamicLoop(const Ardun::expression_t& expression, const char* name,
                                                 int32_t iterationInitial) {
    const Ardun::position_t& span = expression.getPosition();
    DynamicLoop loop;
    loop.iteration = addDynamicLoopVariable(name, iterationInitial);
    loop.counter = addDynamicLoopVariable(std::string(name) + "COUNTER", noProcess);
    Ardun::template_t& templ = dynamicTemplateNamed(expression[1]);
    loop.templateNumber = templ.dynamicIndex;
    const std::string boundName = expression[0].getSymbol().getName();
    // Both maps must be filled before the caller compiles the body: process variables are looked
    // up in the first, and process members need the second as well.
    quantifierVariables[boundName] = loop.iteration;
    dynamicTemplates[boundName] = &templ;

    // Resets the counter in code, since the variable's initial value would serve only the first
    // run. Store leaves the cell's address on the stack, which Pop removes.
    emit(*program, span, Opcode::Push, {static_cast<int32_t>(loop.counter->getIndex())});
    emit(*program, span, Opcode::Push, {noProcess});
    emit(*program, span, Opcode::Store);
    emit(*program, span, Opcode::Pop);
    return loop;
}

// Leaves 1 while the counter's next step finds a live process (its index then in the iteration
// variable), 0 after the last.
void Compiler::emitLoopHead(const Ardun::position_t& span, const DynamicLoop& loop) {
    // With live processes of index 7 and 9, the counter steps from -1 to 0 and finds 7, then to 1
    // and finds 9, each time leaving 1; at 2 the lookup gives -1, Equal yields 1 and Not turns it
    // into 0.
    emit(*program, span, Opcode::Push, {static_cast<int32_t>(loop.counter->getIndex())});
    emit(*program, span, Opcode::Push, {1});
    emit(*program, span, Opcode::Increment);
    emit(*program, span, Opcode::Load);
    emit(*program, span, Opcode::Push, {loop.templateNumber});
    emit(*program, span, Opcode::DynProcessIndex);
    // The process index is already on the stack, but Store wants the address below the value,
    // hence the Swap. The address that Store leaves feeds the Load for the comparison.
    emit(*program, span, Opcode::Push, {static_cast<int32_t>(loop.iteration->getIndex())});
    emit(*program, span, Opcode::Swap);
    emit(*program, span, Opcode::Store);
    emit(*program, span, Opcode::Load);
    emit(*program, span, Opcode::Push, {noProcess});
    emit(*program, span, Opcode::Equal);
    emit(*program, span, Opcode::Not);
}

// The two exits, Push 1 and Push 0, stand ahead of the loop, and the first jump passes over them
// to the head. Each exit then jumps to the end, so one value is left whichever is taken.
void Compiler::compileDynamicQuantifier(const Ardun::expression_t& expression) {
    const Ardun::position_t& span = expression.getPosition();
    const bool isForall = expression.getKind() == Ardun::FORALL_DYNAMIC;
    const DynamicLoop loop = beginDynamicLoop(expression, isForall ? "FORALL" : "EXISTS", noProcess);
    const int32_t toHead = emitJump(*program, span, Opcode::Jump);
    const int32_t trueAddress = program->currentAddress();
    emit(*program, span, Opcode::Push, {1});
    const int32_t trueToEnd = emitJump(*program, span, Opcode::Jump);
    const int32_t falseAddress = program->currentAddress();
    emit(*program, span, Opcode::Push, {0});
    const int32_t falseToEnd = emitJump(*program, span, Opcode::Jump);

    const int32_t head = program->currentAddress();
    emitLoopHead(span, loop);
    const int32_t exhausted = emitJump(*program, span, Opcode::JumpIfZero);
    // A non-null symbol means the body left an address, and the tests below need the value in it.
    if (compileExpression(expression[2]) != nullptr) emit(*program, span, Opcode::Load);
    if (!isForall) emit(*program, span, Opcode::Not);
    const int32_t decided = emitJump(*program, span, Opcode::JumpIfZero);
    const int32_t back = emitJump(*program, span, Opcode::Jump);
    const int32_t end = program->currentAddress();

    // Running out of processes means no body decided: true for forall, false for exists, which
    // also covers a template without live instances. A deciding body takes the opposite exit.
    patchJump(*program, exhausted, isForall ? trueAddress : falseAddress);
    patchJump(*program, decided, isForall ? falseAddress : trueAddress);
    patchJump(*program, back, head);
    patchJump(*program, trueToEnd, end);
    patchJump(*program, falseToEnd, end);
    patchJump(*program, toHead, head);
}

void Compiler::compileDynamicSum(const Ardun::expression_t& expression) {
    const Ardun::position_t& span = expression.getPosition();
    const DynamicLoop loop = beginDynamicLoop(expression, "SUM", 1);
    const auto [low, high] = Program::doubleWords(0.0);
    // The running total is pushed before the head address is taken, so going back does not reset
    // it. It stays on the stack beneath whatever the head and the body push, and it is a double
    // whatever the body's type.
    emit(*program, span, Opcode::DoublePush, {low, high});
    const int32_t head = program->currentAddress();
    emitLoopHead(span, loop);
    const int32_t exhausted = emitJump(*program, span, Opcode::JumpIfZero);
    compileDoubleValue(expression[2], true);
    emit(*program, span, Opcode::DoublePlus);
    const int32_t back = emitJump(*program, span, Opcode::Jump);
    patchJump(*program, back, head);
    // The exit target is the address just after the backward jump, where only the total remains.
    patchJump(*program, exhausted, program->currentAddress());
}

// Every spawned instance compiles the template's member expressions in list order when it is
// created, so member k of the bound process is its k-th compiled expression; it leaves the cell.
void Compiler::compileProcessMember(const Ardun::expression_t& expression) {
    const Ardun::position_t& span = expression.getPosition();
    const std::string processName = expression[1].getSymbol().getName();
    const auto templ = dynamicTemplates.find(processName);
    if (templ == dynamicTemplates.end()) throw Bug("Unbound process variable " + processName);
    // Must be a reference, as the append has to reach the template's own list. The size is read
    // before the append, so with two members listed the new one gets number 2; a member read twice
    // is listed twice.
    std::vector<Ardun::expression_t>& members = templ->second->extraExpressions;
    const auto member = static_cast<int32_t>(members.size());
    members.push_back(expression[0]);
    emit(*program, span, Opcode::Push, {member});
    emit(*program, span, Opcode::Push,
         {static_cast<int32_t>(boundProcessVariable(expression[1].getSymbol())->getIndex())});
    emit(*program, span, Opcode::Load);
    emit(*program, span, Opcode::DynamicEval);
    // DynamicEval leaves an address, so the type of the whole expression selects the load that
    // fetches its value.
    emit(*program, span, expression.getType().is(Ardun::DOUBLE) ? Opcode::DoubleLoad : Opcode::Load);
}

void Compiler::compileSpawn(const Ardun::expression_t& expression) {
    const Ardun::position_t& span = expression.getPosition();
    const Ardun::template_t& templ = dynamicTemplateNamed(expression[0]);
    // Child 0 is the template's name, so argument i belongs to parameter i - 1, and there must be
    // no more arguments than parameters. A reference parameter is given what compileReference
    // leaves, any other the argument's value.
    for (uint32_t i = 1; i < expression.getSize(); ++i) {
        if (templ.parameters[i - 1].getType().is(Ardun::REF))
            compileReference(expression[i]);
        else
            compileRValue(expression[i]);
    }
    // The template's number goes on last, above the arguments, which lie in parameter order.
    emit(*program, span, Opcode::Push, {templ.dynamicIndex});
    emit(*program, span, Opcode::Spawn);
}
