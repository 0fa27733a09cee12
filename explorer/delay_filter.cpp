#include "explorer/delay_filter.h"

#include "foundation/pipeline/property_keys.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

void DelayFilter::setProperty(const char* key, void* value) {
    if (key == pipeline::property::ACTIVEPROC) activeProcesses = static_cast<const char*>(value);
}

bool DelayFilter::put(Successor* successor) {
    SymbolicState* target = successor->state;
    bool nonEmpty;
    try {
        if (!target->isUrgentOrCommitted(activeProcesses) &&
            !target->hasUrgentSynchronisation(-1, activeProcesses))
            target->delay();
        nonEmpty = target->getSystem()->checkInvariants(*target, activeProcesses);
    } catch (...) {
        target->release();
        throw;
    }
    if (!nonEmpty) {
        target->release();
        return false;
    }
    return next->put(successor);
}

pipeline::Connectable* createDelayFilter(pipeline::StageRegistry&, const char*) {
    return new DelayFilter();
}
