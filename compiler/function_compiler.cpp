// User functions: their cells and their code.
//
// A function keeps nothing on the machine's stack but what `call` pushes. Its cells, laid out when it
// is compiled, are: the entry cell (a constant holding the address of its first instruction, which
// `call` reads), the return cell (which each call sets to the address of its own result cells), then
// the parameters, the locals of every block and the loop variables, in the order of the layout tree.
// Parameters and locals are system meta variables, whose values live in the System and not in the
// states, shared by all activations: recursion is refused by the type checker.
#include <cstdint>
#include <limits>
#include <set>

#include "compiler/compiler.h"
#include "foundation/base/exceptions.h"
#include "language/model/declarations.h"
#include "language/model/statement.h"
#include "language/model/statement_visitor.h"
#include "runtime/runtime_errors.h"

using namespace Ardun;

namespace {

// The loop variables of the range loops of a body.
class LoopVariableCollector : public AbstractStatementVisitor {
  public:
    int32_t visitIterationStatement(IterationStatement* statement) override {
        loopVariables.insert(statement->symbol);
        return AbstractStatementVisitor::visitIterationStatement(statement);
    }
    int32_t visitStatement(Statement*) override { return 0; }

    std::set<ident_t> loopVariables;
};

}  // namespace

void Compiler::compileFunction(Symbol* function, bool extended) {
    const position_t noSpan;
    system->addConstant(program->currentAddress(), extended);
    function->returnSlot = getVariableCount();
    system->addSystemMetaVariable("return", std::numeric_limits<int32_t>::min(),
                                  std::numeric_limits<int32_t>::max(), 0, extended);
    BlockStatement* body = static_cast<function_t*>(function->data)->body.get();
    LoopVariableCollector collector;
    body->accept(&collector);
    Symbol* result = function->getFirstChild();
    for (Symbol* member = result->getNextSibling(); member != nullptr; member = member->getNextSibling()) {
        if (member->data == nullptr) member->isParameter = true;
        if (collector.loopVariables.count(member->symbol) != 0) {
            addLoopVariable(member, extended);
        } else {
            addVariable(member->name, member, extended);
        }
    }

    Symbol* enclosingFrame = frame;
    Symbol* enclosingFunction = compilingFunction;
    setFrame(function);
    compilingFunction = function;
    body->accept(this);
    compilingFunction = enclosingFunction;
    setFrame(enclosingFrame);

    if (result->type.is(VOID)) {
        program->append(noSpan.start, noSpan.end, Opcode::Return);
    } else if (body->empty() || dynamic_cast<ReturnStatement*>(body->back()) == nullptr) {
        // Should a path fall off the end of a function that returns a value, running it is an
        // assertion failure rather than a run into the code that follows.
        program->append(noSpan.start, noSpan.end, Opcode::Push, {0});
        program->append(noSpan.start, noSpan.end, Opcode::Assert);
    }
}

// A loop over an empty range never runs and never writes its variable, so the variable's range is not
// refused: it gets the cell of a variable holding the lower bound.
void Compiler::addLoopVariable(Symbol* variable, bool extended) {
    const auto [lowerBound, upperBound] = variable->type.getRange();
    const int32_t lower = lowerBound.empty() ? 0 : evaluateConstant(lowerBound);
    const int32_t upper = upperBound.empty() ? 0 : evaluateConstant(upperBound);
    if (lower <= upper) {
        addVariable(variable->name, variable, extended);
        return;
    }
    variable->setOffset(getVariableCount());
    system->addSystemMetaVariable(variable->name + variable->name, lower, lower, lower, extended);
    variable->size = 1;
}

void Compiler::addVariable(const std::string& prefix, Symbol* symbol, bool extended,
                           const std::string& shownName) {
    const std::string name = prefix + symbol->name;
    symbol->setOffset(getVariableCount());
    const type_t& type = symbol->type;
    const position_t& typeSpan = type.getPosition();
    if (symbol->isReference) {
        system->addSystemMetaVariable(name, 0, std::numeric_limits<int32_t>::max(), 0, extended);
        computeSize(symbol->getFirstChild());
    } else if (type.is(ARRAY_INDEX)) {
        const auto [lowerBound, upperBound] = type.getArraySize().getRange();
        symbol->lower = evaluateConstant(lowerBound);
        symbol->upper = evaluateConstant(upperBound);
        claimExpansion(valueCount(symbol->lower, symbol->upper), elementBytes::arrayCell, typeSpan,
                       "array " + shownName);
        for (int64_t i = symbol->lower; i <= symbol->upper; ++i)
            addVariable(elementName(name, static_cast<int32_t>(i)), symbol->getFirstChild(), extended,
                        shownName);
    } else if (type.is(RECORD)) {
        for (Symbol* field = symbol->getFirstChild(); field != nullptr; field = field->getNextSibling())
            addVariable(name + ".", field, extended, shownName + "." + field->name);
    } else if (type.is(INT) || type.is(SCALAR)) {
        int32_t lower = std::numeric_limits<int32_t>::min();
        int32_t upper = std::numeric_limits<int32_t>::max();
        const auto [lowerBound, upperBound] = type.getRange();
        if (!lowerBound.empty()) {
            lower = evaluateConstant(lowerBound);
            upper = evaluateConstant(upperBound);
        }
        if (upper < lower)
            throw CompileError("$Upper_bound_must_be_larger_than_lower_bound", typeSpan.start, typeSpan.end);
        system->addSystemMetaVariable(name, lower, upper, lower, extended);
    } else if (type.is(BOOL)) {
        system->addSystemMetaVariable(name, 0, 1, 0, extended);
    } else if (type.is(CLOCK)) {
        throw CompileError("$Clock_type_not_allowed,_please_use_a_reference", typeSpan.start, typeSpan.end);
    } else if (type.is(CHANNEL)) {
        throw CompileError("$Channel_type_not_allowed,_please_use_a_reference", typeSpan.start, typeSpan.end);
    } else if (type.is(DOUBLE)) {
        system->addSystemMetaFPVariable(name, 0.0, extended);
    } else {
        throw Bug("Cannot add variable");
    }
    symbol->size = getVariableCount() - symbol->getOffset();
}
