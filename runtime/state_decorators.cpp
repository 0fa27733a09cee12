#include "runtime/state_decorators.h"

#include "foundation/base/int_arrays.h"

SimulatingStateDecorator::SimulatingStateDecorator(DiscreteState* state, int32_t* intBuffer,
                                                   int32_t* metaBuffer)
    : ConstStateDecorator(state), intValues(intBuffer), metaValues(metaBuffer) {
    base::copyInts(intBuffer, state->getVariables(),
                   static_cast<size_t>(state->getVariableVector().getSize()));
    base::copyInts(metaBuffer, state->getMetaVariables(),
                   static_cast<size_t>(state->getMetaVector().getSize()));
}

ModestState::ModestState(PublicState* state, int32_t* buffer, int32_t count)
    : StateDecorator(state), count(count), buffer(buffer) {
    base::copyInts(buffer, state->getVariables(), static_cast<size_t>(count));
}

void ModestState::commit() {
    base::copyInts(wrapped->getVariables(), buffer, static_cast<size_t>(count));
}
