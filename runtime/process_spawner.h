// How the run-time model starts a process of a dynamic template: the compiler, a layer above,
// instantiates the template as a new extended process of the System (its variables, parameters,
// clocks and locations added to the extended parts, the process finalised), or readies an ended
// instance for other arguments, and installs itself here.
#ifndef KALVEX_RUNTIME_PROCESS_SPAWNER_H
#define KALVEX_RUNTIME_PROCESS_SPAWNER_H

#include <cstdint>
#include <vector>

#include "runtime/process.h"

class ProcessSpawner {
  public:
    virtual ~ProcessSpawner() = default;

    // The new process of the template at that position of the System's dynamic templates; an error
    // is thrown before the calling state is changed.
    virtual ProcessHandle instantiateProcess(int32_t templateNumber,
                                             const std::vector<int32_t>& arguments) = 0;
    // Readies an ended instance for a spawn with other arguments, in place: its parameters take them,
    // its variables and constants take their initial values computed with them, and it is named
    // after them. An error is thrown with the instance as it was.
    virtual void reinitialiseProcess(Process& process, const std::vector<int32_t>& arguments) = 0;
};

#endif
