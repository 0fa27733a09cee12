/*
 * Fills the scratch buffers of two decorators on construction, and copies the integer buffer of
 * one back on commit.
 */
#include "runtime/state_decorators.h"

#include <algorithm>

#include "foundation/base/int_arrays.h"

// fpData points into fpValues, so fpValues must stay declared before it in the class.
SimulatingStateDecorator::SimulatingStateDecorator(DiscreteState* state, int32_t* intBuffer,
                                                   int32_t* metaBuffer)
    : ConstStateDecorator(state),
      intValues(intBuffer),
      metaValues(metaBuffer),
      fpValues(static_cast<size_t>(state->getFPVariableVector().total())),
      fpData(fpValues.data()) {
    base::copyInts(intBuffer, state->getVariables(),
                   static_cast<size_t>(state->getVariableVector().getSize()));
    base::copyInts(metaBuffer, state->getMetaVariables(),
                   static_cast<size_t>(state->getMetaVector().getSize()));
    std::copy_n(state->getFPVariables(), state->getFPVariableVector().total(), fpData);
}

ModestState::ModestState(PublicState* state, int32_t* buffer, int32_t count)
    : StateDecorator(state), count(count), buffer(buffer) {
    // Seeding the buffer preserves variables the step never writes, because commit copies back all
    // count values.
    base::copyInts(buffer, state->getVariables(), static_cast<size_t>(count));
}

void ModestState::commit() {
    base::copyInts(wrapped->getVariables(), buffer, static_cast<size_t>(count));
}
