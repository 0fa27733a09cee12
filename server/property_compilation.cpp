// Compiling a job's property: the checker expressions each property kind needs, appended to the job
// in the order the checkers read them, and the parameters the query carries (probability bounds,
// run bounds, run counts, observed series, the bound table of a supremum or infimum query).
//
// Formulas get the deadlock predicate as the meaning of "deadlock"; universal properties are checked
// by searching for a counterexample, so their formula is negated here. A statistical query begins
// with its run bound: a constant kind (0 steps, 1 time units) with a value that must make sense, or a
// clock expression, which is compiled and appended at the moment the bound is read.
#include <limits>

#include "compiler/expression_analyser.h"
#include "compiler/expression_utilities.h"
#include "foundation/base/exceptions.h"
#include "language/model/node_kinds.h"
#include "runtime/deadlock_expressions.h"
#include "server/model_checker.h"

namespace {

enum RunBound : int32_t { boundSteps = 0, boundTime = 1, boundExpression = 2 };

constexpr int32_t rawLessEqualZero = 1;
constexpr int32_t rawInfinity = 0x7ffffffe;

bool hasClockType(const Ardun::expression_t& expression) {
    return expression.getType().is(Ardun::CLOCK);
}

// Compiling a query's doubles marks the System as using floating point; that mark describes the model
// alone, so a query computing with doubles leaves it as the model set it.
class KeepFloatingPointMark {
  public:
    explicit KeepFloatingPointMark(System& system) : system(system), marked(system.usesFloatingPoint) {}
    KeepFloatingPointMark(const KeepFloatingPointMark&) = delete;
    KeepFloatingPointMark& operator=(const KeepFloatingPointMark&) = delete;
    ~KeepFloatingPointMark() { system.usesFloatingPoint = marked; }

  private:
    System& system;
    const bool marked;
};

}  // namespace

void ModelChecker::readRunBound(AbstractJob& job, const Ardun::expression_t& kindChild,
                                const Ardun::expression_t& valueChild, int32_t& boundKind,
                                int32_t& boundValue) {
    // A run bound counts whole time units or steps, for a bound on a clock too.
    if (!valueChild.getType().isIntegral()) throw SystemException("$Invalid_bound_value");
    if (kindChild.getKind() == Ardun::CONSTANT) {
        boundKind = kindChild.getValue() != 0 ? boundTime : boundSteps;
        boundValue = compiler->evaluateConstant(valueChild);
        // A run must last at least one time unit; a step bound of 0 is a run of the start state.
        if (boundValue < (boundKind == boundTime ? 1 : 0)) throw SystemException("$Invalid_bound_value");
    } else {
        boundKind = boundExpression;
        job.addExpression(kindChild, compiler->compileForeach(kindChild, false));
        boundValue = compiler->evaluateConstant(valueChild);
    }
}

void ModelChecker::compileSeries(AbstractJob& job, const Ardun::expression_t& property, uint32_t end) {
    compiler->realValuedSeries = false;
    for (uint32_t i = 3; i < end; ++i) {
        const Ardun::expression_t& child = property[i];
        SimulationSeries series;
        series.name = child.toString();
        series.expression = compiler->compileForeach(child, true);
        series.isClock = hasClockType(child);
        job.addExpression(child, series.expression);
        job.simulations.series.push_back(std::move(series));
    }
    system->queryUsesFPFunctions |= compiler->realValuedSeries;
}

void ModelChecker::compileSupInf(AbstractJob& job, const Ardun::expression_t& property) {
    const bool supremum = job.getKind() == kindSupremum;
    const Ardun::expression_t& list = property[1];
    boundTable.assign(list.getSize(), SupInfBound{});
    job.addExpression(property[0], compiler->buildQueryFormula(property[0], nullptr));
    for (uint32_t i = 0; i < list.getSize(); ++i) {
        const Ardun::expression_t& element = list[i];
        SupInfBound& bound = boundTable[i];
        bound.seen = false;
        if (hasClockType(element)) {
            // Raw bounds: nothing above "<= 0" seen yet, nothing below infinity.
            bound.low = rawLessEqualZero;
            bound.high = rawInfinity;
            job.addExpression(element,
                              supremum ? compiler->compileSup(element) : compiler->compileInf(element));
            continue;
        }
        // Compiled first: compiling sizes the element's sums before the range walks them value by value.
        job.addExpression(element, compiler->compileForeach(element, false));
        try {
            Ardun::bounds_t range = compiler->getAnalyser()->getRange(element);
            bound.low = range.lower;
            bound.high = range.upper;
        } catch (const UndefinedRangeException&) {
            bound.low = std::numeric_limits<int32_t>::min();
            bound.high = std::numeric_limits<int32_t>::max();
        }
    }
}

