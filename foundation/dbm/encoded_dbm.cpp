// Encoding, decoding and comparing stored DBMs (layout in encoded_dbm.h).
#include "foundation/dbm/encoded_dbm.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/base/bit_string.h"
#include "foundation/base/int_arrays.h"
#include "foundation/dbm/bit_words.h"
#include "foundation/dbm/minimal_graph_inline.h"
#include "foundation/dbm/scratch_buffer.h"

#ifndef KALVEX_RELEASE
#error "KALVEX_RELEASE must name the release"
#endif

namespace dbm {

namespace {

// Turns closed DBMs into compact word sequences and answers questions about them, choosing its
// path from the kind bits of the header word. Encoding settles the value width from the matrix
// first, then writes either the runs between diagonal entries or the reduced minimal graph, in one
// block from the caller's allocate function. Reading rests on two walks that hand entries to a
// visitor: forEachStoredEntry for full copies and StoredGraph for minimal graphs. Comparing graphs
// works only if the DBM goes through analyseMinimalGraph and then dropTrivialLowerBounds, the same
// two steps the encoder took. No state is kept between calls.
constexpr uint32_t dimensionMask = 0xffff;
constexpr uint32_t sixteenBitValues = 1u << 16;
constexpr uint32_t indexList = 1u << 17;
constexpr uint32_t minimalGraph = 1u << 18;
constexpr uint32_t widthShift = 19;
constexpr uint32_t countInSecondWord = 1u << 21;
constexpr uint32_t countShift = 22;
// Ten bits remain above bit 21, so 1023 is the last count that fits the header. From 1024 on, bits
// 22-31 stay zero and the count takes a word of its own.
constexpr uint32_t largeCount = 1024;
// The minimal graph without constraints: every clock only >= 0.
constexpr uint32_t allNonNegative = minimalGraph | indexList;
constexpr uint32_t storedInfinity = 32766;
// One below storedInfinity, so a finite entry that passes this limit can never be read back as
// infinity.
constexpr uint32_t largest16BitMagnitude = 32765;

// Inline room for the bit matrix of 64 clocks.
using BitMatrix = ScratchBuffer<uint32_t, 128>;

// Bit 0 of the result means 16-bit values, bit 1 an index list and bit 2 a minimal graph; for
// example 7 is a minimal graph with an index list and 16-bit values.
uint32_t kindOf(uint32_t header) noexcept {
    return (header >> 16) & 7;
}
bool isInvalidKind(uint32_t kind) noexcept {
    return kind == 2 || kind == 3;
}

// Stored zones are the engine's own data: an invalid form means they were corrupted.
[[noreturn]] void invalidEncoding(const char* operation) {
    // KALVEX_RELEASE must be a string literal, because it is joined to its neighbours at compile
    // time.
    std::fputs("\033[1;31mKalvex " KALVEX_RELEASE " fatal error: invalid encoded DBM to ", stderr);
    std::fputs(operation, stderr);
    std::fputs("\033[0;0m\n", stderr);
    std::exit(2);
}

// Keeps the low 16 bits, which sign extension restores only if the bound has passed the magnitude
// test. Callers check that first.
uint32_t toHalf(RawBound bound) noexcept {
    return bound == infinity ? storedInfinity : static_cast<uint32_t>(bound) & 0xffff;
}
// Half-words of full copies: sign-extended, 32766 meaning infinity.
RawBound fullCopyHalf(const EncodedDBM* words, uint32_t k) noexcept {
    // Two halves share a word: k = 5 reads the high half of words[2]. The pointer must already be
    // past the header.
    uint32_t half = (words[k >> 1] >> ((k & 1) * 16)) & 0xffff;
    return half == storedInfinity ? infinity : static_cast<int16_t>(half);
}

// Writes half-words two to a word, low half first; an odd last half leaves the high half zero.
class HalfWordWriter {
  public:
    // The writer does not own the words, and they need not be cleared beforehand.
    explicit HalfWordWriter(EncodedDBM* words) : words_(words) {}
    void put(uint32_t half) noexcept {
        if (k_ & 1) {
            words_[k_ >> 1] |= half << 16;
        } else {
            // Assigning rather than OR-ing clears whatever the fresh buffer held, including the
            // high half. Halves must therefore be written in order, low before high.
            words_[k_ >> 1] = half;
        }
        ++k_;
    }

