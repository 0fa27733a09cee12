/*
 * Checks that a discrete storage turns integer vectors into handles and back, keeps equal vectors
 * only once and picks the expected layout for each. A typical test stores a vector together with a
 * hash, then examines the handle through decode and equals, and some measure the memory taken with
 * wordsTakenBy. Storage and measurement share one allocator, so what a test has stored before
 * affects what it can measure. The parameterised tests run once for each kind of storage, while
 * the others fix the kind or list it in their cases.
 */
#include "runtime/discrete_storage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/base/data_allocator.h"
#include "foundation/base/exceptions.h"
#include "foundation/base/murmur_hash.h"

namespace {

using storage::DiscreteStorage;
using storage::StorageHandle;
using Vector = std::vector<int32_t>;

enum Kind : int32_t { copying = 0, compressed = 1 };

uint32_t hashOf(const Vector& values) {
    return base::murmurHash2(values.data(), values.size() * sizeof(int32_t), 0);
}

// Words the allocator hands out while `action` runs: the distance its bump pointer moves (a fresh
// allocator has no free blocks to hand out instead).
uint64_t wordsTakenBy(base::DataAllocator& allocator, const std::function<void()>& action) {
    // Allocating two words and giving them straight back reads the bump pointer without moving it,
    // so two probes differ by just what the action took. Subtracting uint32_t pointers counts
    // words, not bytes.
    auto nextBlock = [&allocator] {
        uint32_t* probe = allocator.allocate(2);
        allocator.deallocate(probe, 2);
        return probe;
    };
    uint32_t* before = nextBlock();
    action();
    return static_cast<uint64_t>(nextBlock() - before);
}

const uint32_t* keyWordOf(StorageHandle handle) {
    // Valid only for the handle of a block, which is the address of its key word, with the next
    // pointer lying before it. A handle that carries its values inside is no address.
    return reinterpret_cast<const uint32_t*>(handle);
}

Vector decoded(const DiscreteStorage& storage, StorageHandle handle, size_t room) {
    // The filler makes places that decode never wrote stand out, where zeros could pass for stored
    // values. room must be at least the stored count, because decode writes into this buffer.
    Vector out(room + 1, 0x5a5a5a5a);
    out.resize(storage.decode(out.data(), handle));
    return out;
}

class DiscreteStorageTest : public testing::TestWithParam<Kind> {
  protected:
    // Declared before the storage, since members are initialised in this order and the factory
    // needs the allocator.
    base::Handle<base::DataAllocator> allocator = new base::DataAllocator;
    base::Handle<DiscreteStorage> storage = storage::createDiscreteStorage(allocator.get(), 0, GetParam());
};

TEST(CompressIntStorage, SmallVectorsLiveInsideTheHandleWithoutAllocation) {
    struct Case {
        Vector values;
        StorageHandle handle;
    };
    // A run is (count << 2) | 1, with the top bit set for -1: three zeros give 13. Packed fields
    // have 2 in bits 0-1, the width exponent in bits 2-3, then the count, then the fields. So {1,
    // -2, 0} gives 0x936: exponent 1, count 3, and from bit 8 the fields 01, 10 and 00. A single
    // value uses exponent 3 with count 0: (5 << 6) | 0xe = 0x14e.
    const Case cases[] = {
        {{0, 0, 0}, 13},              // run of zeros
        {{-1, -1}, 0x80000009},       // run of -1
        {{-1}, 0x80000005},           // a single -1 is a run
        {{5}, 0x14e},                 // single value
        {{-3}, 0xffffff4e},           // single value, (-3 << 6) | 0xe
        {{-0x2000000}, 0x8000000e},   // the smallest single value
        {{0, -1, 0, -1}, 0x1442},     // 1-bit fields from bit 9
        {{1, -2, 0}, 0x936},          // 2-bit fields from bit 8
        {{7, -8}, 0x43aa},            // 4-bit fields from bit 7
        {{100, -100, 5}, 0x167193e},  // 8-bit fields from bit 6
        {{0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1},
         0x80000000 | 0x400 | (23 << 4) | 2},  // 23 one-bit fields fill the handle
    };
    base::Handle<base::DataAllocator> allocator = new base::DataAllocator;
    base::Handle<DiscreteStorage> storage = storage::createDiscreteStorage(allocator.get(), 0, compressed);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.values));
        StorageHandle handle = 0;
        EXPECT_EQ(
            wordsTakenBy(*allocator,
                         [&] { handle = storage->store(c.values.data(), c.values.size(), 0x12345678); }),
            0u);
        EXPECT_EQ(handle, c.handle);
        EXPECT_EQ(decoded(*storage, handle, c.values.size()), c.values);
    }
}

