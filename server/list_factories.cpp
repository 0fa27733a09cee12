#include "server/list_factories.h"

#include <memory>

#include "explorer/passed_list.h"
#include "explorer/passed_waiting_list.h"
#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "server/model_checker.h"

namespace {

enum Representation : int32_t { fullDbms = 0, compactDbms = 1, bitState = 2, convexHull = 3 };

// The sweep-line lists are not part of this build: a model with progress measures is searched with
// the plain list of its representation, which stores more states but finds the same answers.
std::unique_ptr<PassedWaitingList> sweepLinePassedWaitingList(int32_t representation) {
    return representation == convexHull ? createCHPassedWaitingList() : createCSSPassedWaitingList();
}

// The representation is stored unchecked by the options; a value the engine has no list for fails
// the query, not the server.
[[noreturn]] void refuseRepresentation() {
    throw SystemException("Representation not supported");
}

}  // namespace

pipeline::Connectable* createPassedWaitingList(pipeline::StageRegistry&, const char*) {
    int32_t stateOrder;
    switch (compiledOptions.order) {
        case 0:
            stateOrder = 0;
            break;
        case 1:
        case 2:
            stateOrder = 1;
            break;
        default:
            throw Bug("Order not supported");
    }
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
        case bitState:
            list = createCSSBitStateHashingPassedWaitingList();
            break;
        default:
            refuseRepresentation();
    }
    list->setProperty(pipeline::property::STATE_ORDER, &stateOrder);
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
