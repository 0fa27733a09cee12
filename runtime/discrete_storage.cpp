/*
 * Interns integer vectors by copying their words unchanged behind a key word. store walks the
 * chain for the caller's hash, compares the key first, then the count word if there is one, then
 * the values, and adds an entry when nothing matches. decode and equals start from the handle,
 * which points at the key, so they need neither the table nor the hash.
 */
#include "runtime/discrete_storage.h"

namespace storage {

namespace {

// A copied vector's key: its count when at most 0x7fff words, else bit 15 with the count in the
// next word.
constexpr uint32_t largestKeyCount = 0x7fff;
constexpr uint32_t countWordFlag = 0x8000;

// A count of 5 goes into the low bits as 5; 40000 exceeds 0x7fff, so just the flag is set and the
// caller must store the count itself.
uint32_t copyKey(uint32_t count, uint32_t hash) noexcept {
    return (hash & keyHashBits) | (count <= largestKeyCount ? count : countWordFlag);
}

}  // namespace

CopyIntStorage::StoredVector* CopyIntStorage::newEntry(uint32_t key, uint32_t hash, uint64_t payloadWords) {
    auto* entry = reinterpret_cast<StoredVector*>(allocateWords(*allocator, headerWords + payloadWords));
    entry->key = key;
    table.insert(entry, hash);
    return entry;
}

StorageHandle CopyIntStorage::store(const int32_t* values, uint32_t count, uint32_t hash) {
    if (count == 0) return 0;
    const uint32_t key = copyKey(count, hash);
    const bool hasCountWord = count > largestKeyCount;
    for (StoredVector* entry = table.chain(hash); entry != nullptr; entry = entry->next) {
        if (entry->key != key) continue;
        const uint32_t* words = wordsOf(entry);
        // Long vectors have the same low key bits, so their counts are compared here; the
        // increment also moves words on to the first value.
        if (hasCountWord && *words++ != count) continue;
        if (sameWords(words, values, count)) return handleOf(entry);
    }
    // Widened to 64 bits so that adding the count word cannot wrap.
    StoredVector* entry = newEntry(key, hash, uint64_t{count} + hasCountWord);
    uint32_t* words = wordsOf(entry);
    if (hasCountWord) *words++ = count;
    copyWords(words, values, count);
    return handleOf(entry);
}

uint32_t CopyIntStorage::decode(int32_t* out, StorageHandle handle) const {
    if (handle == 0) return 0;
    const uint32_t* key = keyWord(handle);
    uint32_t count = *key & largestKeyCount;
    const uint32_t* words = key + 1;
    if ((*key & countWordFlag) != 0) count = *words++;
    copyWords(out, words, count);
    return count;
}

bool CopyIntStorage::equals(const int32_t* values, uint32_t count, StorageHandle handle) const {
    if (handle == 0) return count == 0;
    const uint32_t* key = keyWord(handle);
    const uint32_t* words = key + 1;
    const uint32_t storedCount = (*key & countWordFlag) != 0 ? *words++ : *key & largestKeyCount;
    return storedCount == count && sameWords(words, values, count);
}

base::Handle<DiscreteStorage> createDiscreteStorage(base::DataAllocator* allocator, int32_t growShift,
                                                    int32_t kind) {
    checkGrowShift(growShift);
    if (kind == 1) return new CompressIntStorage(allocator, growShift);
    return new CopyIntStorage(allocator, growShift);
}

}  // namespace storage
