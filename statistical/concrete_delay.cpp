/*
 * Lets time pass in a concrete state and hands the next stage a successor naming the process that
 * moves. put gathers the clock rates from the locations, has delayOf find a delay per process and
 * lets the smallest win, with ties drawn at random. When the state forbids waiting, put instead
 * picks among candidate processes without moving the clocks. Otherwise the run bound, invariants,
 * a watched expression or a stop condition may still change the delay before advance applies it.
 * The decorator and several helpers read the rates vector, so it must be filled first.
 */
#include "statistical/concrete_delay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/channel_registry.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/system.h"
#include "statistical/clock_constraint_decorator.h"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double exponentialRateThreshold = 2.220446049250313e-16;
constexpr double boundClockRateThreshold = 1e-12;
// The delay towards a run bound aims this far beyond it, in units of the bound clock, so that the
// clock ends up clearly past the bound.
constexpr double timeBoundMargin = 0.1;
constexpr double snappingDistance = 1e-10;
// A watched constraint that becomes true this close after the end of the delay counts as reached
// within it: snapping the clocks may already make it true at the end. Below the margin of a strict
// bound, so a condition that turns true just after the delay (x > 2 after a delay to x == 2, where the
// invariant x <= 2 ends it) is not taken as reached beyond the delay.
constexpr double watchTolerance = snappingDistance;

// NaN fails the comparison and so counts as not finite.
bool isFinite(double value) noexcept {
    return value <= std::numeric_limits<double>::max();
}

// The sign of a sync gives the direction and its magnitude the channel; 0 is an internal edge and
// has no channel to look up.
bool isUrgentChannel(int32_t sync) {
    return sync != 0 && ChannelRegistry::entry(sync > 0 ? sync : -sync).urgent;
}

// When the edge's clock guard becomes true, as a delay from now (0: it holds now), on a decorator just
// reset; infinite when it will not.
double enablingDelay(const Edge& edge, CSDecorator& decorator) {
    // The truth alone is not enough: x > 5 at exactly x = 5 and rate 1 answers true but records
    // lower = 1e-9, so the edge opens just after now. For x >= 5 at x = 3 the answer is false,
    // lower is 2 and the result is 2.
    const bool enabledNow = edge.evaluateClockGuard(decorator);
    if (enabledNow && decorator.lower <= 0) return 0;
    if (decorator.lower > 0 && !decorator.atBound) return decorator.lower;
    return infinity;
}

bool holds(const ExpressionHandle& expression, PublicState& state) {
    return !expression || expression->evaluate(state) != 0;
}

// Nearest integer (ties to even) when the value lies within 1e-10 of one that fits 32 bits.
double snapped(double value) noexcept {
    // Removes the rounding error that repeated delays add, so 4.99999999997 becomes 5 and guards
    // on integers are met exactly. Infinite values fail the range test and pass through unchanged.
    const double nearest = std::nearbyint(value);
    if (nearest >= static_cast<double>(INT32_MIN) && nearest <= static_cast<double>(INT32_MAX) &&
        std::fabs(nearest - value) < snappingDistance)
        return nearest;
    return value;
}

}  // namespace

// The system key makes room for one stored delay per static process; put grows the vectors later
// when spawned processes exist. Expressions given here replace earlier ones, and the flags that
// announce them stay set. The delay variable is kept as a pointer and is written on each advance.
void ConcreteDelay::setProperty(const char* key, void* value) {
    namespace property = pipeline::property;
    if (key == property::SYSTEM) {
        system = static_cast<System*>(value);
        const size_t processes = system->getStaticProcesses().size();
        storedDelayValid.reserve(processes);
        storedDelay.reserve(processes);
        clearStoredDelays();
    } else if (key == property::FEEDBACK) {
        feedback = static_cast<std::string*>(value);
    } else if (key == property::EXPRESSION) {
        watchExpression = ExpressionHandle(static_cast<Expression*>(value));
        hasWatchExpression = true;
    } else if (key == property::SMCCOVER) {
        coverage = *static_cast<bool*>(value);
    } else if (key == property::SMCSTOPCONDITION) {
        stopCondition = ExpressionHandle(static_cast<Expression*>(value));
        hasStopCondition = true;
    } else if (key == property::SMCDELAYVARIABLE) {
        delayVariable = static_cast<double*>(value);
    } else if (key == property::DELTATIME) {
        timeStep = *static_cast<double*>(value);
    }
}

