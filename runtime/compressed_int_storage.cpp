// CompressIntStorage: vectors kept inside their handle when they can be, packed blocks otherwise.
#include "foundation/base/int_arrays.h"
#include "runtime/discrete_storage.h"
#include "runtime/packed_int_fields.h"

namespace storage {

namespace {

constexpr uint32_t tagMask = 3;
constexpr uint32_t runTag = 1;
constexpr uint32_t fieldTag = 2;

// Runs of 0 or -1.
constexpr uint32_t runCountMask = 0x1fffffff;
constexpr uint32_t runOfMinusOne = 0x80000000;

// Vectors shorter than this may fit inside the handle.
constexpr uint32_t inlineCountLimit = 24;
// One value in bits 6-31, marked by width exponent 3 and a zero count field.
constexpr uint32_t singleValueForm = 0xe;
constexpr uint32_t singleValueShift = 6;
constexpr uint32_t singleValueLimit = 0x2000000;
// The most values of 2^w bits the handle holds, for w = 0..3.
constexpr uint32_t inlineCapacity[4] = {23, 12, 6, 3};

// Block keys: width exponent in bits 0-2, the count in bits 5-15 or, with bit 3, in the next word.
constexpr uint32_t exponentMask = 7;
constexpr uint32_t countWordFlag = 8;
constexpr uint32_t blockCountShift = 5;
constexpr uint32_t largestKeyCount = 2047;

// The bitwise or and and of the values, and the or of their magnitudes (v XOR its sign): every
// value lies in -(m + 1) .. m for the smallest m = 2^k - 1 at or above the magnitude.
struct VectorShape {
    uint32_t orBits = 0;
    uint32_t andBits = ~0u;
    uint32_t magnitude = 0;
};

VectorShape shapeOf(const int32_t* values, uint32_t count) noexcept {
    VectorShape shape;
    for (uint32_t i = 0; i < count; ++i) {
        auto value = static_cast<uint32_t>(values[i]);
        shape.orBits |= value;
        shape.andBits &= value;
        shape.magnitude |= value ^ (0u - (value >> 31));
    }
    return shape;
}

// The width exponent of inline fields, 4 when no inline width holds the values.
uint32_t inlineExponent(uint32_t magnitude) noexcept {
    if (magnitude == 0) return 0;
    if (magnitude < 2) return 1;
    if (magnitude < 8) return 2;
    if (magnitude < 128) return 3;
    return 4;
}

uint32_t blockExponent(uint32_t magnitude) noexcept {
    if (magnitude < 2) return 1;
    if (magnitude < 8) return 2;
    if (magnitude < 128) return 3;
    if (magnitude < 0x8000) return 4;
    return 5;
}

// The handle of a vector that fits inside one, or 0.
uint32_t inlineForm(const int32_t* values, uint32_t count, const VectorShape& shape) noexcept {
    if (shape.andBits == shape.orBits && shape.magnitude == 0 && count <= runCountMask)
        return (count << 2) | runTag | (shape.orBits & runOfMinusOne);
    if (count >= inlineCountLimit) return 0;
    if (count == 1 && shape.magnitude < singleValueLimit)
        return (static_cast<uint32_t>(values[0]) << singleValueShift) | singleValueForm;
    uint32_t w = inlineExponent(shape.magnitude);
    if (w > 3 || count > inlineCapacity[w]) return 0;
    uint32_t fields = withFieldWidth(w, [&](auto width) {
        if constexpr (width < 4) {
            return PackedFields<width>::packWord(values, count);
        } else {
            return 0u;
        }
    });
    return (count << 4) | (w << 2) | fieldTag | (fields << (9 - w));
}

// The count and width of an inline field form; count 0 marks the single-value form.
struct InlineFields {
    uint32_t count;
    uint32_t exponent;
    uint32_t word;
};

InlineFields inlineFieldsOf(uint32_t form) noexcept {
    uint32_t w = (form >> 2) & 3;
    return {(form >> 4) & ((1u << (5 - w)) - 1), w, form >> (9 - w)};
}

int32_t singleValueOf(uint32_t form) noexcept {
    return static_cast<int32_t>(form) >> singleValueShift;
}

// A block's count and the address of its packed words.
struct BlockView {
    uint32_t count;
    uint32_t exponent;
    const uint32_t* words;
};

BlockView blockOf(StorageHandle handle) noexcept {
    const auto* key = reinterpret_cast<const uint32_t*>(handle);
    bool hasCountWord = (*key & countWordFlag) != 0;
    return {hasCountWord ? key[1] : (*key >> blockCountShift) & largestKeyCount, *key & exponentMask,
            key + 1 + hasCountWord};
}

}  // namespace

StorageHandle CompressIntStorage::store(const int32_t* values, uint32_t count, uint32_t hash) {
    if (count == 0) return 0;
    const VectorShape shape = shapeOf(values, count);
    if (uint32_t form = inlineForm(values, count, shape); form != 0) return form;

    const uint32_t exponent = blockExponent(shape.magnitude);
    const bool hasCountWord = count > largestKeyCount;
    const uint32_t key =
        (hash & keyHashBits) | exponent | (hasCountWord ? countWordFlag : count << blockCountShift);
    for (StoredVector* entry = table.chain(hash); entry != nullptr; entry = entry->next) {
        if (entry->key != key) continue;
        const uint32_t* words = wordsOf(entry);
        if (hasCountWord && *words++ != count) continue;
        if (fieldsEqual(words, values, count, exponent)) return handleOf(entry);
    }
    StoredVector* entry = newEntry(key, hash, hasCountWord + packedWords(count, exponent));
    uint32_t* words = wordsOf(entry);
    if (hasCountWord) *words++ = count;
    packFields(words, values, count, exponent);
    return handleOf(entry);
}

uint32_t CompressIntStorage::decode(int32_t* out, StorageHandle handle) const {
    if (handle == 0) return 0;
    const auto form = static_cast<uint32_t>(handle);
    switch (form & tagMask) {
        case 0: {
            BlockView block = blockOf(handle);
            unpackFields(out, block.words, block.count, block.exponent);
            return block.count;
        }
        case runTag: {
            uint32_t count = (form >> 2) & runCountMask;
            base::fillInts(out, count, (form & runOfMinusOne) != 0 ? -1 : 0);
            return count;
        }
        default: {
            InlineFields fields = inlineFieldsOf(form);
            if (fields.count == 0) {
                out[0] = singleValueOf(form);
                return 1;
            }
            unpackFields(out, &fields.word, fields.count, fields.exponent);
            return fields.count;
        }
    }
}

bool CompressIntStorage::equals(const int32_t* values, uint32_t count, StorageHandle handle) const {
    if (handle == 0) return count == 0;
    const auto form = static_cast<uint32_t>(handle);
    switch (form & tagMask) {
        case 0: {
            BlockView block = blockOf(handle);
            return block.count == count && fieldsEqual(block.words, values, count, block.exponent);
        }
        case runTag:
            return ((form >> 2) & runCountMask) == count &&
                   base::intsDiffer(values, count, (form & runOfMinusOne) != 0 ? -1 : 0) == 0;
        default: {
            InlineFields fields = inlineFieldsOf(form);
            if (fields.count == 0) return count == 1 && values[0] == singleValueOf(form);
            return fields.count == count && fieldsEqual(&fields.word, values, count, fields.exponent);
        }
    }
}

}  // namespace storage