void ModelChecker::compileProperty(AbstractJob& job) {
    const KeepFloatingPointMark keepMark(*system);
    // The query's searches hand it their states, which a fastest search may cut in time.
    ExpressionHandle deadlock(new DeadlockExpr(registry, system.get(), true));
    job.clearExpressions();
    job.simulations.series.clear();
    const Ardun::expression_t property = job.property;
    const PropertyKind kind = job.getKind();
    // The formulas of a probability and an observed value are watched through the delays of runs.
    const bool watchedByRuns =
        (kind >= kindProbaBoxCompare && kind <= kindProbaCompare) || kind == kindProbaExpected;
    // A run condition or observed value that reads a clock outside clock constraints is followed in
    // time steps, by runs bounded in time or on a clock (a run bounded in steps could wait for ever).
    system->queryUsesFPFunctions = false;
    bool readsClockValues = false;
    auto formula = [&](uint32_t child) {
        if (!watchedByRuns) return compiler->buildQueryFormula(property[child], deadlock);
        readsClockValues = readsClockValues || readsClockThroughValues(property[child]);
        return compiler->buildRunFormula(property[child], deadlock);
    };
    auto addFormula = [&](uint32_t child, bool negated) {
        ExpressionHandle compiled = formula(child);
        job.addExpression(property[child], negated ? compiled->negate() : compiled);
    };
    switch (kind) {
        case kindAlways:
        case kindEventually:
        case kindRobustAlways:
            addFormula(0, true);
            break;
        case kindReachable:
        case kindExistsAlways:
        case kindRobustReachable:
            addFormula(0, false);
            break;
        case kindLeadsTo:
            addFormula(0, false);
            addFormula(1, true);
            break;
        case kindProbaBoxCompare:
        case kindProbaDiamondCompare:
            addFormula(2, kind == kindProbaBoxCompare);
            job.value = property[3].getDoubleValue();
            readRunBound(job, property[0], property[1], job.runBoundKind, job.boundValue);
            break;
        case kindProbaBoxEstimate:
        case kindProbaDiamondEstimate:
            addFormula(3, kind == kindProbaBoxEstimate);
            addFormula(1, true);
            job.value = -1.0;
            readRunBound(job, property[0], property[2], job.runBoundKind, job.boundValue);
            break;
        case kindProbaCompare: {
            job.operator1 = property[2].getValue();
            job.operator2 = property[6].getValue();
            // Built as a single probability's formula: its clock constraints, disequalities among
            // them, become checker expressions that the runs' delays follow.
            addFormula(3, job.operator1 == Ardun::BOX);
            addFormula(7, job.operator2 == Ardun::BOX);
            readRunBound(job, property[0], property[1], job.runBoundKind, job.boundValue);
            readRunBound(job, property[4], property[5], job.boundKind2, job.boundValue2);
            break;
        }
        case kindProbaExpected:
            if (hasClockType(property[3])) {
                // A clock is observed through its number, clock arithmetic (x + 1) through its value.
                job.addExpression(property[3], isClockReference(property[3])
                                                   ? compiler->compileForeach(property[3], false)
                                                   : compiler->compileToExpression(property[3], true));
                job.boundIsClock = true;
            } else {
                job.addExpression(property[3], formula(3));
            }
            job.runCount = compiler->evaluateConstant(property[2]);
            // The confidence interval of a mean needs two values.
            if (job.runCount < 2) throw SystemException("$Invalid_run_value");
            job.takeMaximum = compiler->evaluateConstant(property[4]);
            readRunBound(job, property[0], property[1], job.runBoundKind, job.boundValue);
            break;
        case kindSimulate:
        case kindSimulateFiltered: {
            const uint32_t size = property.getSize();
            const bool filtered = kind == kindSimulateFiltered;
            job.simulations.runs = property[0].getValue();
            readRunBound(job, property[1], property[2], job.runBoundKind, job.boundValue);
            compileSeries(job, property, filtered ? size - 2 : size);
            if (filtered) {
                const Ardun::expression_t& condition = property[size - 2];
                readsClockValues = readsClockThroughValues(condition);
                job.simulations.predicate = compiler->buildRunFormula(condition, nullptr);
                job.simulations.filtered = true;
                job.simulations.acceptLimit = property[size - 1].getValue();
            }
            break;
        }
        case kindSupremum:
        case kindInfimum:
            compileSupInf(job, property);
            break;
        case kindScenario:
            // A scenario not yet composed has no formula; its observer's property has two.
            if (property.getKind() == Ardun::SCENARIO_OBSERVER) {
                addFormula(0, false);
                addFormula(1, true);
            }
            break;
        case kindMitl:
            // Its atoms are read at the instants the run enters its states, clock atoms too: the
            // formula never asks for the delays to be stepped.
            job.addExpression(property[0], ExpressionHandle(compiler->buildMitlFormula(property[0]).get()));
            // Not estimated until the check completes.
            job.value = -1.0;
            break;
        default:
            throw Bug("Invalid property type");
    }
    const bool timedRuns =
        job.runBoundKind != boundSteps && (kind != kindProbaCompare || job.boundKind2 != boundSteps);
    if (readsClockValues && timedRuns) system->queryUsesFPFunctions = true;
}

ExtrapolationInfo ModelChecker::propertyBounds(AbstractJob& job) {
    ExtrapolationInfo bounds;
    for (int32_t i = 0; i < job.getExpressionCount(); ++i)
        job.getExpression(i)->accept(bounds);
    return bounds;
}