// Drops the validity marks but keeps the size, so slots still match process numbers; the old
// numbers remain and are ignored.
void ConcreteDelay::clearStoredDelays() {
    storedDelayValid.assign(storedDelayValid.size(), false);
}

// The first call in a put empties the candidate list; further calls keep what was gathered since,
// so several urgent processes can compete.
void ConcreteDelay::setUrgentMode() {
    if (!urgentMode) candidates.clear();
    urgentMode = true;
}

bool ConcreteDelay::put(ConcreteState* state) {
    System& model = *state->getSystem();
    const int32_t processCount = state->getProcessCount() + state->getExtendedProcessCount();
    const bool committed = state->isCommitted();
    // In stepping mode the moment at which some condition changes cannot be computed ahead, so
    // time advances in slices of at most timeStep and the conditions are tested again after each.
    stepping = model.hasNumericInvariants || model.queryUsesFPFunctions;
    storedDelayValid.resize(static_cast<size_t>(processCount), false);
    storedDelay.resize(static_cast<size_t>(processCount), 0.0);
    const int32_t clockCount = state->getClockValuation().total;
    rates.assign(static_cast<size_t>(clockCount), 1.0);

    for (int32_t process = 0; process < processCount; ++process) {
        const Location* location = state->getLocation(process);
        if (location == nullptr) continue;
        stepping |= location->hasDoubleGuard;
        for (const ClockRate& clockRate : location->getClockRates()) {
            const int32_t clock = clockRate.clock->evaluate(*state);
            // Clock 0 is the fixed reference and must keep its value, so a rate for it is refused
            // like one beyond the valuation.
            if (clock <= 0 || clock >= clockCount) throw Bug("ConcreteDelay: a clock rate of no clock");
            clockRate.rate->evaluate(*state);
            // The rate is a floating-point result, which evaluation leaves in the state's
            // resultSlot; it must be read before another expression is evaluated.
            rates[static_cast<size_t>(clock)] = state->resultSlot;
            stepping |= clockRate.flag;
        }
    }

    double delay = infinity;
    if (stepping) {
        // A delay stored while not stepping would be returned by delayOf unexamined, so the marks
        // are dropped before the slices begin.
        if (!model.hasClocks) clearStoredDelays();
        // The slice takes part in the race as a starting value: with a step of 0.01, a process
        // that draws 3 does not win, ties stays empty and no process is chosen this time.
        delay = timeStep;
    }
    invariantBound = infinity;
    ties.clear();
    candidates.clear();
    urgentMode = false;

    if (committed) {
        setUrgentMode();
        collectCommittedMovers(*state, processCount);
    }
    CSDecorator decorator(state, rates.data());
    for (int32_t process = 0; !committed && process < processCount; ++process) {
        const Location* location = state->getLocation(process);
        if (location == nullptr) continue;
        if (location->isUrgent()) {
            setUrgentMode();
            addUrgentMover(*state, process, *location, processCount);
        } else {
            bool urgentSend = false;
            for (const EdgeHandle& edge : location->getUrgentBroadcastEdges()) {
                // An enabled urgent broadcast leaves no time to wait, and its sender can start the
                // step on its own.
                if (edge->evaluateGuard(*state)) {
                    urgentSend = true;
                    break;
                }
            }
            if (urgentSend) {
                setUrgentMode();
                addCandidate(process);
                continue;
            }
            // The invariant is evaluated on a fresh decorator because delayOf takes the upper
            // recorded here as the longest stay allowed.
            decorator.reset();
            if (!holds(location->getInvariant(), decorator))
                throw RuntimeException("State does not satisfy invariant");
            // An invariant such as x <= 5 with x already at 5 permits no further delay, so the
            // process is treated like one in an urgent location.
            if (decorator.atBound) {
                setUrgentMode();
                addUrgentMover(*state, process, *location, processCount);
                continue;
            }
            // Once something is urgent no delay needs drawing, but the loop goes on to find
            // further urgent processes and to check the remaining invariants.
            if (urgentMode) continue;
            double processDelay;
            switch (delayOf(*state, process, *location, decorator, processDelay)) {
                case Outcome::Abandoned:
                    return false;
                case Outcome::LeftOut:
                    continue;
                case Outcome::Delay:
                    break;
            }
            // Delays 4, 2, 2 leave the second and third process in ties: 2 clears the list that 4
            // had started, and the equal 2 joins it.
            if (processDelay < delay) {
                delay = processDelay;
                ties.clear();
                ties.push_back(process);
            } else if (processDelay == delay) {
                ties.push_back(process);
            }
        }
    }

    if (urgentMode) {
        // The list can be empty when a process must act but its enabled edges all wait for senders
        // that are not ready.
        if (candidates.empty()) {
            timeLocked(*state, -1);
            return false;
        }
        ConcreteSuccessor successor;
        successor.state = state;
        successor.process =
            candidates[static_cast<size_t>(random.uniformInt(static_cast<int>(candidates.size()) - 1))];
        successor.urgent = true;
        // A process chosen for its send to a committed receiver may have other enabled edges that
        // move no committed process, so its syncs are restricted. The pointer refers to a member
        // that the next committed step refills.
        if (committed && !state->getLocation(successor.process)->isCommitted())
            successor.allowedSyncs = &committedReceives;
        return next->put(&successor);
    }

    // If nobody would ever act, the clock is still carried just past the time bound so that the
    // run can end there.
    if (timeBound >= 1 && !isFinite(delay)) delay = timeBoundDelay(*state);
    // This also covers processes that were left out of the race or have no edge in time: their
    // invariants still limit how long the whole state may wait.
    if (invariantBound < delay) delay = invariantBound;
    bool reached = false;
    if (hasWatchExpression) {
        decorator.reset();
        watchExpression->evaluate(decorator);
        // The watch x >= 5 with x = 3 at rate 1 records lower = 2 and cuts a delay of 4 to 2, so
        // the query sees the state at the moment it turns true. A lower of 0 or less announces no
        // later change.
        if (decorator.lower > 0 && decorator.lower <= delay + watchTolerance) {
            delay = decorator.lower;
            reached = true;
        }
    }
    bool stopped = false;
    if (hasStopCondition) {
        // Evaluated after the watch, so it competes with the already shortened delay and wins when
        // both moments coincide.
        decorator.reset();
        stopCondition->evaluate(decorator);
        if (decorator.lower > 0 && decorator.lower <= delay) {
            delay = decorator.lower;
            stopped = true;
        } else {
            stopped = stopCondition->evaluate(*state) != 0;
        }
        // Written on each step that gets here, also with false, so a flag from an earlier step
        // does not linger.
        if (stopFlag != nullptr) *stopFlag = stopped;
    }

    advance(*state, delay);
    // Done on the real state after the clocks were moved and snapped, as a check on the computed
    // delay.
    checkInvariants(*state);

    if (reached || stopped || observesDelays) {
        if (querySink == nullptr) throw Bug("ConcreteDelay: a watched expression without a query sink");
        // The state goes to the query and not to the next stage, so no transition is taken in this
        // step.
        if (reached || stopped) return querySink->put(state);
        // A delay of 0 shows the query nothing new.
        if (delay > 0 && isFinite(delay) && querySink->put(state)) return true;
    }
    if (!isFinite(delay) && infiniteDelayFlag != nullptr) *infiniteDelayFlag = true;
    ConcreteSuccessor successor;
    successor.state = state;
    // Beyond the run end no process is named, since a move there would come too late to count for
    // the run.
    if (!ties.empty() && !pastRunEnd(*state))
        successor.process = ties[static_cast<size_t>(random.uniformInt(static_cast<int>(ties.size()) - 1))];
    return next->put(&successor);
}