TEST(CompressIntStorage, VectorsBeyondTheInlineFormsGoToBlocksOfTheNarrowestWidth) {
    struct Case {
        Vector values;
        uint32_t exponent;
        uint32_t blockWords;  // next pointer, key and packed fields, rounded up to an even count
    };
    // The widest value sets the field width, 1 << exponent bits. {100, -100, 5, 1} fits one word
    // of 8-bit fields, so 2 + 1 + 1 = 4 words. 200 is above 127 and moves to 16 bits; 0x8000 is
    // above 0x7fff and moves to 32. The 24 values of 0 and -1 get 2-bit fields, not 1-bit ones: 48
    // bits need two words, and 2 + 1 + 2 = 5 is rounded up to 6.
    const Case cases[] = {
        {{100, -100, 5, 1}, 3, 4},
        {{-1, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 6},
        {{1, -2, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, 4},
        {{7, -8, 1, 2, 3, 4, 5}, 2, 4},
        {{200, -3}, 4, 4},
        {{-0x8000, 0x7fff, 1}, 4, 6},
        {{0x8000, 1}, 5, 6},
        {{0x2000000}, 5, 4},
        {{-0x2000001, 5}, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.values));
        // A new allocator for each case has no freed blocks, which wordsTakenBy needs for its
        // count.
        base::Handle<base::DataAllocator> allocator = new base::DataAllocator;
        base::Handle<DiscreteStorage> storage =
            storage::createDiscreteStorage(allocator.get(), 0, compressed);
        StorageHandle handle = 0;
        EXPECT_EQ(
            wordsTakenBy(*allocator, [&] { handle = storage->store(c.values.data(), c.values.size(), 7); }),
            c.blockWords);
        // A block address is a multiple of 8, whereas the inline handles above have a non-zero
        // value in their low three bits, so the two forms cannot be confused.
        ASSERT_EQ(handle % 8, 0u);
        uint32_t key = *keyWordOf(handle);
        // The key word holds the width exponent in bits 0-2, the flag for a separate count word in
        // bit 3 and the count in bits 5-15, which reaches up to 2047.
        EXPECT_EQ(key & 7, c.exponent);
        EXPECT_EQ((key >> 5) & 0x7ff, c.values.size());
        EXPECT_EQ(key & 8, 0u);
        EXPECT_EQ(decoded(*storage, handle, c.values.size()), c.values);
    }
}

// Every form of both storages: runs, single values, inline fields of each width, blocks of each width.
const std::vector<Vector>& formsOfEveryWidth() {
    static const std::vector<Vector> vectors = [] {
        std::vector<Vector> all = {
            {0},
            {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
            {-1, -1, -1},
            {42},
            {-1000000},
            {0x7fffffff},
            {static_cast<int32_t>(0x80000000)},
            {-1, 0, -1, -1, 0},
            {1, -2, 0, 1, -1, 0},
            {7, -8, 3, -4},
            {127, -128, 0},
            {127, -128, 0, 5},
            {1, 0, -1, -2, 1, 0, -1, -2, 1, 0, -1, -2, 1, 0, -1, -2, 1, 0, -1},
            {-8, 7, 0, 1, 2, 3, 4, 5, 6, 7, -8, -7, -6, -5, -4, -3, -2, -1},
            {32767, -32768, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
            {0x7fffffff, static_cast<int32_t>(0x80000000), 0, -1, 12345678},
        };
        // These 150 values run from -1 to 10. As 10 does not fit a signed 4-bit field, the
        // compressed kind needs 8 bits each, which spreads the fields over 38 words.
        Vector mostlySmall;
        for (int32_t i = 0; i < 150; ++i)
            mostlySmall.push_back(i % 20 == 0 ? -1 : i % 11);
        all.push_back(mostlySmall);
        return all;
    }();
    return vectors;
}

TEST_P(DiscreteStorageTest, DecodeGivesBackEveryFormAndEqualsRecognisesIt) {
    for (const Vector& values : formsOfEveryWidth()) {
        SCOPED_TRACE(testing::PrintToString(values));
        StorageHandle handle = storage->store(values.data(), values.size(), hashOf(values));
        EXPECT_EQ(decoded(*storage, handle, values.size()), values);
        EXPECT_TRUE(storage->equals(values.data(), values.size(), handle));

        Vector shorter(values.begin(), values.end() - 1);
        EXPECT_FALSE(storage->equals(shorter.data(), shorter.size(), handle));
        // Repeating the last value turns three -1 into four, so for a run only the count tells the
        // two apart.
        Vector longer = values;
        longer.push_back(values.back());
        EXPECT_FALSE(storage->equals(longer.data(), longer.size(), handle));
        // The steps from 16 upwards leave the low bits alone: 5 + 16 = 21 has the same low four
        // bits as 5, so comparing just the packed field would take them for equal.
        for (int32_t change : {1, 16, 256, 0x10000, 0x1000000}) {
            // A value equal to the stored one in its low bits only still differs.
            Vector changed = values;
            // The sum is formed unsigned because 0x7fffffff + 1 would overflow as a signed value,
            // which is undefined.
            changed.back() = static_cast<int32_t>(static_cast<uint32_t>(changed.back()) + change);
            EXPECT_FALSE(storage->equals(changed.data(), changed.size(), handle)) << change;
            changed = values;
            changed.front() = static_cast<int32_t>(static_cast<uint32_t>(changed.front()) - change);
            EXPECT_FALSE(storage->equals(changed.data(), changed.size(), handle)) << change;
        }
    }
}

TEST_P(DiscreteStorageTest, EqualVectorsWithEqualHashesShareOneHandle) {
    for (const Vector& values : formsOfEveryWidth()) {
        SCOPED_TRACE(testing::PrintToString(values));
        uint32_t hash = hashOf(values);
        StorageHandle first = storage->store(values.data(), values.size(), hash);
        // The copy lies at another address, so the shared handle can only come from comparing
        // contents.
        Vector copy = values;
        uint64_t words = wordsTakenBy(
            *allocator, [&] { EXPECT_EQ(storage->store(copy.data(), copy.size(), hash), first); });
        EXPECT_EQ(words, 0u);
    }
    std::vector<StorageHandle> handles;
    for (const Vector& values : formsOfEveryWidth())
        handles.push_back(storage->store(values.data(), values.size(), hashOf(values)));
    for (size_t i = 0; i < handles.size(); ++i) {
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(handles[i], handles[j]) << i << " " << j;
    }
}

TEST_P(DiscreteStorageTest, NullHandleIsTheEmptyVectorOnly) {
    EXPECT_EQ(storage->store(nullptr, 0, 99), 0u);
    EXPECT_TRUE(storage->equals(nullptr, 0, 0));
    const int32_t zero = 0;
    EXPECT_FALSE(storage->equals(&zero, 1, 0));
    // One zero is not the empty vector: the compressed kind gives it (1 << 2) | 1 = 5, which keeps
    // 0 free for the vector without values.
    StorageHandle single = storage->store(&zero, 1, 99);
    EXPECT_NE(single, 0u);
    EXPECT_FALSE(storage->equals(nullptr, 0, single));
    int32_t untouched = 17;
    EXPECT_EQ(storage->decode(&untouched, 0), 0u);
    EXPECT_EQ(untouched, 17);
}

TEST(DiscreteStorage, CountWordAppearsPastTheLargestKeyCount) {
    struct Case {
        Kind kind;
        uint32_t count;
        uint64_t words;  // next pointer, key, [count], values
        uint32_t countWordFlag;
    };
    // Values that need full words, so the block grows by exactly the count word.
    const Case cases[] = {
        {compressed, 2047, 2 + 1 + 2047, 0},
        {compressed, 2048, 2 + 1 + 1 + 2048, 8},
        {copying, 0x7fff, 2 + 1 + 0x7fff, 0},
        {copying, 0x8000, 2 + 1 + 1 + 0x8000, 0x8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.count << " values");
        base::Handle<base::DataAllocator> allocator = new base::DataAllocator;
        base::Handle<DiscreteStorage> storage = storage::createDiscreteStorage(allocator.get(), 0, c.kind);
        Vector values(c.count);
        // Each value is at least 0x10000 and so too wide for 16 bits, which makes the compressed
        // kind use one full word per value as well.
        for (uint32_t i = 0; i < c.count; ++i)
            values[i] = static_cast<int32_t>(0x10000 + i * 7919);
        StorageHandle handle = 0;
        // The sums are 2050, 2052, 32770 and 32772, all even already. One value more thus costs
        // two words, the value and the count word.
        EXPECT_EQ(wordsTakenBy(*allocator, [&] { handle = storage->store(values.data(), c.count, 5); }),
                  c.words + (c.words & 1));
        EXPECT_EQ(*keyWordOf(handle) & c.countWordFlag, c.countWordFlag);
        if (c.countWordFlag != 0) {
            EXPECT_EQ(keyWordOf(handle)[1], c.count);
        }
        EXPECT_EQ(decoded(*storage, handle, c.count), values);
        EXPECT_TRUE(storage->equals(values.data(), c.count, handle));
        EXPECT_EQ(storage->store(values.data(), c.count, 5), handle);
        // Only the lowest bit of the last value changes, so equals has to compare right to the end
        // of the block.
        values.back() ^= 1;
        EXPECT_FALSE(storage->equals(values.data(), c.count, handle));
    }
}

TEST_P(DiscreteStorageTest, EntriesStoredBeforeTableDoublingsAreStillFound) {
    // growShift 4 doubles the table at 4096, 8192 and 16384 entries. The hashes share their low 16
    // bits: every entry starts in one bucket and only the split bits taken from the key words spread
    // them.
    base::Handle<DiscreteStorage> growing = storage::createDiscreteStorage(allocator.get(), 4, GetParam());
    constexpr int32_t count = 20000;
    auto vectorOf = [](int32_t i) { return Vector{i, 1000 + i, -i, 70000}; };
    // i stays below 65536, so the shift loses nothing: 1 gives 0x11234 and 2 gives 0x21234,
    // different hashes with the same low half.
    auto hashOfIndex = [](int32_t i) { return (static_cast<uint32_t>(i) << 16) | 0x1234; };
    std::vector<StorageHandle> handles;
    for (int32_t i = 0; i < count; ++i) {
        Vector values = vectorOf(i);
        handles.push_back(growing->store(values.data(), values.size(), hashOfIndex(i)));
    }
    // This second pass runs after the last doubling. An entry the table had lost would be stored
    // anew and come back with another handle.
    for (int32_t i = 0; i < count; ++i) {
        Vector values = vectorOf(i);
        ASSERT_EQ(growing->store(values.data(), values.size(), hashOfIndex(i)), handles[i]) << i;
        ASSERT_TRUE(growing->equals(values.data(), values.size(), handles[i])) << i;
        ASSERT_EQ(decoded(*growing, handles[i], values.size()), values) << i;
    }
}

TEST_P(DiscreteStorageTest, ClearForgetsEveryEntry) {
    // 0x12345 needs 32-bit fields, so both kinds put this vector in a block. An inline handle
    // depends on the values alone and would be the same after clear.
    const Vector values = {300, -2, 0x12345};
    StorageHandle before = storage->store(values.data(), values.size(), 11);
    // release leaves the entry in the table, as the next store still finds it; clear is what makes
    // the store after it build a new block.
    storage->release(before);
    EXPECT_EQ(storage->store(values.data(), values.size(), 11), before);
    storage->clear();
    StorageHandle after = storage->store(values.data(), values.size(), 11);
    EXPECT_NE(after, before);
    EXPECT_EQ(decoded(*storage, after, values.size()), values);
}

TEST(DiscreteStorage, FactoryChoosesTheFormByKindAndRefusesBadGrowthShifts) {
    base::Handle<base::DataAllocator> allocator = new base::DataAllocator;
    const Vector zeros = {0, 0, 0};
    // 13 is the inline form of three zeros, so it tells the compressed kind apart. Kinds 2 and -1
    // are accepted too, but do not give that form.
    for (int32_t kind : {0, 1, 2, -1}) {
        base::Handle<DiscreteStorage> storage = storage::createDiscreteStorage(allocator.get(), 0, kind);
        StorageHandle handle = storage->store(zeros.data(), zeros.size(), 1);
        EXPECT_EQ(handle == 13, kind == 1) << kind;
    }
    EXPECT_THROW(storage::createDiscreteStorage(allocator.get(), -1, 1), Bug);
    EXPECT_THROW(storage::createDiscreteStorage(allocator.get(), 32, 0), Bug);
    // The storages made in the loop have given up their references by now, and the two refused
    // calls must not have left one behind.
    EXPECT_EQ(allocator->getReferenceCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, DiscreteStorageTest, testing::Values(copying, compressed),
                         [](const testing::TestParamInfo<Kind>& info) {
                             // The name becomes part of the test's name, where gtest accepts only
                             // letters, digits and underscores.
                             return std::string(info.param == compressed ? "Compressed" : "Copying");
                         });

}  // namespace
