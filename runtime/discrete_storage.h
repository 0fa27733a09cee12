// Interning stores for the discrete part of explored states: integer, meta and location vectors.
//
// The passed and waiting lists keep every explored state, so each vector is stored once and named by
// a one-word handle: equal vectors stored with the same hash get the same handle, and a stored
// vector is compared with a live one without being decoded. The caller supplies every hash.
// CopyIntStorage keeps the words as they are. CompressIntStorage keeps runs of 0 or -1, single
// values and up to 23 short values inside the handle itself (no block at all), and packs longer
// vectors into fields of the fewest bits the values need. Entries are never freed one by one: they
// stay with the allocator until it is reset.
//
// A stored entry is {next (pointer), key, [count], words}; a block handle is the address of its key
// word, which is 8-byte aligned, so its two low bits are 0. The key holds the upper 16 bits of the
// hash in bits 16-31; in CopyIntStorage bits 0-14 hold the count up to 0x7fff, else bit 15 is set
// and the count is in the next word. Handle forms of CompressIntStorage (the low 32 bits of the handle; the
// upper bits are 0 for every form but a block address):
//   0                       the empty vector
//   tag 01                  a run: count in bits 2-30, every value -1 when bit 31 is set, else 0
//   tag 10, count field 0   one value in bits 6-31 (arithmetic shift right by 6)
//   tag 10                  w in bits 2-3, count in bits 4 .. 8-w, then fields of 2^w bits from
//                           bit 9-w, first value lowest
//   tag 00                  a block: key bits 0-2 the field width exponent E (fields of 2^E bits,
//                           never straddling words, sign-extended when read; E = 5 keeps the words),
//                           bits 5-15 the count up to 2047, else bit 3 set and the count in the
//                           next word
#ifndef KALVEX_RUNTIME_DISCRETE_STORAGE_H
#define KALVEX_RUNTIME_DISCRETE_STORAGE_H

#include <cstdint>

#include "foundation/base/data_allocator.h"
#include "foundation/base/object.h"
#include "runtime/storage_hash_table.h"
#include "runtime/storage_words.h"

namespace storage {

class DiscreteStorage : public base::Object {
  public:
    // Writes the stored values (out has room for them) and returns their count.
    virtual uint32_t decode(int32_t* out, StorageHandle handle) const = 0;
    // Interns the vector; the empty vector is the null handle and is never stored.
    virtual StorageHandle store(const int32_t* values, uint32_t count, uint32_t hash) = 0;
    // Whether the stored vector has this count and these values.
    virtual bool equals(const int32_t* values, uint32_t count, StorageHandle handle) const = 0;
    // Forgets every entry; handles handed out before are invalid afterwards.
    virtual void clear() = 0;
    // Entries are not freed singly: nothing happens.
    virtual void release(StorageHandle handle) = 0;

  protected:
    explicit DiscreteStorage(base::DataAllocator* allocator) : allocator(allocator) {}

    base::Handle<base::DataAllocator> allocator;
};

class CopyIntStorage : public DiscreteStorage {
  public:
    CopyIntStorage(base::DataAllocator* allocator, int32_t growShift)
        : DiscreteStorage(allocator), table(growShift) {}

    uint32_t decode(int32_t* out, StorageHandle handle) const override;
    StorageHandle store(const int32_t* values, uint32_t count, uint32_t hash) override;
    bool equals(const int32_t* values, uint32_t count, StorageHandle handle) const override;
    void clear() override { table.clear(); }
    void release(StorageHandle) override {}

  protected:
    // The words of the vector (after the count word, if any) follow the key.
    struct StoredVector {
        StoredVector* next;
        uint32_t key;
    };
    // The pointer-sized link, then the key word.
    static constexpr uint32_t linkWords = sizeof(StoredVector*) / sizeof(uint32_t);
    static constexpr uint32_t headerWords = linkWords + 1;

    static uint32_t* keyWord(StorageHandle handle) noexcept { return reinterpret_cast<uint32_t*>(handle); }
    static StorageHandle handleOf(StoredVector* entry) noexcept {
        return reinterpret_cast<StorageHandle>(&entry->key);
    }
    static uint32_t* wordsOf(StoredVector* entry) noexcept { return &entry->key + 1; }

    // A block of headerWords + payloadWords words, linked as the newest entry of its chain.
    StoredVector* newEntry(uint32_t key, uint32_t hash, uint64_t payloadWords);

    StorageHashTable<StoredVector, false> table;
};

class CompressIntStorage : public CopyIntStorage {
  public:
    using CopyIntStorage::CopyIntStorage;

    uint32_t decode(int32_t* out, StorageHandle handle) const override;
    StorageHandle store(const int32_t* values, uint32_t count, uint32_t hash) override;
    bool equals(const int32_t* values, uint32_t count, StorageHandle handle) const override;
};

// kind 1: CompressIntStorage, any other kind: CopyIntStorage. The storage holds a reference to the
// allocator. growShift must lie in 0..31 (Bug otherwise).
base::Handle<DiscreteStorage> createDiscreteStorage(base::DataAllocator* allocator, int32_t growShift,
                                                    int32_t kind);

}  // namespace storage

#endif