// A step from a committed state must move a committed process: by an edge that the process takes on
// its own (internal or sending), or by receiving a broadcast. A committed process that can only
// receive cannot start the step itself; the senders on its channels can, with only those sends.
void ConcreteDelay::collectCommittedMovers(ConcreteState& state, int32_t processCount) {
    System& model = *state.getSystem();
    committedReceives.clear();
    for (int32_t process = 0; process < processCount; ++process) {
        const Location* location = state.getLocation(process);
        if (location == nullptr || !location->isCommitted()) continue;
        bool startsStep = false;
        for (const EdgeHandle& edge : model.getProcess(process)->getOutgoing(location->getIndex())) {
            if (!edge->evaluateGuard(state)) continue;
            const int32_t sync = edge->getSync()->evaluate(state);
            if (sync < 0)
                committedReceives.emplace_back(process, -sync);
            else
                startsStep = true;
        }
        if (startsStep) candidates.push_back(process);
    }
    if (committedReceives.empty()) return;
    for (int32_t process = 0; process < processCount; ++process) {
        const Location* location = state.getLocation(process);
        if (location == nullptr || location->isCommitted()) continue;
        for (const EdgeHandle& edge : model.getProcess(process)->getOutgoing(location->getIndex())) {
            if (!edge->evaluateGuard(state)) continue;
            const int32_t sync = edge->getSync()->evaluate(state);
            const bool reachesCommitted =
                sync > 0 && std::ranges::any_of(committedReceives, [sync](const auto& receive) {
                    return receive.second == sync;
                });
            if (reachesCommitted) {
                candidates.push_back(process);
                // One matching send is enough; a second entry would give this process a greater
                // chance in the draw.
                break;
            }
        }
    }
}

