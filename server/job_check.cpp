// The second half of running a job: refuse what the compiled model cannot support, prepare the model
// checker for the job, run the checker of the property's kind, keep the diagnostic traces and turn
// the checker's outcome into the job's status and result text.
#include "explorer/trace.h"
#include "foundation/base/exceptions.h"
#include "runtime/clock_scale.h"
#include "runtime/runtime_errors.h"
#include "server/model_checker.h"
#include "server/result_text.h"
#include "server/verdict.h"

namespace {

// The goal of the replay: where the search stopped for the kinds whose first expression is the state
// sought; the other kinds end their traces where the recorded transitions end.
bool replayHasGoal(int32_t kind) {
    return kind == kindAlways || kind == kindReachable || kind == kindExistsAlways ||
           kind == kindEventually || kind == kindRobustAlways || kind == kindRobustReachable;
}

template <class Error>
void recordError(Ardun::TimedAutomataSystem& document, AbstractJob& job, const Error& error) {
    auto [start, end] = error.getPosition();
    document.addError(start, end, error.what());
    job.setStatus(statusError);
}

}  // namespace

void ModelChecker::check(const ExtrapolationInfo& jobBounds, AbstractJob& checkedJob) {
    const int32_t kind = checkedJob.getKind();
    const bool statistical = isStatisticalKind(kind);
    if (system && !statistical) {
        if (system->usesFloatingPoint) throw SystemException("$Property_cannot_be_checked_on_this_system");
        if (system->hasClockGuardsOnUrgentEdges)
            throw SystemException("$Clock_guards_are_not_allowed_on_urgent_edges");
    }
    // Fractional clock bounds of a symbolic query: the whole check measures time in a finer unit.
    const ClockScale unit = statistical ? ClockScale{} : clockScaleOf(checkedJob);
    checkedJob.clockScaleShift = unit.shift;
    const ClockScaleScope scale(unit.shift, unit.resetLimit);
    try {
        setJob(&checkedJob, checkedJob.property, checkedJob.getStartState() != nullptr);
        checkedJob.setStatus(statusRunning);
        // The deadlock predicate needs the local extrapolation, so neither this job nor the next may
        // reuse a compilation made without it.
        const bool deadlock = containsDeadlock(checkedJob.property);
        if (deadlock) lastKind = -1;
        boundTable.clear();
        resultText.clear();
        // The deadlock predicate negates every guard, and so do priorities and clock-guarded broadcast
        // receivers: lower and upper bounds then add steps that no run takes.
        const bool lowerUpperAllowed = (kind == kindAlways || kind == kindReachable ||
                                        kind == kindRobustAlways || kind == kindRobustReachable) &&
                                       !deadlock && !negatesGuards();
        prepare(jobBounds, lowerUpperAllowed);
        if (deadlock) lastKind = -1;
        compileProperty(checkedJob);

        // Statistical verdicts come from runs of the stochastic semantics, which the representation
        // of the symbolic state space does not approximate.
        Approximation approximation{false, false};
        if (!statistical) {
            approximation = assessApproximation({options.representation, hasDifferenceConstraints,
                                                 nonZeroClockAssignment, options.extrapolation, luAllowed,
                                                 traceStore && confirmsGoalsByTrace(kind)});
            if (options.representation == underApproximation && approximation.approximate) {
                checkedJob.error(
                    "$Cannot_use_under-approximation_for_system_with_expressions_over_clock_differences_"
                    "and_non-zero_assignments_to_clocks");
                return;
            }
            // Cleared here so that only this check's delays count, not a simulation step's.
            system->clockStopped = false;
            traceSearchStoppedClock = false;
        }

        const CheckResult result = checkProperty();
        const bool clockStopped = !statistical && system->clockStopped;
        // A run that the over-approximation found and no replay confirmed may be one of its hulls only.
        if (result.traceStart != -1 && !approximation.maybe && traceStore) {
            checkedJob.setTraces(traceStore->getTrace(result.traceStart),
                                 traceStore->createTrace(result.traceStart, result.traceEnd));
            // Over stopped clocks the extrapolation lets a clock compared with no constant of its own
            // go beyond the values runs give it, so a goal may lie in zones that no replay of its
            // trace reaches: the verdict stands, unconfirmed by a trace, and comes without one.
            if ((clockStopped || traceSearchStoppedClock) && !replayJobTrace(checkedJob))
                checkedJob.setTraces({}, {});
        }
        bool maybe = approximation.maybe || result.unconfirmed || clockStopped;
        // Bit-state hashing may leave out a state that goes further than every bound it found.
        const bool supInf = kind == kindSupremum || kind == kindInfimum;
        if (supInf && options.representation == underApproximation) maybe = true;

        // A goal given up undecided leaves its absence uncertain, as an under-approximation does.
        const bool absenceUncertain =
            (!statistical && options.representation == underApproximation) || result.undecided;
        const Outcome outcome = outcomeForKind(kind, outcomeOf(result.found, maybe, absenceUncertain));
        if (supInf) {
            resultText = supInfResultText(checkedJob, boundTable.data());
        } else if (statistical && kind != kindSimulate && kind != kindSimulateFiltered) {
            appendStatisticalResultText(resultText, checkedJob, options, outcome);
        }
        checkedJob.setStatus(statusOf(outcome));
    } catch (const CannotEvaluateExpression& error) {
        recordError(*document, checkedJob, error);
    } catch (const CompileError& error) {
        recordError(*document, checkedJob, error);
    }
}

PathHandle ModelChecker::replayJobTrace(const AbstractJob& replayed) {
    const TraceHandle loop = replayed.loopTrace ? replayed.loopTrace : TraceHandle(new NullTrace());
    const TraceHandle whole = concatenateTraces(replayed.trace, loop);
    // A goal with fractional clock bounds would leave bounds the state text cannot write: such a trace
    // ends at the states the model reaches, each of which meets the goal somewhere.
    const ExpressionHandle goal = replayHasGoal(replayed.getKind()) && replayed.clockScaleShift == 0
                                      ? replayed.getExpression(0)
                                      : ExpressionHandle();
    const ClockScaleScope modelUnit(0);
    const OwnedState start(createStartState());
    return rebuildTrace(*start, *whole, goal.get());
}
