#include "server/concrete_transition_printing.h"

#include "foundation/dbm/federation_intersection.h"
#include "runtime/concrete_state.h"
#include "runtime/edge.h"
#include "runtime/edge_array.h"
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

bool findWindow(const dbm::fed_t& zone, const ConcreteState& state, DelayWindow& window) {
    double lastDelay;
    return zone.getDelays(state.getClockValuation().values, zone.getDimension(), &window.firstDelay,
                          &lastDelay, &window.lower, &window.lowerStrict, &window.upper, &window.upperStrict,
                          nullptr);
}

void writeWindow(std::ostream& out, const DelayWindow& window) {
    writeBound(out, window.lowerStrict, window.lower);
    writeBound(out, window.upperStrict, window.upper);
}

}  // namespace

bool PrintConcreteTransitionFilter::put(Successor* successor) {
    if (successor == nullptr) return true;
    SymbolicState* source = successor->state;
    SymbolicState* guarded = nullptr;
    try {
        for (const Edge* const* edge = successor->edges; *edge != nullptr; ++edge)
            if (!(*edge)->evaluateClockGuard(*source)) {
                source->release();
                return false;
            }
        DelayWindow guardWindow;
        if (!findWindow(source->getZone(), state, guardWindow)) {
            source->release();
            return false;
        }
        out << (EdgeArray::isControllable(successor->edges) ? "0 " : "1 ");
        writeWindow(out, guardWindow);

        guarded = source->clone();
        const bool reached = next->put(successor);
        DelayWindow targetWindow;
        bool written = false;
        if (reached) {
            dbm::fed_t before = source->getZone();
            source->getSystem()->stepBack(*source, successor->edges, before, nullptr);
            before &= guarded->getZone();
            if (findWindow(before, state, targetWindow)) {
                if (guarded->canDelay(static_cast<const char*>(nullptr))) {
                    writeWindow(out, targetWindow);
                    written = true;
                } else if (targetWindow.firstDelay == 0 && !targetWindow.lowerStrict) {
                    writeBound(out, false, 0);
                    writeBound(out, false, 0);
                    written = true;
                }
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
        releaseState(guarded);
        source->release();
        throw;
    }
    guarded->release();
    source->release();
    return true;
}

bool SuccessorSink::put(Successor* successor) {
    SymbolicState* target = successor->state;
    if (!target->isUrgentOrCommitted(-1) && !target->hasUrgentSynchronisation(-1, nullptr)) target->delay();
    return target->getSystem()->checkInvariants(*target, nullptr);
}