  private:
    EncodedDBM* words_;
    uint32_t k_ = 0;
};

// The bitwise OR of the magnitudes of the finite entries among the first n: below 32766 when every
// finite entry fits a 16-bit value other than the one that stands for infinity.
uint32_t magnitude(const RawBound* entries, uint32_t n) noexcept {
    uint32_t bits = 0;
    for (uint32_t p = 0; p < n; ++p) {
        RawBound entry = entries[p];
        // For a negative entry this gives -entry - 1, so -5 counts as 4. That avoids a branch and
        // cannot overflow on the smallest integer.
        uint32_t size = static_cast<uint32_t>(entry ^ (entry >> 31));
        // Infinity is left out because it has its own 16-bit code. The OR can exceed the largest
        // single size: 16384 and 16382 combine to 32766, so such a matrix gets 32-bit values
        // although both entries would fit. The error is only ever on the side of the wider form.
        bits |= entry == infinity ? 0 : size;
    }
    return bits;
}

bool fitsSixteenBits(const RawBound* dbm, uint32_t dim) noexcept {
    // Rounds the entry count down to an even number. With dim = 3 it scans 8 of 9 entries, and the
    // one left out is the last diagonal entry, which no layout stores. The scan covers entries
    // outside the minimal graph too, so one large redundant entry is enough to force 32-bit
    // values.
    return magnitude(dbm, 2 * (dim * dim / 2)) <= largest16BitMagnitude;
}

// The full copy: the dim - 1 runs of dim entries between consecutive diagonal entries.
template <typename Visit>
bool forEachStoredEntry(const EncodedDBM* encoded, uint32_t dim, Visit visit) {
    // Returns false as soon as the visitor does, and true when all entries were visited, which
    // includes dimensions 0 and 1, where there are none.
    const EncodedDBM* stored = encoded + 1;
    const bool sixteenBit = (encoded[0] & sixteenBitValues) != 0;
    uint32_t k = 0;
    for (uint32_t run = 0; run + 1 < dim; ++run) {
        // With dim = 3 the runs cover positions 1-3 and 5-7, skipping the diagonal at 0, 4 and 8.
        // The index k keeps counting across runs because the stored entries are contiguous.
        uint32_t start = run * (dim + 1) + 1;
        for (uint32_t p = start; p < start + dim; ++p, ++k) {
            RawBound value = sixteenBit ? fullCopyHalf(stored, k) : static_cast<RawBound>(stored[k]);
            if (!visit(p, value)) return false;
        }
    }
    return true;
}

// The parts of a minimal-graph form.
struct StoredGraph {
    // Number of stored constraints, which excludes the trivial lower bounds the encoder dropped.
    uint32_t count;
    bool sixteenBit;
    bool list;
    // Bits per row or column index. It has a meaning only when list is set.
    uint32_t width;
    // Both pointers refer into the encoded words, which must outlive this object.
    const EncodedDBM* values;
    const EncodedDBM* positions;

    // Positions can be located only once the count and value width are known, since they follow
    // the values. With 3 constraints in 16 bits and the count in the header, values start at word
    // 1 and positions at word 3.
    explicit StoredGraph(const EncodedDBM* encoded) noexcept {
        uint32_t header = encoded[0];
        bool countApart = (header & countInSecondWord) != 0;
        count = countApart ? encoded[1] : header >> countShift;
        sixteenBit = (header & sixteenBitValues) != 0;
        list = (header & indexList) != 0;
        width = 4u << ((header >> widthShift) & 3);
        values = encoded + 1 + (countApart ? 1 : 0);
        positions = values + (sixteenBit ? (count + 1) / 2 : count);
    }

    RawBound value(uint32_t k) const noexcept {
        if (!sixteenBit) return static_cast<RawBound>(values[k]);
        // Unlike fullCopyHalf, this does not translate 32766 to infinity, matching encodeGraph,
        // which writes the low 16 bits of kept entries unconverted.
        return static_cast<int16_t>((values[k >> 1] >> ((k & 1) * 16)) & 0xffff);
    }

