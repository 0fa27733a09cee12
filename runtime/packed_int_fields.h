// Integer vectors packed into fields of 2^E bits (E = 0..4), the first value in the lowest field.
//
// A field never straddles two words, so word k holds values k * (32 >> E) onward. Fields are two's
// complement and sign-extended when read. Packing masks each value to its field: the caller has
// chosen a width every value fits in. Reading compares fields with live values directly, so a
// packed vector is never decoded to be compared.
#ifndef KALVEX_RUNTIME_PACKED_INT_FIELDS_H
#define KALVEX_RUNTIME_PACKED_INT_FIELDS_H

#include <cstdint>
#include <type_traits>

#include "runtime/storage_words.h"

namespace storage {

template <uint32_t E>
struct PackedFields {
    static_assert(E <= 4);
    static constexpr uint32_t bits = 1u << E;
    static constexpr uint32_t perWord = 32u >> E;
    static constexpr uint32_t fieldMask = (1u << bits) - 1;

    // Unsigned shifts throughout: a negative value is masked, never shifted as a signed number.
    static uint32_t packWord(const int32_t* values, uint32_t n) noexcept {
        uint32_t word = 0;
        for (uint32_t i = 0; i < n; ++i)
            word |= (static_cast<uint32_t>(values[i]) & fieldMask) << (i * bits);
        return word;
    }

    // Field i moved to the top of the word, then shifted back arithmetically: the sign extension.
    static int32_t field(uint32_t word, uint32_t i) noexcept {
        return static_cast<int32_t>(word << (32 - bits - i * bits)) >> (32 - bits);
    }

    static void unpackWord(int32_t* out, uint32_t word, uint32_t n) noexcept {
        for (uint32_t i = 0; i < n; ++i)
            out[i] = field(word, i);
    }

    static bool wordEquals(uint32_t word, const int32_t* values, uint32_t n) noexcept {
        uint32_t difference = 0;
        for (uint32_t i = 0; i < n; ++i)
            difference |= static_cast<uint32_t>(field(word, i)) ^ static_cast<uint32_t>(values[i]);
        return difference == 0;
    }

    static void pack(uint32_t* words, const int32_t* values, uint32_t count) noexcept {
        for (; count >= perWord; count -= perWord, values += perWord)
            *words++ = packWord(values, perWord);
        if (count > 0) *words = packWord(values, count);
    }

    static void unpack(int32_t* out, const uint32_t* words, uint32_t count) noexcept {
        for (; count >= perWord; count -= perWord, out += perWord)
            unpackWord(out, *words++, perWord);
        if (count > 0) unpackWord(out, *words, count);
    }

    static bool equals(const uint32_t* words, const int32_t* values, uint32_t count) noexcept {
        for (; count >= perWord; count -= perWord, values += perWord) {
            if (!wordEquals(*words++, values, perWord)) return false;
        }
        return count == 0 || wordEquals(*words, values, count);
    }
};

// Calls visit(std::integral_constant<uint32_t, E>) for the width exponent 0..4, or with 5 for
// full words.
template <class Visit>
decltype(auto) withFieldWidth(uint32_t exponent, Visit&& visit) {
    switch (exponent) {
        case 0:
            return visit(std::integral_constant<uint32_t, 0>{});
        case 1:
            return visit(std::integral_constant<uint32_t, 1>{});
        case 2:
            return visit(std::integral_constant<uint32_t, 2>{});
        case 3:
            return visit(std::integral_constant<uint32_t, 3>{});
        case 4:
            return visit(std::integral_constant<uint32_t, 4>{});
        default:
            return visit(std::integral_constant<uint32_t, 5>{});
    }
}

// Words a vector of count values takes in fields of 2^exponent bits.
constexpr uint64_t packedWords(uint32_t count, uint32_t exponent) noexcept {
    uint32_t perWord = 32u >> exponent;
    return (uint64_t{count} + perWord - 1) / perWord;
}

inline void packFields(uint32_t* words, const int32_t* values, uint32_t count, uint32_t exponent) {
    withFieldWidth(exponent, [&](auto width) {
        if constexpr (width == 5) {
            copyWords(words, values, count);
        } else {
            PackedFields<width>::pack(words, values, count);
        }
    });
}

inline void unpackFields(int32_t* out, const uint32_t* words, uint32_t count, uint32_t exponent) {
    withFieldWidth(exponent, [&](auto width) {
        if constexpr (width == 5) {
            copyWords(out, words, count);
        } else {
            PackedFields<width>::unpack(out, words, count);
        }
    });
}

inline bool fieldsEqual(const uint32_t* words, const int32_t* values, uint32_t count, uint32_t exponent) {
    return withFieldWidth(exponent, [&](auto width) {
        if constexpr (width == 5) {
            return sameWords(words, values, count);
        } else {
            return PackedFields<width>::equals(words, values, count);
        }
    });
}

}  // namespace storage

#endif