// A process that must act at once and whose enabled edges all receive on binary channels cannot start
// the step itself: the processes whose enabled sends meet its receptions move in its place.
void ConcreteDelay::addUrgentMover(ConcreteState& state, int32_t process, const Location& location,
                                   int32_t processCount) {
    System& model = *state.getSystem();
    bool ownEdge = false;
    bool receives = false;
    for (const EdgeHandle& edge : model.getProcess(process)->getOutgoing(location.getIndex())) {
        if (!edge->evaluateGuard(state)) continue;
        const int32_t sync = edge->getSync()->evaluate(state);
        // Receiving on a channel that is no handshake counts as an own edge here, so the process
        // itself becomes a candidate.
        if (sync >= 0 || !ChannelRegistry::isHandshake(sync)) {
            ownEdge = true;
            continue;
        }
        receives = true;
        for (int32_t sender = 0; sender < processCount; ++sender) {
            const Location* senderLocation = state.getLocation(sender);
            if (sender == process || senderLocation == nullptr) continue;
            for (const EdgeHandle& send : model.getProcess(sender)->getOutgoing(senderLocation->getIndex())) {
                // Opposite signs on the same channel meet: a reception of -4 looks for an enabled
                // send of 4.
                if (send->getSync()->evaluate(state) == -sync && send->evaluateGuard(state)) {
                    addCandidate(sender);
                    break;
                }
            }
        }
    }
    // A process without enabled edges is added too. If it merely waits for handshakes it is left
    // out, and with no ready sender nothing is added.
    if (ownEdge || !receives) addCandidate(process);
}

void ConcreteDelay::addCandidate(int32_t process) {
    // Several receivers may name the same sender; keeping it once makes the draw even among
    // processes rather than among edges.
    if (std::ranges::find(candidates, process) == candidates.end()) candidates.push_back(process);
}

// Finds the shortest delay after which another process offers the opposite end of the handshake,
// infinite if none will. It resets the shared decorator, so the caller must have taken its own
// result out first.
double ConcreteDelay::partnerEnabling(ConcreteState& state, int32_t process, int32_t sync,
                                      CSDecorator& decorator) const {
    const System& model = *state.getSystem();
    const int32_t processCount = state.getProcessCount() + state.getExtendedProcessCount();
    double earliest = infinity;
    for (int32_t partner = 0; partner < processCount; ++partner) {
        const Location* location = state.getLocation(partner);
        if (partner == process || location == nullptr) continue;
        for (const EdgeHandle& edge : model.getProcess(partner)->getOutgoing(location->getIndex())) {
            if (edge->getSync()->evaluate(state) != -sync) continue;
            if (edge->getClockGuard()->usesDouble()) {
                // A general guard tells only whether it holds now; stepped runs ask again each step.
                if (edge->evaluateGuard(state)) return 0;
                continue;
            }
            decorator.reset();
            decorator.clocksHold = true;
            const bool guardHolds = edge->evaluateGuard(decorator);
            decorator.clocksHold = false;
            // The first evaluation ran with the clock constraints taken as true and recorded
            // nothing, so enablingDelay still finds the decorator freshly reset.
            if (guardHolds) earliest = std::min(earliest, enablingDelay(*edge, decorator));
            if (earliest <= 0) return 0;
        }
    }
    return earliest;
}

