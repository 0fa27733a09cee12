/*
 * Builds the state lists a search needs from the process-wide values that a compilation publishes,
 * since a stage factory gets no reference to the model checker. ModelChecker::configureFilters
 * registers both factories, but they must run only after compile has set compiledOptions and
 * lastCompiledSystem.
 */
#include "server/list_factories.h"

#include <memory>

#include "explorer/passed_list.h"
#include "explorer/passed_waiting_list.h"
#include "explorer/sweep_line_passed_waiting_list.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "server/model_checker.h"

namespace {

// Values 0 and 1 get the same lists here; they differ in the CSS store that
// ModelChecker::configurePipeline creates.
enum Representation : int32_t { fullDbms = 0, compactDbms = 1, bitState = 2, convexHull = 3 };

// A model with progress measures is swept along them, in the list of its representation.
std::unique_ptr<PassedWaitingList> sweepLinePassedWaitingList(int32_t representation) {
    return representation == convexHull ? createCHSweepLinePassedWaitingList()
                                        : createCSSSweepLinePassedWaitingList();
}

// The representation is stored unchecked by the options; a value the engine has no list for fails
// the query, not the server.
[[noreturn]] void refuseRepresentation() {
    throw SystemException("Representation not supported");
}

}  // namespace

// Order 2 maps to 1 like order 1, because its randomness comes from the sorting filter, not the
// list.
int32_t stateOrderOf(int searchOrder) {
    switch (searchOrder) {
        case 0:
            return 0;
        case 1:
        case 2:
            return 1;
        default:
            throw Bug("Order not supported");
    }
}

pipeline::Connectable* createPassedWaitingList(pipeline::StageRegistry&, const char*) {
    int32_t stateOrder = stateOrderOf(compiledOptions.order);
    // The handle is empty after a reset, so it is tested before use.
    const bool sweepLine =
        !disableSweepLine && lastCompiledSystem && !lastCompiledSystem->getProgressMeasures().empty();
    std::unique_ptr<PassedWaitingList> list;
    switch (compiledOptions.representation) {
        case fullDbms:
        case compactDbms:
        case convexHull:
            if (sweepLine) {
                list = sweepLinePassedWaitingList(compiledOptions.representation);
            } else {
                list = compiledOptions.representation == convexHull ? createCHPassedWaitingList()
                                                                    : createCSSPassedWaitingList();
            }
            break;
        // Progress measures make no difference here: bit-state hashing has no sweep-line variant.
        case bitState:
            list = createCSSBitStateHashingPassedWaitingList();
            break;
        default:
            refuseRepresentation();
    }
    // Passes the address of a local, which is valid only until this function returns.
    list->setProperty(pipeline::property::STATE_ORDER, &stateOrder);
    // Ownership goes to the caller; until here an exception would free the list.
    return list.release();
}

pipeline::Connectable* createPassedList(pipeline::StageRegistry&, const char*) {
    switch (compiledOptions.representation) {
        case fullDbms:
        case compactDbms:
            return createCSSPassedList().release();
        case bitState:
            return createBitStatePassedList().release();
        case convexHull:
            return createCHPassedList().release();
        default:
            refuseRepresentation();
    }
}
