/*
 * Provides a goal test and a canonisation step for successors, both working on the state in place.
 * A successor that fails the goal test ends here with its state released; otherwise the same
 * successor object goes on to the next stage.
 */
#include "explorer/adapter_stages.h"

#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"

void QueryFilter::setProperty(const char* key, void* value) {
    if (key == pipeline::property::EXPRESSION) expression = static_cast<Expression*>(value);
}

bool QueryFilter::put(Successor* successor) {
    SymbolicState* state = successor->state;
    if (!expression) {
        state->release();
        throw Bug("The query filter has no goal expression");
    }
    bool satisfied;
    try {
        satisfied = expression->evaluate(*state) != 0;
    } catch (...) {
        // The next stage has not received the state yet, so it must be released here before the
        // exception travels on.
        state->release();
        throw;
    }
    if (!satisfied) {
        state->release();
        return false;
    }
    return next->put(successor);
}

bool CanonizeZoneFilter::put(Successor* successor) {
    successor->state->canonize();
    return next->put(successor);
}

pipeline::Connectable* createQueryFilter(pipeline::StageRegistry&, const char*) {
    return new QueryFilter();
}

pipeline::Connectable* createCanonizeZoneFilter(pipeline::StageRegistry&, const char*) {
    return new CanonizeZoneFilter();
}
