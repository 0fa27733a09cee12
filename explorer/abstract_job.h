// One verification request as the checkers see it: one property of the query language, the run-time
// expressions compiled from it (with the source expression of each), the parameters read from it,
// the results the checkers leave in it, its status and its diagnostic traces.
//
// The checkers receive the job through "verifier:JOB", read its expressions and parameters and store
// their numbers in its public result fields; the server's job derives from it and reports progress
// and errors.
#ifndef KALVEX_EXPLORER_ABSTRACT_JOB_H
#define KALVEX_EXPLORER_ABSTRACT_JOB_H

#include <cstdint>
#include <utility>
#include <vector>

#include "explorer/property_kind.h"
#include "explorer/statistical_records.h"
#include "explorer/statistics.h"
#include "explorer/trace.h"
#include "foundation/base/object.h"
#include "language/model/expression.h"
#include "runtime/expression.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

class AbstractJob : public base::Object {
  public:
    explicit AbstractJob(const property_t& property);
    ~AbstractJob() override;
    AbstractJob(const AbstractJob&) = delete;
    AbstractJob& operator=(const AbstractJob&) = delete;

    // True when the job has finished.
    virtual bool done() = 0;
    virtual void setStatus(int32_t value) { status = value; }
    // Called for every item a progress stage passes.
    virtual void progress() = 0;
    virtual void error(const char* message) = 0;

    // Appends a compiled expression with the expression it was compiled from.
    void addExpression(Ardun::expression_t source, ExpressionHandle compiled);
    // Releases every compiled expression.
    void clearExpressions() { expressions.clear(); }
    int32_t getExpressionCount() const noexcept { return static_cast<int32_t>(expressions.size()); }
    // The i-th compiled expression, or a new constant true beyond the list.
    ExpressionHandle getExpression(int32_t i) const;
    // The i-th source expression, or an empty one beyond the list.
    Ardun::expression_t getSourceExpression(int32_t i) const;
    // Of the last pair; the list must not be empty.
    const Ardun::expression_t& getLastSourceExpression() const { return expressions.back().first; }
    ExpressionHandle getLastExpression() const { return expressions.back().second; }

    void setTraces(TraceHandle newTrace, TraceHandle newLoopTrace);
    // The job takes the state over and gives it back to its pool when it ends; the state's System
    // stays alive until then, also when the model is compiled afresh for the job.
    void setStartState(SymbolicState* state);
    SymbolicState* getStartState() const noexcept { return startState; }

    PropertyKind getKind() const noexcept { return kind; }
    int32_t getStatus() const noexcept { return status; }
    int32_t getLine() const noexcept { return line; }
    int32_t getIndex() const noexcept { return index; }
    DefaultStatisticsCollector& getStatistics() noexcept { return *statistics; }

    // ---- Parameters read from the property and results the checkers store ----

    // Hypothesis tests: the probability bound of the query; estimates: -1 until estimated; otherwise
    // the number the statistical checker stores (mean, estimate).
    double value = 0.0;
    // The probability interval of the statistical checkers.
    double lowerBound = 0.0;
    double upperBound = 0.0;
    // A statistical check was abandoned (a Zeno run, a simulator diagnostic): its outcome decides
    // nothing, so the reply carries the diagnostic but no verdict line, estimate or histogram.
    bool aborted = false;
    // Expected values: the expression whose extremum is sought has clock type.
    bool boundIsClock = false;
    // The run bound of the (first) run: 0 steps, 1 time units, 2 a clock expression.
    int32_t runBoundKind = 0;
    // Comparisons: the run bound kind of the second run.
    int32_t boundKind2 = 0;
    int32_t boundValue = 0;
    // Expected values: the number of runs, and whether the maximum (non-zero) or minimum is sought.
    int32_t runCount = 0;
    int32_t takeMaximum = 0;
    SampleHistogram histogram;
    ComparisonData comparison;
    // Comparisons: the run bound value of the second run and the temporal operator of each formula
    // (the box operator's node kind, otherwise diamond).
    int32_t boundValue2 = 0;
    int32_t operator1 = 0;
    int32_t operator2 = 0;
    SimulationData simulations;
    // The diagnostic trace to the reached state and, for liveness, the trace of the loop.
    TraceHandle trace;
    TraceHandle loopTrace;
    // The zone unit its check measured time in (runtime/clock_scale.h); 0 for whole time units.
    int32_t clockScaleShift = 0;
    // Replaced for a scenario by the property over its observer.
    Ardun::expression_t property;

  private:
    SystemHandle startSystem;
    SymbolicState* startState = nullptr;
    int32_t line;
    int32_t index;
    PropertyKind kind;
    int32_t status = 0;
    base::Handle<DefaultStatisticsCollector> statistics;
    std::vector<std::pair<Ardun::expression_t, ExpressionHandle>> expressions;
};

#endif
