// The allocation counter of the run-time tests (see allocation_counter.cpp here).
#include "tests/runtime/support/allocation_counter.h"
