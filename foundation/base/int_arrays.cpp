/*
 * Sorts word arrays and fills them from rand(), whose sequence repeats for the same srand seed.
 */
#include "foundation/base/int_arrays.h"

#include <algorithm>
#include <cstdlib>

namespace base {

void sortUnsigned(uint32_t* array, size_t n) {
    if (n >= 2) std::sort(array, array + n);
}

void randomFill(uint32_t* array, size_t n) {
    for (size_t i = 0; i < n; ++i)
        array[i] = static_cast<uint32_t>(rand());
}

}  // namespace base
