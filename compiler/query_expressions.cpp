// The expression objects of queries and of the model's progress measures: foreach over the live
// processes of a dynamic template, supremum and infimum with the clocks they read, guarded progress
// measures, and formulas of metric interval temporal logic.
//
// A foreach and each MITL quantifier get a new integer variable that stands for the bound process;
// the bound name is mapped to it (and to the template) before the body is compiled, so that the
// body's process members read the bound process.
#include <set>
#include <string>
#include <utility>

#include "compiler/compiler.h"
#include "compiler/expression_utilities.h"
#include "compiler/mitl_formula.h"
#include "foundation/base/exceptions.h"
#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "runtime/system.h"

namespace {

constexpr int32_t noProcess = -1;
constexpr int32_t largestIndex = 2147483647;

}  // namespace

Variable* Compiler::bindDynamicVariable(const Ardun::expression_t& quantifier, const char* name) {
    Variable* variable = system->addStateVariable(name, noProcess, largestIndex, noProcess, false);
    const std::string boundName = quantifier[0].getSymbol().getName();
    quantifierVariables[boundName] = variable;
    dynamicTemplates[boundName] = &dynamicTemplateNamed(quantifier[1]);
    return variable;
}

ExpressionHandle Compiler::compileForeach(const Ardun::expression_t& expression) {
    Variable* variable = bindDynamicVariable(expression, "FOREACH");
    const int32_t templateNumber = dynamicTemplateNamed(expression[1]).dynamicIndex;
    ExpressionHandle body = compileToExpression(expression[2], true);
    return ExpressionHandle(
        new ForeachExpr(std::move(body), variable, templateNumber, expression[2].toString()));
}

ExpressionHandle Compiler::compileForeach(const Ardun::expression_t& expression, bool series) {
    if (!series) return compileToExpression(expression, false);
    // The simulator reads every observed value as a double from the result slot; only a real-valued
    // one makes the dynamics follow it in steps or marks the model as computing with doubles.
    const bool realValued = isRealValued(expression) || expression.getType().is(Ardun::CLOCK);
    if (realValued) realValuedSeries = true;
    const bool usedFloatingPoint = system->usesFloatingPoint;
    ExpressionHandle compiled = compileToExpression(expression, true);
    if (!realValued) system->usesFloatingPoint = usedFloatingPoint;
    return compiled;
}

namespace {

template <class Bound>
ExpressionHandle compileBound(Compiler& compiler, ExpressionAnalyser& analyser, System& system,
                              const Ardun::expression_t& expression) {
    PossibleCells cells;
    analyser.collectPossibleIndex(expression, cells);
    std::set<int32_t> startCells;
    for (const auto& cell : cells)
        startCells.insert(static_cast<int32_t>(cell.base));
    ExpressionHandle compiled = compiler.compileToExpression(expression);
    return ExpressionHandle(new Bound(std::move(compiled), system.clockNumbers(startCells)));
}

}  // namespace

ExpressionHandle Compiler::compileSup(const Ardun::expression_t& expression) {
    return compileBound<ClockSupExpr>(*this, *analyser, *system, expression);
}

ExpressionHandle Compiler::compileInf(const Ardun::expression_t& expression) {
    return compileBound<ClockInfExpr>(*this, *analyser, *system, expression);
}

void Compiler::compileProgressMeasures(const std::list<Ardun::progress_t>& measures) {
    for (const Ardun::progress_t& measure : measures) {
        ExpressionHandle guard = measure.guard.empty() ? nullptr : compileToExpression(measure.guard);
        system->addProgressMeasure(std::move(guard), compileToExpression(measure.measure));
    }
}

MitlHandle Compiler::buildMitlFormula(const Ardun::expression_t& expression) {
    switch (expression.getKind()) {
        case Ardun::MITL_UNTIL:
        case Ardun::MITL_RELEASE: {
            MitlHandle left = buildMitlFormula(expression[0]);
            MitlHandle right = buildMitlFormula(expression[3]);
            const double lower = evaluateConstant(expression[1]);
            const double upper = evaluateConstant(expression[2]);
            if (expression.getKind() == Ardun::MITL_UNTIL)
                return MitlHandle(new MitlUntil(std::move(left), std::move(right), lower, upper));
            return MitlHandle(new MitlRelease(std::move(left), std::move(right), lower, upper));
        }
        case Ardun::MITL_AND: {
            MitlHandle left = buildMitlFormula(expression[0]);
            return MitlHandle(new MitlConj(std::move(left), buildMitlFormula(expression[1])));
        }
        case Ardun::MITL_OR: {
            MitlHandle left = buildMitlFormula(expression[0]);
            return MitlHandle(new MitlDisj(std::move(left), buildMitlFormula(expression[1])));
        }
        case Ardun::MITL_NEXT:
            return MitlHandle(new MitlNext(buildMitlFormula(expression[0])));
        case Ardun::MITL_ATOM:
            return MitlHandle(new MitlAtom(buildFormula(expression[0], nullptr), expression[0]));
        case Ardun::MITL_EXISTS_DYNAMIC:
        case Ardun::MITL_FORALL_DYNAMIC: {
            const bool exists = expression.getKind() == Ardun::MITL_EXISTS_DYNAMIC;
            VariableHandle variable(bindDynamicVariable(expression, exists ? "EXISTS" : "FORALL"));
            const int32_t templateNumber = dynamicTemplateNamed(expression[1]).dynamicIndex;
            MitlHandle body = buildMitlFormula(expression[2]);
            if (exists)
                return MitlHandle(new MitlExists(std::move(variable), std::move(body), templateNumber));
            return MitlHandle(new MitlForall(std::move(variable), std::move(body), templateNumber));
        }
        default:
            throw Bug("Not an MITL formula");
    }
}
