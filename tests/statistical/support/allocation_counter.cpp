// The counting operator new of the run-time tests, linked into this test executable as well.
#include "tests/runtime/support/allocation_counter.cpp"
