// The stored form of a closed DBM, and the minimal constraint graph it is built from.
//
// Explored zones are stored many times over, so a stored zone keeps either the matrix without its
// diagonal or only the constraints of its minimal graph (the fewest entries from which closure gives
// back the whole matrix), with 32-bit or 16-bit values, whichever layout is smallest. Equality and
// relation work on the stored form directly: minimal graphs are canonical for closed DBMs, so equality
// compares graphs, and relation compares only the stored constraints, decoding when they cannot settle
// the answer.
//
// An encoded DBM is a sequence of words addressed by its header word:
//   bits 0-15  dimension
//   bit 16     values are 16-bit (two to a word, low half first, infinity stored as 32766)
//   bit 17     positions as a packed index list (only with bit 18)
//   bit 18     minimal-graph form (otherwise the full copy without the diagonal)
//   bits 19-20 index width of the list: 0 for 4-bit, 1 for 8-bit, 2 for 16-bit indices
//   bit 21     the number of constraints is in the second word
//   bits 22-31 the number of constraints, when below 1024
// A minimal-graph form then holds [the count], the values in increasing position order, and either
// the dim * dim bit matrix of kept positions or one (row, column) pair per value. Dimensions 0 and 1
// are the header word alone holding the dimension; dim | 0x60000 is the zone of all non-negative
// valuations. Kinds 2 and 3 (index list without minimal graph) are invalid: meeting one means stored
// data was corrupted, and the process ends with exit status 2 after a line on standard error.
//
// A minimal-graph bit matrix holds bit i * dim + j for entry (i, j), in (dim * dim + 31) / 32 words.
#ifndef KALVEX_FOUNDATION_DBM_ENCODED_DBM_H
#define KALVEX_FOUNDATION_DBM_ENCODED_DBM_H

#include <cstdint>

#include "foundation/dbm/dbm.h"
#include "foundation/dbm/raw_bound.h"

namespace dbm {

// One word of a stored DBM; a stored DBM is addressed by a pointer to its header word.
using EncodedDBM = uint32_t;

// Returns at least `words` words. It must not return when it cannot allocate.
using AllocateFunction = uint32_t* (*)(uint32_t words, void* context);

constexpr uint32_t bitMatrixWords(uint32_t dim) noexcept {
    return (dim * dim + 31) / 32;
}

// Marks the minimal constraint graph of a closed, non-empty DBM in the bit matrix and returns the
// number of its constraints: zero-cycle classes of clocks joined by a cycle through their members, and
// the non-redundant edges between class representatives. O(classes^3).
uint32_t analyseMinimalGraph(const RawBound* dbm, uint32_t dim, uint32_t* bitMatrix);
// Clears the lower bounds (0, i) that are just x_i >= 0 and returns the new count.
uint32_t dropTrivialLowerBounds(const RawBound* dbm, uint32_t dim, uint32_t* bitMatrix,
                                uint32_t count) noexcept;
// Writes the first n marked positions as row | column << 16.
void listGraphPairs(const uint32_t* bitMatrix, uint32_t n, uint32_t* pairs, uint32_t dim) noexcept;

// Encodes a closed, non-empty DBM into the buffer that `allocate` returns for the encoded size plus
// `offset` words, leaving `offset` words of the caller's in front. Returns the buffer.
uint32_t* encode(const RawBound* dbm, uint32_t dim, bool minimalGraph, bool allow16Bit, void* context,
                 AllocateFunction allocate, uint32_t offset);
// As encode in minimal-graph mode, from a bit matrix and count given by analyseMinimalGraph; the
// trivial lower bounds are dropped from the bit matrix in place.
uint32_t* encodeAnalysed(const RawBound* dbm, uint32_t dim, uint32_t* bitMatrix, uint32_t count,
                         bool allow16Bit, void* context, AllocateFunction allocate, uint32_t offset);

uint32_t getEncodedDimension(const EncodedDBM* encoded) noexcept;
uint32_t getEncodedSize(const EncodedDBM* encoded) noexcept;
// 0 for the dimension-1 header; 1 full copy, 2 bit matrix, 3 index list, plus 3 for 16-bit values;
// 7 invalid.
uint32_t encodedFormCode(const EncodedDBM* encoded) noexcept;

// Decodes into dbm (dim * dim words) the closed DBM that was encoded; returns its dimension.
uint32_t decode(RawBound* dbm, const EncodedDBM* encoded);
// Decodes (unless already done) and writes the minimal-graph bit matrix of the decoded DBM, with its
// trivial lower bounds; returns its count, the same as analyseMinimalGraph on the decoded DBM.
uint32_t decodeAnalysed(uint32_t* bitMatrix, const EncodedDBM* encoded, bool alreadyDecoded, RawBound* dbm);

// Whether dbm equals the stored DBM, without decoding.
bool encodedEquals(const RawBound* dbm, uint32_t dim, const EncodedDBM* encoded);
// The same, reusing dbm's minimal graph (bit matrix and count from analyseMinimalGraph); its trivial
// lower bounds are dropped from both.
bool encodedEqualsAnalysed(const RawBound* dbm, uint32_t dim, uint32_t* bitMatrix, uint32_t* count,
                           const EncodedDBM* encoded);
// The same, decoding minimal-graph forms into the scratch matrix.
bool equalsByDecoding(const RawBound* dbm, uint32_t dim, const EncodedDBM* encoded, RawBound* scratch);

// Relation of dbm to the stored DBM. With a scratch matrix (dim * dim words) the answer is exact and
// the stored DBM may be decoded into it (its entry (0,0) then reads (<=,0)); without one the answer is
// Subset when dbm is included in the stored zone, else Different.
Relation relationToEncoded(const RawBound* dbm, uint32_t dim, const EncodedDBM* encoded, RawBound* scratch);
// As relationToEncoded, except that an inclusion found on the stored constraints is answered Subset at
// once, without decoding to tell it from Equal.
Relation relationToEncodedSubsetFirst(const RawBound* dbm, uint32_t dim, const EncodedDBM* encoded,
                                      RawBound* scratch);

// Whether the stored zone holds the valuation with every clock 0.
bool encodedContainsZero(const EncodedDBM* encoded);
// dbm becomes the entrywise maximum of dbm and the stored DBM (decoded into scratch when needed).
void convexUnionWithEncoded(RawBound* dbm, uint32_t dim, const EncodedDBM* encoded, RawBound* scratch);

}  // namespace dbm

#endif
