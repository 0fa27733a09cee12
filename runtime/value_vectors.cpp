/*
 * Manages one C-allocated array per vector, with the static part first and the extended part
 * behind it. Growth goes through reallocate, and the new pointer and counts are taken only once it
 * has succeeded, so a failed allocation leaves the old array and counts valid.
 */
#include "runtime/value_vectors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

template <typename Value>
Value* reallocate(Value* values, int32_t count) noexcept {
    // A count of 0 still requests one element, so a null result means that memory ran out, not
    // that the array is empty.
    return static_cast<Value*>(
        std::realloc(values, static_cast<size_t>(count > 0 ? count : 1) * sizeof(Value)));
}

template <typename Value>
void copyValues(Value* destination, const Value* source, int32_t count) noexcept {
    if (count > 0) std::memcpy(destination, source, static_cast<size_t>(count) * sizeof(Value));
}

template <typename Value>
void zeroValues(Value* values, int32_t from, int32_t to) noexcept {
    std::fill(values + from, values + to, Value(0));
}

}  // namespace

template <typename Value>
ValueVector<Value>::ValueVector(const ValueVector& other) {
    init(other.size, other.extendedSize);
    copyValues(values, other.values, other.total());
}

template <typename Value>
ValueVector<Value>::~ValueVector() {
    std::free(values);
}

template <typename Value>
void ValueVector<Value>::init(int32_t newSize, int32_t newExtendedSize) {
    // In the copy constructor values is still null, and realloc then allocates afresh.
    Value* grown = reallocate(values, newSize + newExtendedSize);
    if (grown == nullptr) throw std::bad_alloc();
    values = grown;
    size = newSize;
    extendedSize = newExtendedSize;
    zeroValues(values, 0, total());
}

template <typename Value>
void ValueVector<Value>::assign(const ValueVector& other) {
    if (other.extendedSize > extendedSize) {
        Value* grown = reallocate(values, size + other.extendedSize);
        if (grown == nullptr) throw std::bad_alloc();
        values = grown;
        extendedSize = other.extendedSize;
    }
    // With 5 values here and 3 in the other, 3 are copied and the last 2 become 0.
    const int32_t copied = std::min(total(), other.total());
    copyValues(values, other.values, copied);
    zeroValues(values, copied, total());
}

template <typename Value>
bool ValueVector<Value>::equals(const ValueVector& other) const noexcept {
    const int32_t common = std::min(total(), other.total());
    for (int32_t i = 0; i < common; ++i)
        if (values[i] != other.values[i]) return false;
    // So [1, 2] equals [1, 2, 0] but not [1, 2, 5].
    const ValueVector& longer = total() > other.total() ? *this : other;
    for (int32_t i = common; i < longer.total(); ++i)
        if (longer.values[i] != Value(0)) return false;
    return true;
}

template <typename Value>
bool ValueVector<Value>::extend(int32_t n) noexcept {
    if (n == 0) return true;
    Value* grown = reallocate(values, total() + n);
    if (grown == nullptr) return false;
    values = grown;
    // Taken before extendedSize changes, so only the added values are zeroed.
    const int32_t before = total();
    extendedSize += n;
    zeroValues(values, before, total());
    return true;
}

template class ValueVector<int32_t>;
template class ValueVector<double>;