// Expects the decorator as the evaluation of the process's invariant left it. The window for
// acting runs from earliest, when the first usable edge opens, to latest, where the invariant or
// an urgent edge ends the wait; the delay is drawn within it. Abandoned ends the put, LeftOut
// keeps the process out of the race, and Delay means that the reference argument was filled.
ConcreteDelay::Outcome ConcreteDelay::delayOf(ConcreteState& state, int32_t process, const Location& location,
                                              CSDecorator& decorator, double& delay) {
    System& model = *state.getSystem();
    const size_t slot = static_cast<size_t>(process);
    // Without clocks a process that lost the race keeps its draw: 7 drawn and 3 passed leaves 4,
    // as advance has already subtracted the 3.
    if (!model.hasClocks && storedDelayValid[slot]) {
        delay = storedDelay[slot];
        return Outcome::Delay;
    }
    // Read before the edge loop, whose first reset would wipe it.
    const double invariantUpper = decorator.upper;
    if (invariantUpper < invariantBound) invariantBound = invariantUpper;
    double latest = invariantUpper;
    bool open = !isFinite(invariantUpper);
    double earliest = infinity;
    bool fixedByGeneralGuard = false;
    // The delay hangs on other processes' edges; a handshake may yet take the process along.
    bool partnered = false;
    bool receives = false;

    for (const EdgeHandle& edge : model.getProcess(process)->getOutgoing(location.getIndex())) {
        decorator.reset();
        if (edge->getClockGuard()->usesDouble()) {
            if (!edge->evaluateClockGuard(state)) continue;
            if (!isUrgentChannel(edge->getSync()->evaluate(state))) {
                hybridGuardWithoutUrgentChannel(state, process);
                return Outcome::Abandoned;
            }
            delay = 0;
            fixedByGeneralGuard = true;
            // A general guard that holds on an urgent channel forces action now, so the remaining
            // edges need no look and the drawing below is skipped.
            break;
        }
        // The guard's part that time does not change; its clock constraints follow.
        decorator.clocksHold = true;
        const bool guardHolds = edge->evaluateGuard(decorator);
        decorator.clocksHold = false;
        if (!guardHolds) continue;
        const int32_t sync = edge->getSync()->evaluate(state);
        const bool handshake = ChannelRegistry::isHandshake(sync);
        // A receiver on a channel without handshake is taken along by the sender and adds no delay
        // of its own.
        if (sync < 0 && !handshake) continue;
        double start = enablingDelay(*edge, decorator);
        if (handshake && isFinite(start)) {
            // Both ends must be ready: an own edge open after 2 and a partner after 5 give 5.
            start = std::max(start, partnerEnabling(state, process, sync, decorator));
            partnered = true;
        }
        if (!isFinite(start)) continue;
        // The sender draws the handshake's delay; the receiver only knows it is not stuck.
        if (sync < 0) {
            receives = true;
            continue;
        }
        if (start < earliest) earliest = start;
        if (isUrgentChannel(sync)) {
            // Without an invariant, an urgent edge provides the missing end of the window: a plain
            // edge open from 1 and an urgent one from 4 lead to a uniform draw between 1 and 4.
            if (open) {
                latest = start;
                open = false;
            } else if (earliest < latest) {
                latest = earliest;
            }
        }
    }

    if (!fixedByGeneralGuard) {
        if (!isFinite(earliest)) {
            // No edge will ever become enabled while the invariant bounds the delay: the run is stuck
            // now, whatever its own bound.
            if (!stepping && !receives && isFinite(latest)) {
                timeLocked(state, -1);
                return Outcome::Abandoned;
            }
            // Infinite keeps the process from beating a finite delay; a later slice or another
            // process's move may open an edge.
            delay = infinity;
        } else if (open) {
            const ExpressionHandle& rateExpression = location.getExponentialRate();
            if (!rateExpression)
                throw SystemException("Location %s.%s has unbounded delay but no positive rate.",
                                      model.getProcess(process)->name.c_str(), location.getName().c_str());
            rateExpression->evaluate(state);
            const double rate = state.resultSlot;
            // A rate this small, zero, negative or NaN gives no usable exponential draw, so the
            // process does not race at all.
            if (!(rate > exponentialRateThreshold)) return Outcome::LeftOut;
            // The wait starts when the first edge opens: opening at 3 with rate 0.5, whose mean is
            // 2, gives 5 on average.
            delay = earliest + random.exponential(rate);
        } else if (latest == earliest) {
            delay = earliest;
        } else if (latest > earliest) {
            delay = random.uniform(earliest, latest);
        } else {
            // The window closes before an edge opens, so the process has no moment to act, while
            // invariantBound still limits the common delay.
            delay = infinity;
        }
    }
    storedDelay[slot] = delay;
    // A handshake's delay hangs on its partners, which may move meanwhile.
    storedDelayValid[slot] = !stepping && !partnered;
    return Outcome::Delay;
}

