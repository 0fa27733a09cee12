// The service through which running code starts instances of dynamic templates.
//
// Spawning compiles the template's code while the model runs, so the service lives with the compiler,
// a layer above this one; the compiler installs itself as the spawner of the code it produces. A
// spawn may append code and variables and may run compiled code before it returns.
#ifndef KALVEX_RUNTIME_PROCESS_SPAWNER_H
#define KALVEX_RUNTIME_PROCESS_SPAWNER_H

#include <cstdint>
#include <vector>

class ConcreteState;

class ProcessSpawner {
  public:
    virtual ~ProcessSpawner() = default;

    // The number of arguments a spawn of the dynamic template takes, or -1 when no dynamic template has
    // that number.
    virtual int32_t parameterCount(int32_t dynamicTemplate) const = 0;
    // Starts one instance of the dynamic template in the state, with the arguments in declaration
    // order.
    virtual void spawn(int32_t dynamicTemplate, const std::vector<int32_t>& arguments,
                       ConcreteState& state) = 0;
};

#endif
