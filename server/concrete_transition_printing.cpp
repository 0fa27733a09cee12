#include "server/concrete_transition_printing.h"

#include "foundation/dbm/federation_intersection.h"
#include "runtime/concrete_state.h"
#include "runtime/edge.h"
#include "runtime/edge_array.h"
#include "runtime/stopped_clocks.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "server/concrete_state_text.h"
#include "server/transition_printing.h"

namespace {

struct DelayWindow {
    double lower = 0;
    double upper = 0;
    bool lowerStrict = false;
    bool upperStrict = false;
    double firstDelay = 0;
};

// `stopped`: the clocks that stand still in the concrete state (null: none).
bool findWindow(const dbm::fed_t& zone, const ConcreteState& state, const uint32_t* stopped,
                DelayWindow& window) {
    double lastDelay;
    return zone.getDelays(state.getClockValuation().values, zone.getDimension(), &window.firstDelay,
                          &lastDelay, &window.lower, &window.lowerStrict, &window.upper, &window.upperStrict,
                          stopped);
}

// The window holds no delay.
bool startsAtOnce(const DelayWindow& window) {
    return window.firstDelay == 0 && !window.lowerStrict;
}

void writeWindow(std::ostream& out, const DelayWindow& window) {
    writeBound(out, window.lowerStrict, window.lower);
    writeBound(out, window.upperStrict, window.upper);
}

// The window of delays from the concrete clock values within which taking the transition reaches the
// target: the target zone taken back through the edges, within the guarded source.
bool targetWindow(const ConcreteState& state, const uint32_t* stopped, SymbolicState& source,
                  SymbolicState& target, const Edge* const* edges, DelayWindow& window) {
    dbm::fed_t before = target.getZone();
    target.getSystem()->stepBack(target, edges, before, nullptr);
    before &= source.getZone();
    return findWindow(before, state, stopped, window);
}

}  // namespace

bool PrintConcreteTransitionFilter::put(Successor* successor) {
    if (successor == nullptr) return true;
    SymbolicState* source = successor->state;
    SymbolicState* target = nullptr;
    try {
        // A guard kept whole held on the zone: the concrete state says whether it holds, at no delay.
        bool readOnState = false;
        for (const Edge* const* edge = successor->edges; *edge != nullptr; ++edge) {
            const bool whole = (*edge)->getClockGuard()->usesDouble();
            if (!(*edge)->evaluateClockGuard(*source) || (whole && !(*edge)->evaluateClockGuard(state))) {
                source->release();
                return false;
            }
            readOnState |= whole;
        }
        StoppedClocks stopped(state, static_cast<uint32_t>(state.getClockValuation().total));
        DelayWindow guardWindow;
        if (!findWindow(source->getZone(), state, stopped.bits(), guardWindow) ||
            (readOnState && !startsAtOnce(guardWindow))) {
            source->release();
            return false;
        }
        out << (EdgeArray::isControllable(successor->edges) ? "0 " : "1 ");
        if (readOnState) {
            writeBound(out, false, 0);
            writeBound(out, false, 0);
        } else {
            writeWindow(out, guardWindow);
        }

        Successor copy{source->clone(), successor->edges, successor->predicate};
        next->put(&copy);
        next->put(nullptr);
        target = sink.takeTarget();
        DelayWindow window;
        bool written = false;
        if (target != nullptr &&
            targetWindow(state, stopped.bits(), *source, *target, successor->edges, window)) {
            if (!readOnState && source->canDelay(static_cast<const char*>(nullptr))) {
                writeWindow(out, window);
                written = true;
            } else if (startsAtOnce(window)) {
                writeBound(out, false, 0);
                writeBound(out, false, 0);
                written = true;
            }
        }
        if (!written) {
            writeBound(out, true, 0);
            writeBound(out, false, -1);
        }
        out << "0 ";
        writeTransition(out, successor->edges);
        out << "\n.\n ";
    } catch (...) {
        releaseState(target);
        source->release();
        throw;
    }
    releaseState(target);
    source->release();
    return true;
}

SuccessorSink::~SuccessorSink() {
    releaseState(target);
}

bool SuccessorSink::put(Successor* successor) {
    if (successor == nullptr) return true;
    SymbolicState* reached = successor->state;
    bool accepted;
    try {
        if (!reached->isUrgentOrCommitted(-1) && !reached->hasUrgentSynchronisation(-1, nullptr))
            reached->delay();
        accepted = reached->getSystem()->checkInvariants(*reached, nullptr);
    } catch (...) {
        reached->release();
        throw;
    }
    if (!accepted) {
        reached->release();
        return false;
    }
    releaseState(target);
    target = reached;
    return true;
}

SymbolicState* SuccessorSink::takeTarget() noexcept {
    SymbolicState* taken = target;
    target = nullptr;
    return taken;
}
