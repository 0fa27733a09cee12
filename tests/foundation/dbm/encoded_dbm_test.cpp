// The stored form of DBMs: round trips through every layout, the exact words of small cases, the
// comparisons without decoding, and the fatal end on a corrupt stored zone.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "foundation/dbm/dbm.h"
#include "foundation/dbm/dbm_transformations.h"
#include "foundation/dbm/encoded_dbm.h"
#include "support/point_oracle.h"

namespace dbm {
namespace {

using Matrix = std::vector<RawBound>;
using Words = std::vector<uint32_t>;

constexpr RawBound INF = infinity;
constexpr RawBound le(int32_t value) {
    return lessEqual(value);
}
// Fills fresh buffers, so words that an encoder or decoder leaves untouched stand out in a
// comparison.
constexpr uint32_t unwritten = 0xdeadbeef;

// The allocation callback for encode: context is the vector that will own the words. The returned
// pointer holds only until that vector is assigned again, so each encoding uses its own buffer or
// copies the words out.
uint32_t* allocateInVector(uint32_t words, void* context) {
    auto* buffer = static_cast<Words*>(context);
    buffer->assign(words, unwritten);
    return buffer->data();
}

// The encoded words alone; the buffer must hold exactly the encoded size after the offset.
Words encoded(const Matrix& dbm, uint32_t dim, bool minimalGraph, bool allow16Bit, uint32_t offset = 0) {
    Words buffer;
    // encode returns the start of the allocation, not of the encoded zone, which begins offset
    // words later. The requested size covers both parts.
    uint32_t* returned = encode(dbm.data(), dim, minimalGraph, allow16Bit, &buffer, allocateInVector, offset);
    EXPECT_EQ(returned, buffer.data());
    EXPECT_EQ(buffer.size(), offset + getEncodedSize(buffer.data() + offset));
    for (uint32_t w = 0; w < offset; ++w)
        EXPECT_EQ(buffer[w], unwritten) << "the caller's words are left alone";
    return Words(buffer.begin() + offset, buffer.end());
}

Matrix closedZone(uint32_t dim, std::initializer_list<ClockConstraint> constraints) {
    Matrix zone(static_cast<size_t>(dim) * dim);
    setInit(zone.data(), dim);
    // constrain keeps the matrix closed, so no closing step follows. The constraints must not
    // contradict each other, as the zone would come back marked empty.
    for (const ClockConstraint& c : constraints)
        EXPECT_TRUE(constrain(zone.data(), dim, c.i, c.j, c.value));
    return zone;
}

// Closed zones mixing bounds, differences and classes of clocks with fixed differences.
Matrix randomZone(uint32_t dim, std::mt19937& random, int32_t valueLimit, uint32_t constraints) {
    Matrix zone(static_cast<size_t>(dim) * dim);
    setInit(zone.data(), dim);
    // Without a second clock no pair can be constrained.
    if (dim < 2) return zone;
    std::uniform_int_distribution<uint32_t> clock(0, dim - 1);
    std::uniform_int_distribution<int32_t> value(-valueLimit, valueLimit);
    for (uint32_t c = 0; c < constraints; ++c) {
        uint32_t i = clock(random);
        uint32_t j = clock(random);
        if (i == j) continue;
        int32_t v = value(random);
        // A constraint that empties the zone leaves a marked matrix behind. Trying it on a copy
        // and keeping only non-empty results means the returned zone is never empty.
        Matrix candidate = zone;
        bool nonEmpty = constrain(candidate.data(), dim, i, j, makeBound(v, random() % 2 == 0));
        // About every fourth time the opposite bound is added too. After xi - xj <= v this fixes
        // the difference at v and puts both clocks into one class; after a strict bound it empties
        // the candidate, which is then dropped. The short circuit keeps constrain off a matrix
        // already emptied.
        if (random() % 4 == 0) nonEmpty = nonEmpty && constrain(candidate.data(), dim, j, i, lessEqual(-v));
        if (nonEmpty) zone = std::move(candidate);
    }
    return zone;
}

// A second zone related to the first in some way: included in it, including it, or neither.
Matrix relatedZone(const Matrix& zone, uint32_t dim, std::mt19937& random, int32_t valueLimit) {
    Matrix other = zone;
    switch (random() % 4) {
        case 0: {
            uint32_t i = random() % dim;
            uint32_t j = random() % dim;
            // The remainder covers 0 to twice the limit, so a limit of 5 gives values from -5 to
            // 5.
            int32_t v = static_cast<int32_t>(random() % (2 * valueLimit + 1)) - valueLimit;
            // A constraint that empties the copy is undone by restoring the original, so the
            // result is a non-empty zone in this case too.
            if (i == j || !constrain(other.data(), dim, i, j, lessEqual(v))) other = zone;
            break;
        }
        case 1:
            up(other.data(), dim);
            break;
        case 2:
            // Picks a clock from 1 to dim - 1 and never the reference clock 0. The remainder needs
            // dim to be at least 2, which the caller ensures by not asking for a related zone in
            // dimension 1.
            freeClock(other.data(), dim, 1 + random() % (dim - 1));
            break;
        default:
            other = randomZone(dim, random, valueLimit, 2 * dim);
            break;
    }
    return other;
}

TEST(EncodedDBM, EveryLayoutDecodesToTheEncodedZoneAndComparesLikeThePlainKernels) {
    // The fixed seed makes the run repeatable, so the dimension and zone number in a failure trace
    // lead back to the same matrices.
    std::mt19937 random(17);
    struct Shape {
        uint32_t dim;
        int32_t valueLimit;
        uint32_t zones;
    };
    // Small values allow 16-bit layouts, large ones force 32-bit; dimensions 17 and 300 reach the 8-
    // and 16-bit index lists.
    const Shape shapes[] = {{1, 5, 2},  {2, 5, 20},      {2, 40000, 10}, {3, 5, 60},  {5, 30, 60},
                            {8, 5, 40}, {8, 100000, 20}, {17, 20, 10},   {24, 9, 10}, {300, 50, 1}};
    // Collects the form code of each stored zone, so the last check can prove that the random
    // zones reached the layouts and did not just repeat a few of them.
    std::set<uint32_t> formsSeen;
    for (const Shape& shape : shapes) {
        const uint32_t dim = shape.dim;
        for (uint32_t z = 0; z < shape.zones; ++z) {
            uint32_t constraints = dim >= 100 ? 40 : static_cast<uint32_t>(random() % (3 * dim + 2));
            Matrix zone = randomZone(dim, random, shape.valueLimit, constraints);
            Matrix other = dim >= 2 ? relatedZone(zone, dim, random, shape.valueLimit) : zone;
            // The plain kernel on the uncompressed matrices supplies the expected answer for the
            // encoded comparisons below.
            Relation plain = relation(other.data(), zone.data(), dim);
            // One word more than needed is allocated. Its content carries no meaning, which is why
            // the comparison of decoded bits further down copies it over first.
            Words bitMatrix(bitMatrixWords(dim) + 1);
            uint32_t graphCount = analyseMinimalGraph(zone.data(), dim, bitMatrix.data());
            for (bool minimalGraph : {false, true}) {
                for (bool allow16Bit : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "dimension " << dim << ", zone " << z << ", minimal graph "
                                 << minimalGraph << ", 16-bit " << allow16Bit);
                    // Offsets 0, 1 and 2 take turns, so the caller's leading words are checked
                    // along with the layouts.
                    Words stored = encoded(zone, dim, minimalGraph, allow16Bit, z % 3);
                    formsSeen.insert(encodedFormCode(stored.data()));
                    EXPECT_EQ(getEncodedDimension(stored.data()), dim);

                    // Prefilled with the marker, so an entry that decode fails to write, a
                    // diagonal one included, would differ from the zone.
                    Matrix decoded(zone.size() + 1, unwritten);
                    EXPECT_EQ(decode(decoded.data(), stored.data()), dim);
                    decoded.pop_back();
                    EXPECT_EQ(decoded, zone);

                    Words decodedBits(bitMatrix.size());
                    Matrix fromAnalysis(zone.size());
                    // Decoding with analysis has to return the same edge count and the same bits
                    // as analysing the original matrix, whether the zone was stored as a graph or
                    // as a full copy.
                    EXPECT_EQ(decodeAnalysed(decodedBits.data(), stored.data(), false, fromAnalysis.data()),
                              graphCount);
                    EXPECT_EQ(fromAnalysis, zone);
                    decodedBits.back() = bitMatrix.back();
                    EXPECT_EQ(decodedBits, bitMatrix);

                    Matrix scratch(zone.size());
                    EXPECT_TRUE(encodedEquals(zone.data(), dim, stored.data()));
                    EXPECT_TRUE(equalsByDecoding(zone.data(), dim, stored.data(), scratch.data()));
                    EXPECT_EQ(encodedEquals(other.data(), dim, stored.data()), other == zone);
                    EXPECT_EQ(equalsByDecoding(other.data(), dim, stored.data(), scratch.data()),
                              other == zone);
                    Words otherBits(bitMatrix.size());
                    uint32_t otherCount = analyseMinimalGraph(other.data(), dim, otherBits.data());
                    // Equality is also decided from an existing analysis of the plain zone: its
                    // bits and edge count are passed in beside the matrix.
                    EXPECT_EQ(encodedEqualsAnalysed(other.data(), dim, otherBits.data(), &otherCount,
                                                    stored.data()),
                              other == zone);

                    EXPECT_EQ(relationToEncoded(other.data(), dim, stored.data(), scratch.data()), plain);
                    // Without a scratch matrix the answer is only whether the first zone is
                    // included. Equal contains the Subset bit and is reported as Subset, while
                    // Superset becomes Different.
                    Relation inexact = relationToEncoded(other.data(), dim, stored.data(), nullptr);
                    EXPECT_EQ(inexact, (plain & Subset) != 0 ? Subset : Different);
                    Relation subsetFirst =
                        relationToEncodedSubsetFirst(other.data(), dim, stored.data(), scratch.data());
                    // This variant may settle for Subset as soon as inclusion is known, so a
                    // caller must not conclude from Subset that the zones differ.
                    EXPECT_TRUE(subsetFirst == plain || (subsetFirst == Subset && plain == Equal));

                    EXPECT_EQ(encodedContainsZero(stored.data()), containsZero(zone.data(), dim));
                    Matrix unionStored = other;
                    // The union replaces its first argument, so the stored and the plain version
                    // each start from a fresh copy of other.
                    convexUnionWithEncoded(unionStored.data(), dim, stored.data(), scratch.data());
                    Matrix unionPlain = other;
                    convexUnion(unionPlain.data(), zone.data(), dim);
                    EXPECT_EQ(unionStored, unionPlain);

                    if (minimalGraph) {
                        // The copy keeps bitMatrix intact for the remaining layouts, whatever the
                        // encoder does with the bits it is given.
                        Words analysedBits = bitMatrix;
                        Words buffer;
                        encodeAnalysed(zone.data(), dim, analysedBits.data(), graphCount, allow16Bit, &buffer,
                                       allocateInVector, 0);
                        // Encoding from a finished analysis must give word for word what encode
                        // produces, so the two can be used interchangeably.
                        EXPECT_EQ(buffer, stored);
                    }
                    // Stops at the first zone that fails; the nested loops would otherwise repeat
                    // the same fault for hundreds of combinations.
                    if (::testing::Test::HasFailure()) return;
                }
            }
        }
    }
    // The seven codes 0 to 6 must each turn up. If a changed shape list or seed no longer reaches
    // one of them, this fails even though every round trip passed.
    EXPECT_EQ(formsSeen, (std::set<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(EncodedDBM, SmallZonesHaveFixedWords) {
    struct Case {
        const char* name;
        uint32_t dim;
        Matrix zone;
        bool minimalGraph;
        bool allow16Bit;
        Words words;
    };
    const Matrix classZone = closedZone(3, {{1, 2, le(3)}, {2, 1, le(-3)}});
    // The low 16 bits of the first word are the dimension. 0x10000 marks 16-bit values, 0x40000 a
    // minimal graph, and a small edge count sits from bit 22 up. Values follow row by row without
    // the diagonal, and 16-bit pairs fill the lower half first. In the bit matrix entry i, j is
    // bit i * dim + j, so x1 <= 0 in dimension 3 is bit 3, or 0b1000. Infinity is 32766 in 16
    // bits, so a finite raw 32766 forces 32-bit values.
    const Case cases[] = {
        {"dimension 1", 1, {le(0)}, true, true, {1}},
        {"dimension 2 from zero on", 2, {le(0), le(0), INF, le(0)}, false, false, {0x60002}},
        {"dimension 2 is 16-bit even when not allowed",
         2,
         {le(0), le(-1), le(5), le(0)},
         false,
         false,
         {0x10002, 0xffffu | uint32_t{11} << 16}},
        {"dimension 2 with a value beyond 16 bits",
         2,
         {le(0), le(-20000), INF, le(0)},
         true,
         true,
         {2, static_cast<uint32_t>(le(-20000)), static_cast<uint32_t>(INF)}},
        {"all non-negative valuations", 5, closedZone(5, {}), true, false, {0x60005}},
        {"x1 == 0 keeps only x1 <= 0",
         3,
         closedZone(3, {{1, 0, le(0)}}),
         true,
         false,
         {3 | 0x40000 | 1u << 22, 1, 0b1000}},
        {"x1 == 0 in 16 bits",
         3,
         closedZone(3, {{1, 0, le(0)}}),
         true,
         true,
         {3 | 0x50000 | 1u << 22, 1, 0b1000}},
        {"x1 - x2 == 3 keeps the cycle of its class",
         3,
         classZone,
         true,
         false,
         {3 | 0x40000 | 3u << 22, static_cast<uint32_t>(le(-3)), static_cast<uint32_t>(le(3)),
          static_cast<uint32_t>(le(-3)), 0b10100010}},
        {"full copy in 32 bits",
         3,
         classZone,
         false,
         false,
         {3, static_cast<uint32_t>(le(-3)), 1, INF, static_cast<uint32_t>(le(3)), INF,
          static_cast<uint32_t>(le(-3))}},
        {"full copy in 16 bits",
         3,
         classZone,
         false,
         true,
         {3 | 0x10000, (static_cast<uint32_t>(le(-3)) & 0xffff) | 1u << 16, 32766 | 7u << 16,
          32766 | (static_cast<uint32_t>(le(-3)) & 0xffff) << 16}},
        {"raw 32766 needs 32 bits",
         3,
         closedZone(3, {{1, 0, 32766}}),
         false,
         true,
         {3, 1, 1, 32766, 32766, INF, INF}},
        {"raw -32767 needs 32 bits",
         3,
         closedZone(3, {{0, 1, -32767}}),
         false,
         true,
         {3, static_cast<uint32_t>(-32767), 1, INF, INF, INF, INF}},
        {"raw 32765 fits 16 bits",
         3,
         closedZone(3, {{1, 0, 32765}}),
         false,
         true,
         {3 | 0x10000, 1 | 1u << 16, 32765 | 32765u << 16, 32766 | 32766u << 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encoded(c.zone, c.dim, c.minimalGraph, c.allow16Bit), c.words);
        Matrix decoded(c.zone.size());
        // Decodes the literal words of the table, not the encoder's output, so a matching mistake
        // in both directions cannot cancel out.
        decode(decoded.data(), c.words.data());
        EXPECT_EQ(decoded, c.zone);
    }
    Words bits(1);
    // x1 - x2 == 3 needs both directions, and x1 >= 3 ties the class to clock 0. The bound x2 >= 0
    // follows from these and is left out, so three edges remain.
    EXPECT_EQ(analyseMinimalGraph(classZone.data(), 3, bits.data()), 3u);
    uint32_t pairs[3];
    // Each pair packs the row into the low half and the column into the high half of a word. The
    // pairs come in matrix order: entries 1, 5 and 7 give (0, 1), (1, 2) and (2, 1).
    listGraphPairs(bits.data(), 3, pairs, 3);
    EXPECT_EQ(std::vector<uint32_t>(pairs, pairs + 3),
              (std::vector<uint32_t>{0 | 1u << 16, 1 | 2u << 16, 2 | 1u << 16}));
}

// n clocks pairwise x_i - x_j <= 1 give n (n - 1) edges that no third clock implies; `lowerBounds`
// of them also get x_i >= 1. Dimension 40 keeps the bit matrix smaller than the full copy.
Matrix denseGraphZone(uint32_t denseClocks, uint32_t lowerBounds) {
    const uint32_t dim = 40;
    Matrix zone(dim * dim);
    setInit(zone.data(), dim);
    for (uint32_t i = 1; i <= denseClocks; ++i) {
        for (uint32_t j = 1; j <= denseClocks; ++j) {
            if (i != j) zone[i * dim + j] = le(1);
        }
    }
    for (uint32_t i = 1; i <= lowerBounds; ++i)
        zone[i] = le(-1);
    // The entries above were written directly, and the analysis behind the encoding expects a
    // closed matrix.
    EXPECT_TRUE(closure(zone.data(), dim));
    return zone;
}

TEST(EncodedDBM, ConstraintCountMovesToTheSecondWordFrom1024On) {
    // 32 clocks give 32 * 31 = 992 differences, and 31 lower bounds bring the count to 1023. That
    // is the largest number the ten bits from bit 22 up can hold.
    Matrix small = denseGraphZone(32, 31);
    Words words = encoded(small, 40, true, false);
    EXPECT_EQ(words[0], 40u | 0x40000 | 1023u << 22);
    Matrix large = denseGraphZone(32, 32);
    words = encoded(large, 40, true, false);
    // One more lower bound makes 1024. Bit 21 now says that the count is in the second word, and
    // the ten bits above it stay 0.
    EXPECT_EQ(words[0], 40u | 0x40000 | 1u << 21);
    EXPECT_EQ(words[1], 1024u);
    Matrix decoded(large.size());
    decode(decoded.data(), words.data());
    EXPECT_EQ(decoded, large);
}

TEST(EncodedDBM, OtherDimensionsAreDifferentAndTheDimensionOneHeaderMatchesOnlyItself) {
    Matrix zone = closedZone(3, {{1, 0, le(4)}});
    Words stored = encoded(zone, 3, true, true);
    Matrix larger = closedZone(4, {{1, 0, le(4)}});
    // Large enough for dimension 4, the larger of the two sides compared here.
    Matrix scratch(16);
    EXPECT_FALSE(encodedEquals(larger.data(), 4, stored.data()));
    EXPECT_EQ(relationToEncoded(larger.data(), 4, stored.data(), scratch.data()), Different);

    // Dimension 1 has no off-diagonal entry, so its header is the whole encoding.
    const Words one = {1};
    Matrix reference = {le(0)};
    EXPECT_TRUE(encodedEquals(reference.data(), 1, one.data()));
    EXPECT_EQ(relationToEncoded(reference.data(), 1, one.data(), scratch.data()), Equal);
    // Even here equality cannot be reported without a scratch matrix, and the same zone comes back
    // as Subset.
    EXPECT_EQ(relationToEncoded(reference.data(), 1, one.data(), nullptr), Subset);
    EXPECT_FALSE(encodedEquals(zone.data(), 3, one.data()));
    EXPECT_TRUE(encodedContainsZero(one.data()));
    EXPECT_EQ(encodedFormCode(one.data()), 0u);
}

using EncodedDBMDeathTest = ::testing::Test;

// Kinds 2 and 3: an index list without a minimal graph.
TEST(EncodedDBMDeathTest, InvalidFormsEndTheProcessWithTheirOwnMessage) {
    const Words kindTwo = {3 | 0x20000, 0, 0, 0, 0, 0, 0};
    const Words kindThree = {3 | 0x30000, 0, 0, 0, 0};
    Matrix zone = closedZone(3, {});
    Matrix scratch(9);
    Words bits(1);
    // The plain zone and its analysis are valid, so the stored header is the one thing each
    // operation below can object to.
    uint32_t count = analyseMinimalGraph(zone.data(), 3, bits.data());
    // The pattern is anchored at both ends: the coloured line must be the entire error output, and
    // the operation named in it tells the callers apart.
    auto message = [](const char* operation) {
        return std::string("^\x1b\\[1;31mKalvex [^ ]+ fatal error: invalid encoded DBM to ") + operation +
               "\x1b\\[0;0m\n$";
    };
    // Asking for the form code does not end the process. Both bad kinds share code 7, one past the
    // valid codes, so a caller can test a stored zone before using it.
    EXPECT_EQ(encodedFormCode(kindTwo.data()), 7u);
    EXPECT_EQ(encodedFormCode(kindThree.data()), 7u);
    EXPECT_EXIT(decode(scratch.data(), kindThree.data()), ::testing::ExitedWithCode(2), message("read"));
    const uint32_t* stored = kindTwo.data();
    EXPECT_EXIT(decode(scratch.data(), stored), ::testing::ExitedWithCode(2), message("read"));
    EXPECT_EXIT(decodeAnalysed(bits.data(), stored, false, scratch.data()), ::testing::ExitedWithCode(2),
                message("read"));
    EXPECT_EXIT(encodedContainsZero(stored), ::testing::ExitedWithCode(2), message("test"));
    EXPECT_EXIT(encodedEquals(zone.data(), 3, stored), ::testing::ExitedWithCode(2), message("compare with"));
    EXPECT_EXIT(encodedEqualsAnalysed(zone.data(), 3, bits.data(), &count, stored),
                ::testing::ExitedWithCode(2), message("compare with"));
    EXPECT_EXIT(equalsByDecoding(zone.data(), 3, stored, scratch.data()), ::testing::ExitedWithCode(2),
                message("compare with"));
    EXPECT_EXIT(relationToEncoded(zone.data(), 3, stored, nullptr), ::testing::ExitedWithCode(2),
                message("compute relation with"));
    EXPECT_EXIT(relationToEncodedSubsetFirst(zone.data(), 3, stored, scratch.data()),
                ::testing::ExitedWithCode(2), message("compute relation with"));
}

}  // namespace
}  // namespace dbm