    // Calls visit(i, j, value) for each stored constraint in storage order while it returns true.
    template <typename Visit>
    bool forEach(uint32_t dim, Visit visit) const {
        if (list) {
            // A word holds 4, 2 or 1 pairs for widths 4, 8 and 16. With width 4, pair 5 sits in
            // word 1, shifted by 8 bits, its row in the low half of the pair.
            const uint32_t pairsPerWord = 32 / (2 * width);
            const uint32_t mask = width == 16 ? 0xffff : (1u << width) - 1;
            for (uint32_t k = 0; k < count; ++k) {
                uint32_t pair = positions[k / pairsPerWord] >> ((k % pairsPerWord) * 2 * width);
                if (!visit(pair & mask, (pair >> width) & mask, value(k))) return false;
            }
            return true;
        }
        uint32_t k = 0;
        for (uint32_t w = 0; k < count; ++w) {
            // Clears the lowest set bit on each turn, so positions come out in increasing order,
            // the order in which the values were written. The k-th set bit thus belongs to the
            // k-th value. With dim = 3, bit 5 is entry (1, 2).
            for (uint32_t bits = positions[w]; bits != 0 && k < count; bits &= bits - 1) {
                uint32_t p = w * 32 + static_cast<uint32_t>(std::countr_zero(bits));
                if (!visit(p / dim, p % dim, value(k++))) return false;
            }
        }
        return true;
    }
};

uint32_t* allocateEncoded(uint32_t words, uint32_t offset, void* context, AllocateFunction allocate) {
    // The caller's offset words come first, so the encoded form starts at the returned pointer
    // plus offset, while the bare pointer goes back to the caller.
    return allocate(words + offset, context);
}

// Dimensions 0 to 2, whatever the flags.
uint32_t* encodeSmall(const RawBound* dbm, uint32_t dim, void* context, AllocateFunction allocate,
                      uint32_t offset) {
    if (dim <= 1) {
        uint32_t* buffer = allocateEncoded(1, offset, context, allocate);
        buffer[offset] = dim;
        return buffer;
    }
    // In dimension 2 only (0,1) and (1,0) lie off the diagonal: the lower and upper bound of the
    // single clock.
    RawBound lower = dbm[1];
    RawBound upper = dbm[2];
    if (lower == lessEqualZero && upper == infinity) {
        uint32_t* buffer = allocateEncoded(1, offset, context, allocate);
        buffer[offset] = 2 | allNonNegative;
        return buffer;
    }
    RawBound entries[2] = {lower, upper};
    if (magnitude(entries, 2) > largest16BitMagnitude) {
        uint32_t* buffer = allocateEncoded(3, offset, context, allocate);
        // This and the 16-bit case below produce the ordinary full-copy layout, so readers need no
        // special case for dimension 2.
        buffer[offset] = 2;
        buffer[offset + 1] = static_cast<uint32_t>(lower);
        buffer[offset + 2] = static_cast<uint32_t>(upper);
        return buffer;
    }
    uint32_t* buffer = allocateEncoded(2, offset, context, allocate);
    buffer[offset] = 2 | sixteenBitValues;
    buffer[offset + 1] = toHalf(lower) | toHalf(upper) << 16;
    return buffer;
}

uint32_t fullCopyWords(uint32_t dim, bool sixteenBit) noexcept {
    uint32_t shift = sixteenBit ? 1 : 0;
    // dim * (dim - 1) is always even, so 16-bit halves fill their words exactly. For dim = 3 the
    // total is 7 words with 32-bit values and 4 with 16-bit ones.
    return 1 + ((dim * (dim - 1) + shift) >> shift);
}

uint32_t* encodeFull(const RawBound* dbm, uint32_t dim, bool sixteenBit, void* context,
                     AllocateFunction allocate, uint32_t offset) {
    uint32_t* buffer = allocateEncoded(fullCopyWords(dim, sixteenBit), offset, context, allocate);
    EncodedDBM* encoded = buffer + offset;
    encoded[0] = dim | (sixteenBit ? sixteenBitValues : 0);
    EncodedDBM* stored = encoded + 1;
    if (sixteenBit) {
        HalfWordWriter writer(stored);
        for (uint32_t run = 0; run + 1 < dim; ++run) {
            // These runs must stay identical to those forEachStoredEntry walks, or entries would
            // be decoded into the wrong positions.
            const RawBound* entries = dbm + run * (dim + 1) + 1;
            for (uint32_t e = 0; e < dim; ++e)
                writer.put(toHalf(entries[e]));
        }
    } else {
        for (uint32_t run = 0; run + 1 < dim; ++run) {
            std::memcpy(stored + run * dim, dbm + run * (dim + 1) + 1, dim * sizeof(RawBound));
        }
    }
    return buffer;
}

// The minimal graph of n constraints (trivial lower bounds already dropped) in the smallest layout.
uint32_t* encodeGraph(const RawBound* dbm, uint32_t dim, const uint32_t* bitMatrix, uint32_t n,
                      bool sixteenBit, void* context, AllocateFunction allocate, uint32_t offset) {
    // The count n must equal the number of bits set in the matrix: the buffer is sized from n, but
    // the writing loop follows the bits.
    if (n == 0) {
        uint32_t* buffer = allocateEncoded(1, offset, context, allocate);
        buffer[offset] = dim | allNonNegative;
        return buffer;
    }
    const uint32_t shift = sixteenBit ? 1 : 0;
    const uint32_t full = fullCopyWords(dim, sixteenBit);
    const uint32_t base = 1 + (n >= largeCount ? 1 : 0) + ((n + shift) >> shift);
    const uint32_t matrix = base + bitMatrixWords(dim);
    // Indices run to dim - 1, so 16 clocks still fit 4 bits (largest index 15) and 256 still fit 8
    // bits.
    const uint32_t widthCode = dim <= 16 ? 0 : dim <= 256 ? 1 : 2;
    const uint32_t list = base + ((n << (widthCode + 3)) + 31) / 32;
    bool useList;
    // Takes the smallest of three sizes; on a tie the full copy wins over a graph and the bit
    // matrix over the list. For dim = 10 and 12 constraints in 16 bits, the full copy needs 46
    // words, the matrix 1 + 6 + 4 = 11 and the list 1 + 6 + 3 = 10, so the list is used.
    if (matrix < full) {
        useList = list < matrix;
    } else if (list < full) {
        useList = true;
    } else {
        // A request for the minimal graph can therefore still yield a full copy, so readers must
        // go by the header and not by what was asked for.
        return encodeFull(dbm, dim, sixteenBit, context, allocate, offset);
    }

    uint32_t* buffer = allocateEncoded(useList ? list : matrix, offset, context, allocate);
    EncodedDBM* encoded = buffer + offset;
    encoded[0] = dim | minimalGraph | (sixteenBit ? sixteenBitValues : 0) |
                 (useList ? indexList | widthCode << widthShift : 0) |
                 (n < largeCount ? n << countShift : countInSecondWord);
    EncodedDBM* values = encoded + 1;
    if (n >= largeCount) *values++ = n;
    EncodedDBM* positions = values + ((n + shift) >> shift);
    const uint32_t words = bitMatrixWords(dim);

    // Writes over the same words as values; only one of the two is used, depending on sixteenBit.
    HalfWordWriter halves(values);
    const uint32_t width = 4u << widthCode;
    const uint32_t pairsPerWord = 32 / (2 * width);
    uint32_t k = 0;
    for (uint32_t w = 0; w < words; ++w) {
        for (uint32_t bits = bitMatrix[w]; bits != 0; bits &= bits - 1) {
            uint32_t p = w * 32 + static_cast<uint32_t>(std::countr_zero(bits));
            if (sixteenBit) {
                halves.put(static_cast<uint32_t>(dbm[p]) & 0xffff);
            } else {
                values[k] = static_cast<uint32_t>(dbm[p]);
            }
            if (useList) {
                // With dim = 10, position 23 is row 2, column 3, and packs to 2 | 3 << 4 = 50.
                uint32_t pair = (p / dim) | (p % dim) << width;
                uint32_t slot = k % pairsPerWord;
                // The first pair of a word has to clear it, because the others are OR-ed into
                // memory whose contents are unknown.
                if (slot == 0) positions[k / pairsPerWord] = 0;
                positions[k / pairsPerWord] |= pair << (slot * 2 * width);
            }
            ++k;
        }
    }
    if (!useList) std::memcpy(positions, bitMatrix, words * sizeof(uint32_t));
    return buffer;
}

void decodeFull(RawBound* dbm, uint32_t dim, const EncodedDBM* encoded) {
    // The diagonal is not stored, so it comes back as (<=,0) whatever it held when encoded. Needs
    // dim of at least 1, which decode ensures by handling headers 0 and 1 itself.
    dbm[0] = lessEqualZero;
    forEachStoredEntry(encoded, dim, [dbm](uint32_t p, RawBound value) {
        dbm[p] = value;
        return true;
    });
    for (uint32_t i = 1; i < dim; ++i)
        dbm[i * dim + i] = lessEqualZero;
}

// The stored constraints written into the zone of all non-negative valuations, closed through the
// clocks of constraints other than lower bounds (lower bounds alone need no closing).
void decodeGraph(RawBound* dbm, uint32_t dim, const EncodedDBM* encoded) {
    setInit(dbm, dim);
    StoredGraph graph(encoded);
    if (graph.count == 0) return;
    ClockSet touched(dim);
    graph.forEach(dim, [&](uint32_t i, uint32_t j, RawBound value) {
        dbm[i * dim + j] = value;
        // A shorter path can pass through clock i only over a finite entry leaving it, and apart
        // from row 0 such entries come from stored constraints. The column is marked as well so
        // that an upper bound (i, 0) brings in the reference clock as a pivot.
        if (i != 0) {
            touched.add(i);
            touched.add(j);
        }
        return true;
    });
    closureMarked(dbm, dim, touched.data());
}

bool graphEquals(const RawBound* dbm, uint32_t dim, const uint32_t* bitMatrix, uint32_t n,
                 const EncodedDBM* encoded) {
    StoredGraph graph(encoded);
    // Once the counts agree, finding each stored position marked in the matrix is enough to show
    // that both graphs hold the same positions.
    if (graph.count != n) return false;
    if (graph.list) {
        // With no stored constraints the walk below would return true without looking at dbm.
        if (n == 0) return isInitZone(dbm, dim);
        return graph.forEach(dim, [&](uint32_t i, uint32_t j, RawBound value) {
            uint32_t p = i * dim + j;
            return dbm[p] == value && base::testBit(bitMatrix, p);
        });
    }
    // Positions are compared before values, so the value walk runs only when both graphs keep the
    // same entries.
    if (std::memcmp(graph.positions, bitMatrix, bitMatrixWords(dim) * sizeof(uint32_t)) != 0) return false;
    return graph.forEach(dim,
                         [&](uint32_t i, uint32_t j, RawBound value) { return dbm[i * dim + j] == value; });
}

bool fullCopyEquals(const RawBound* dbm, uint32_t dim, const EncodedDBM* encoded) {
    return forEachStoredEntry(encoded, dim, [dbm](uint32_t p, RawBound value) { return dbm[p] == value; });
}

// Equality for the dimension-1 header and for stored DBMs of another dimension; true when settled.
bool settledByHeader(const RawBound* dbm, uint32_t dim, const EncodedDBM* encoded, bool& equal) {
    uint32_t header = encoded[0];
    if (header == 1) {
        equal = dim == 1 && dbm[0] == lessEqualZero;
        return true;
    }
    if ((header & dimensionMask) != dim) {
        equal = false;
        return true;
    }
    return false;
}

Relation fullCopyRelation(const RawBound* dbm, uint32_t dim, const EncodedDBM* encoded, bool exact) {
    bool larger = false;
    bool smaller = false;
    forEachStoredEntry(encoded, dim, [&](uint32_t p, RawBound value) {
        larger |= dbm[p] > value;
        smaller |= dbm[p] < value;
        // Stops once further entries cannot change the answer: for an exact relation after a
        // looser and a tighter entry, otherwise at the first looser one.
        return exact ? !(larger && smaller) : !larger;
    });
    if (!exact) return larger ? Different : Subset;
    // Subset and Superset act as separate bits. A larger entry rules out Subset and a smaller one
    // Superset; with neither, both bits stay set.
    return static_cast<Relation>((larger ? 0u : Subset) | (smaller ? 0u : Superset));
}

Relation relationWithStored(const RawBound* dbm, uint32_t dim, const EncodedDBM* encoded, RawBound* scratch,
                            bool subsetFirst) {
    uint32_t header = encoded[0];
    if (header == 1 || (header & dimensionMask) != dim) {
        // Without a scratch matrix the caller is promised only Subset or Different, so equality is
        // reported as Subset.
        if (header == 1 && dim == 1 && dbm[0] == lessEqualZero) return scratch != nullptr ? Equal : Subset;
        return Different;
    }
    uint32_t kind = kindOf(header);
    if (isInvalidKind(kind)) invalidEncoding("compute relation with");
    if ((header & minimalGraph) == 0) return fullCopyRelation(dbm, dim, encoded, scratch != nullptr);

    // dbm is included exactly when it satisfies every stored constraint. A tighter entry of dbm at a
    // stored position proves it differs from the stored zone; without one, only decoding tells Equal
    // from Subset, or Superset from Different.
    bool tighter = false;
    bool looser = false;
    StoredGraph(encoded).forEach(dim, [&](uint32_t i, uint32_t j, RawBound value) {
        RawBound entry = dbm[i * dim + j];
        // Plain assignment is enough because the walk ends at the first looser entry. Tighter
        // entries after that point go unseen, in which case the result is left to the decoding
        // below instead of being guessed.
        looser = entry > value;
        tighter |= entry < value;
        return !looser;
    });
    if (!looser && (subsetFirst || scratch == nullptr || tighter)) return Subset;
    if (looser && (scratch == nullptr || tighter)) return Different;
    // Reached only with a scratch matrix, whose previous contents are overwritten.
    decodeGraph(scratch, dim, encoded);
    return relation(dbm, scratch, dim);
}

}  // namespace

uint32_t* encode(const RawBound* dbm, uint32_t dim, bool minimalGraphForm, bool allow16Bit, void* context,
                 AllocateFunction allocate, uint32_t offset) {
    // Dimension 2 may get 16-bit values here even when allow16Bit is false.
    if (dim <= 2) return encodeSmall(dbm, dim, context, allocate, offset);
    bool sixteenBit = allow16Bit && fitsSixteenBits(dbm, dim);
    if (!minimalGraphForm) return encodeFull(dbm, dim, sixteenBit, context, allocate, offset);
    BitMatrix bitMatrix(bitMatrixWords(dim));
    uint32_t n = analyseMinimalGraph(dbm, dim, bitMatrix.data());
    // Must run before encodeGraph, which sizes the buffer from the reduced count. The decoder
    // starts from non-negative clocks, so the dropped bounds return by themselves.
    n = dropTrivialLowerBounds(dbm, dim, bitMatrix.data(), n);
    return encodeGraph(dbm, dim, bitMatrix.data(), n, sixteenBit, context, allocate, offset);
}

uint32_t* encodeAnalysed(const RawBound* dbm, uint32_t dim, uint32_t* bitMatrix, uint32_t count,
                         bool allow16Bit, void* context, AllocateFunction allocate, uint32_t offset) {
    count = dropTrivialLowerBounds(dbm, dim, bitMatrix, count);
    // The test needs the reduced count. For dimension 2 with nothing left, encodeGraph writes the
    // same single header word that encodeSmall would.
    if (dim <= 1 || (dim == 2 && count > 0)) return encodeSmall(dbm, dim, context, allocate, offset);
    bool sixteenBit = allow16Bit && fitsSixteenBits(dbm, dim);
    return encodeGraph(dbm, dim, bitMatrix, count, sixteenBit, context, allocate, offset);
}

uint32_t getEncodedDimension(const EncodedDBM* encoded) noexcept {
    // Encoders OR the dimension into the header unmasked, so it must not exceed 65535 or it would
    // spill into the kind bits.
    return encoded[0] & dimensionMask;
}

// Recomputes from the header the sizes encodeFull and encodeGraph allocated, so a layout change
// has to be made in both places. The caller's offset words are not counted. A zone of all
// non-negative valuations gives 1 + 0 + 0 + 0 = 1 word.
uint32_t getEncodedSize(const EncodedDBM* encoded) noexcept {
    uint32_t header = encoded[0];
    uint32_t dim = header & dimensionMask;
    uint32_t shift = (header >> 16) & 1;
    if ((header & minimalGraph) == 0) return 1 + ((dim * (dim - 1) + shift) >> shift);
    StoredGraph graph(encoded);
    uint32_t size = 1 + ((header >> 21) & 1) + ((graph.count + shift) >> shift);
    if (graph.list) return size + ((graph.count << (((header >> widthShift) & 3) + 3)) + 31) / 32;
    return size + bitMatrixWords(dim);
}

uint32_t encodedFormCode(const EncodedDBM* encoded) noexcept {
    // Indexed by kindOf, whose bit order differs from the form codes: kind 4, a 32-bit bit matrix,
    // has code 2, and kind 7, a 16-bit list, has code 6.
    static constexpr uint32_t codeOfKind[8] = {1, 4, 7, 7, 2, 5, 3, 6};
    return encoded[0] == 1 ? 0 : codeOfKind[kindOf(encoded[0])];
}

uint32_t decode(RawBound* dbm, const EncodedDBM* encoded) {
    uint32_t header = encoded[0];
    // Dimension 0 has no entry to write.
    if (header <= 1) {
        if (header == 1) dbm[0] = lessEqualZero;
        return header;
    }
    uint32_t dim = header & dimensionMask;
    uint32_t kind = kindOf(header);
    if (isInvalidKind(kind)) invalidEncoding("read");
    if ((header & minimalGraph) == 0) {
        decodeFull(dbm, dim, encoded);
    } else {
        decodeGraph(dbm, dim, encoded);
    }
    return dim;
}

uint32_t decodeAnalysed(uint32_t* bitMatrix, const EncodedDBM* encoded, bool alreadyDecoded, RawBound* dbm) {
    uint32_t header = encoded[0];
    if (header <= 1) {
        // Writes one word even for dimension 0, where bitMatrixWords gives 0, so the bit matrix
        // must have room for at least one.
        bitMatrix[0] = 0;
        if (header == 1 && !alreadyDecoded) dbm[0] = lessEqualZero;
        return 0;
    }
    uint32_t dim = header & dimensionMask;
    uint32_t kind = kindOf(header);
    if (isInvalidKind(kind)) invalidEncoding("read");
    if ((header & minimalGraph) == 0) {
        if (!alreadyDecoded) decodeFull(dbm, dim, encoded);
        // A full copy carries no graph, so it is analysed afresh. With alreadyDecoded set, dbm
        // must hold this very zone, since both this analysis and the class computation below read
        // it.
        return analyseMinimalGraph(dbm, dim, bitMatrix);
    }
    StoredGraph graph(encoded);
    uint32_t count = graph.count;
    if (graph.list) {
        base::fillInts(bitMatrix, bitMatrixWords(dim), 0u);
        if (!alreadyDecoded) setInit(dbm, dim);
        if (count == 0) {
            // A zone of all non-negative valuations keeps exactly the bounds (0, i), all of which
            // the encoder had dropped.
            for (uint32_t i = 1; i < dim; ++i)
                base::setBit(bitMatrix, i);
            return dim - 1;
        }
        graph.forEach(dim, [&](uint32_t i, uint32_t j, RawBound value) {
            if (!alreadyDecoded) dbm[i * dim + j] = value;
            base::setBit(bitMatrix, i * dim + j);
            return true;
        });
        if (!alreadyDecoded) closure(dbm, dim);
    } else {
        std::memcpy(bitMatrix, graph.positions, bitMatrixWords(dim) * sizeof(uint32_t));
        if (!alreadyDecoded) decodeGraph(dbm, dim, encoded);
    }
    // Put back the lower bounds x_r >= 0 of representatives that the encoder dropped, where the
    // analysis would have kept them.
    detail::ClockClasses classes(dbm, dim);
    const uint32_t* representatives = classes.representatives();
    for (uint32_t a = 1; a < classes.count(); ++a) {
        uint32_t r = representatives[a];
        if (dbm[r] != lessEqualZero || base::testBit(bitMatrix, r)) continue;
        bool implied = false;
        for (uint32_t b = 1; b < classes.count() && !implied; ++b) {
            uint32_t q = representatives[b];
            RawBound fromQ = dbm[q * dim + r];
            // The bound is redundant when another representative q already yields it: x_q >= 2
            // with x_q - x_r <= 2 gives x_r >= 0. Infinite entries are ruled out before the
            // addition.
            implied = q != r && dbm[q] != infinity && fromQ != infinity &&
                      addBounds(dbm[q], fromQ) <= lessEqualZero;
        }
        if (!implied) count += detail::setBitCounting(bitMatrix, r);
    }
    // Clocks at a fixed distance from the reference share its class, which the loop above skips by
    // starting at 1. The cycle edge from the reference to its next member may have been dropped as
    // trivial too.
    if (classes.next(0) != detail::endOfClass) count += detail::setBitCounting(bitMatrix, classes.next(0));
    return count;
}

bool encodedEquals(const RawBound* dbm, uint32_t dim, const EncodedDBM* encoded) {
    bool equal;
    if (settledByHeader(dbm, dim, encoded, equal)) return equal;
    uint32_t kind = kindOf(encoded[0]);
    if (isInvalidKind(kind)) invalidEncoding("compare with");
    if ((encoded[0] & minimalGraph) == 0) return fullCopyEquals(dbm, dim, encoded);
    // Repeats the encoder's analysis and reduction on dbm, so it costs a full analysis per call;
    // encodedEqualsAnalysed avoids that when the graph is at hand.
    BitMatrix bitMatrix(bitMatrixWords(dim));
    uint32_t n = analyseMinimalGraph(dbm, dim, bitMatrix.data());
    n = dropTrivialLowerBounds(dbm, dim, bitMatrix.data(), n);
    return graphEquals(dbm, dim, bitMatrix.data(), n, encoded);
}

// The bit matrix and count are changed only when the stored form is a minimal graph of the same
// dimension. Afterwards they stay consistent with each other, so they can be reused for further
// comparisons.
bool encodedEqualsAnalysed(const RawBound* dbm, uint32_t dim, uint32_t* bitMatrix, uint32_t* count,
                           const EncodedDBM* encoded) {
    bool equal;
    if (settledByHeader(dbm, dim, encoded, equal)) return equal;
    uint32_t kind = kindOf(encoded[0]);
    if (isInvalidKind(kind)) invalidEncoding("compare with");
    if ((encoded[0] & minimalGraph) == 0) return fullCopyEquals(dbm, dim, encoded);
    *count = dropTrivialLowerBounds(dbm, dim, bitMatrix, *count);
    return graphEquals(dbm, dim, bitMatrix, *count, encoded);
}

bool equalsByDecoding(const RawBound* dbm, uint32_t dim, const EncodedDBM* encoded, RawBound* scratch) {
    bool equal;
    if (settledByHeader(dbm, dim, encoded, equal)) return equal;
    uint32_t kind = kindOf(encoded[0]);
    if (isInvalidKind(kind)) invalidEncoding("compare with");
    if ((encoded[0] & minimalGraph) == 0) return fullCopyEquals(dbm, dim, encoded);
    decodeGraph(scratch, dim, encoded);
    // Compares the diagonal as well, which the full-copy path above leaves out.
    return std::memcmp(dbm, scratch, static_cast<size_t>(dim) * dim * sizeof(RawBound)) == 0;
}

Relation relationToEncoded(const RawBound* dbm, uint32_t dim, const EncodedDBM* encoded, RawBound* scratch) {
    return relationWithStored(dbm, dim, encoded, scratch, false);
}

// The shortcut affects minimal-graph forms only; a full copy with a scratch matrix still gets an
// exact answer, Equal included.
Relation relationToEncodedSubsetFirst(const RawBound* dbm, uint32_t dim, const EncodedDBM* encoded,
                                      RawBound* scratch) {
    return relationWithStored(dbm, dim, encoded, scratch, true);
}

bool encodedContainsZero(const EncodedDBM* encoded) {
    uint32_t header = encoded[0];
    // The reference clock alone: its only valuation is the zero one.
    if (header <= 1) return true;
    uint32_t dim = header & dimensionMask;
    uint32_t kind = kindOf(header);
    if (isInvalidKind(kind)) invalidEncoding("test");
    if ((header & minimalGraph) == 0) {
        // The first dim stored entries: the lower bounds of clocks 1 to dim-1, then x1's upper bound.
        const EncodedDBM* stored = encoded + 1;
        const bool sixteenBit = (header & sixteenBitValues) != 0;
        // Row 0 suffices because the DBM is closed: if entry (i, j) excluded zero, the path
        // through i would make the lower bound (0, j) strict or negative too.
        for (uint32_t k = 0; k < dim; ++k) {
            RawBound value = sixteenBit ? fullCopyHalf(stored, k) : static_cast<RawBound>(stored[k]);
            if (value <= 0) return false;
        }
        return true;
    }
    // Here all constraints count, since the graph may leave out implied lower bounds: x2 - x3 < 0
    // can be stored without the x3 > 0 that follows from it.
    return StoredGraph(encoded).forEach(
        dim, [](uint32_t, uint32_t, RawBound value) { return value >= lessEqualZero; });
}

void convexUnionWithEncoded(RawBound* dbm, uint32_t dim, const EncodedDBM* encoded, RawBound* scratch) {
    if (dim < 2) return;
    if ((encoded[0] & minimalGraph) != 0) {
        // The zone of all non-negative valuations contains any other, so it is the result, and
        // scratch stays untouched.
        if (StoredGraph(encoded).count == 0) {
            setInit(dbm, dim);
            return;
        }
        decodeGraph(scratch, dim, encoded);
        convexUnion(dbm, scratch, dim);
        return;
    }
    forEachStoredEntry(encoded, dim, [dbm](uint32_t p, RawBound value) {
        // A larger raw bound is the looser one. The entrywise maximum of two closed DBMs is closed
        // again, so no closure follows.
        if (value > dbm[p]) dbm[p] = value;
        return true;
    });
}

}  // namespace dbm