int32_t ConcreteDelay::boundClockNumber(ConcreteState& state) const {
    const System& model = *state.getSystem();
    // Without a bound clock, the System's own last clock ("#time" during a check), which is not the
    // valuation's last entry once spawned processes have added clocks.
    const int32_t clock =
        boundClock ? boundClock->evaluate(state) : static_cast<int32_t>(model.getClockIndices().size()) - 1;
    // rates has one entry per clock of the valuation, so this test also protects the later
    // indexing of the clock values.
    if (clock < 0 || clock >= static_cast<int32_t>(rates.size()))
        throw Bug("ConcreteDelay: no such bound clock");
    return clock;
}

bool ConcreteDelay::pastRunEnd(ConcreteState& state) const {
    // Strictly greater, so a process may still act exactly at the end: with an end of 100, a clock
    // at 100 passes and one at 100.5 does not. Without a run end the clock is not evaluated.
    return runEnd && state.getClockValuation().values[boundClockNumber(state)] > static_cast<double>(*runEnd);
}

double ConcreteDelay::timeBoundDelay(ConcreteState& state) const {
    const int32_t clock = boundClockNumber(state);
    const double rate = rates[static_cast<size_t>(clock)];
    // A stopped or almost stopped bound clock will not get to the bound, so the delay stays
    // infinite.
    if (!(std::fabs(rate) > boundClockRateThreshold)) return infinity;
    // Bound 100 with the clock at 97 gives 3.1 at rate 1 and 1.55 at rate 2. A negative result,
    // from a clock already beyond the target or running backwards, is replaced by 1.
    const double delay = (timeBound + timeBoundMargin - state.getClockValuation().values[clock]) / rate;
    return delay < 0 ? 1.0 : delay;
}

// Moves the clocks from number 1 on, since clock 0 is the reference and stays. The remaining
// stored delays shrink by the same amount, which keeps the race memory in step with time; slots
// without a validity mark are changed too, which does no harm as delayOf ignores them.
void ConcreteDelay::advance(ConcreteState& state, double delay) {
    ClockValuation& clocks = state.getClockValuation();
    for (int32_t clock = 1; clock < clocks.total; ++clock) {
        const double rate = rates[static_cast<size_t>(clock)];
        // A stopped clock stays, also for an infinite delay (0 times infinity would be NaN).
        if (rate != 0) clocks.values[clock] += rate * delay;
        clocks.values[clock] = snapped(clocks.values[clock]);
    }
    for (double& stored : storedDelay)
        stored -= delay;
    if (coverage) {
        const int32_t processCount = state.getProcessCount() + state.getExtendedProcessCount();
        for (int32_t process = 0; process < processCount; ++process)
            if (Location* location = state.getLocation(process)) location->timeSpent += delay;
    }
    if (delayVariable != nullptr) *delayVariable = delay;
}

void ConcreteDelay::checkInvariants(ConcreteState& state) const {
    const int32_t processCount = state.getProcessCount() + state.getExtendedProcessCount();
    for (int32_t process = 0; process < processCount; ++process) {
        const Location* location = state.getLocation(process);
        // Runs on the plain state instead of the decorator, so what counts is the truth at the new
        // clock values and no future change is recorded.
        if (location != nullptr && !holds(location->getInvariant(), state))
            throw RuntimeException("Successor state does not satisfy invariant");
    }
}
