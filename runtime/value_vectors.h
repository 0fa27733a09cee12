// The value arrays of a state: a static part sized by the System and an extended part for the
// processes spawned at run time, held with the C allocator so a recycled state can grow in place.
//
// A state never shows values it was not given: every value a vector adds (at construction or when it
// grows) starts at 0, assigning from a vector with a smaller extended part zeroes the rest, and
// vectors of different lengths are equal when their common part is and the rest of the longer is 0.
#ifndef KALVEX_RUNTIME_VALUE_VECTORS_H
#define KALVEX_RUNTIME_VALUE_VECTORS_H

#include <cstdint>

template <typename Value>
class ValueVector {
  public:
    ValueVector() = default;
    ValueVector(const ValueVector& other);
    ValueVector& operator=(const ValueVector&) = delete;
    ~ValueVector();

    // size + extendedSize values, all 0.
    void init(int32_t size, int32_t extendedSize);
    // Takes the other's values, growing the extended part when the other's is larger.
    void assign(const ValueVector& other);
    bool equals(const ValueVector& other) const noexcept;
    // Adds n zeroed values to the extended part; false (the vector unchanged) when memory runs out.
    bool extend(int32_t n) noexcept;

    int32_t getSize() const noexcept { return size; }
    int32_t getExtendedSize() const noexcept { return extendedSize; }
    int32_t total() const noexcept { return size + extendedSize; }
    Value* getValues() noexcept { return values; }
    const Value* getValues() const noexcept { return values; }

  private:
    int32_t size = 0;
    int32_t extendedSize = 0;
    Value* values = nullptr;
};

using IntValueVector = ValueVector<int32_t>;
using DoubleValueVector = ValueVector<double>;

extern template class ValueVector<int32_t>;
extern template class ValueVector<double>;

#endif
