// Interning store for the zones of explored states.
//
// Each stored DBM is kept once, in the compact stored form of the zone library (the matrix without
// its diagonal, or only its minimal constraint graph; 16-bit values where every finite bound fits),
// behind a one-word handle with a reference count. The passed list relates live DBMs to stored ones
// without decoding where the stored constraints settle the answer, and through a cache of decoded
// zones where they cannot. A DBM of dimension 1 (the reference clock alone) is not stored: its
// handle is null.
//
// A stored entry is {next, back (pointers), key, encoded DBM}: the key holds the upper 16 bits of the
// hash in bits 16-31 and the reference count in bits 0-15, where 0xffff means the entry stays for
// good. The handle is the address of the encoded DBM. Chains are doubly linked so that an entry whose
// count drops to 0 leaves at once and gives its block back to the allocator.
#ifndef KALVEX_RUNTIME_ZONE_STORAGE_H
#define KALVEX_RUNTIME_ZONE_STORAGE_H

#include <cstdint>
#include <vector>

#include "foundation/base/data_allocator.h"
#include "foundation/base/object.h"
#include "foundation/dbm/dbm.h"
#include "foundation/dbm/encoded_dbm.h"
#include "foundation/dbm/matrix_handle.h"
#include "runtime/decoded_zone_cache.h"
#include "runtime/storage_hash_table.h"
#include "runtime/storage_words.h"

namespace storage {

class ZoneStorage : public base::Object {
  public:
    // out becomes an unshared DBM holding the stored zone; returns its dimension.
    virtual uint32_t decode(dbm::matrix_t& out, StorageHandle handle) = 0;
    // Interns the DBM (a new reference on an equal stored one). Throws Bug for an empty DBM.
    virtual StorageHandle store(const dbm::matrix_t& m, uint32_t hash) = 0;
    // Drops one reference; the entry goes at 0 unless it is permanent.
    virtual void release(StorageHandle handle) = 0;
    // Forgets every entry; handles handed out before are invalid afterwards.
    virtual void clear() = 0;
    // m (non-empty) compared with the stored zone: Equal, Superset when m includes it, Subset when m
    // lies in it, else Different (always for zones of other dimensions; the null handle is the zone
    // of dimension 1). Throws Bug for an empty DBM.
    virtual dbm::Relation relation(const dbm::matrix_t& m, StorageHandle handle) = 0;
    // m becomes the entrywise maximum of itself and the stored zone; nothing for the null handle.
    // Throws Bug for an empty m or one of another dimension.
    virtual void convexUnion(dbm::matrix_t& m, StorageHandle handle) = 0;
};

// The allocator and the hash table of the zone storages.
class AbstractZoneStorage : public ZoneStorage {
  protected:
    struct StoredZone {
        StoredZone* next;
        StoredZone** back;
        uint32_t key;
    };
    // The encoded DBM follows the key word.
    static constexpr uint32_t headerWords = 2 * sizeof(StoredZone*) / sizeof(uint32_t) + 1;
    static constexpr uint32_t countMask = 0xffff;
    static constexpr uint32_t permanentCount = 0xffff;

    AbstractZoneStorage(base::DataAllocator* allocator, int32_t growShift)
        : allocator(allocator), table(growShift) {}

    static const dbm::EncodedDBM* encodedOf(StorageHandle handle) noexcept {
        return reinterpret_cast<const dbm::EncodedDBM*>(handle);
    }
    static StorageHandle handleOf(StoredZone* entry) noexcept {
        return reinterpret_cast<StorageHandle>(&entry->key + 1);
    }
    static StoredZone* entryOf(StorageHandle handle) noexcept {
        return reinterpret_cast<StoredZone*>(reinterpret_cast<uint32_t*>(handle) - headerWords);
    }
    // Drops one reference of a stored entry; true when that freed the entry.
    bool dropReference(StorageHandle handle);

    base::Handle<base::DataAllocator> allocator;
    StorageHashTable<StoredZone, true> table;
};

class DBMStorage : public AbstractZoneStorage {
  public:
    DBMStorage(base::DataAllocator* allocator, int32_t growShift, bool useInt16)
        : AbstractZoneStorage(allocator, growShift), useInt16(useInt16) {}

    uint32_t decode(dbm::matrix_t& out, StorageHandle handle) override;
    StorageHandle store(const dbm::matrix_t& m, uint32_t hash) override;
    void release(StorageHandle handle) override;
    void clear() override;
    dbm::Relation relation(const dbm::matrix_t& m, StorageHandle handle) override;
    void convexUnion(dbm::matrix_t& m, StorageHandle handle) override;

  protected:
    // Interning with the full form or the minimal-graph form.
    template <bool minimalGraph>
    StorageHandle storeAs(const dbm::matrix_t& m, uint32_t hash);

  private:
    // The work matrix, grown to (dim + 2) x (dim + 2) words when dim exceeds its dimension.
    dbm::RawBound* scratchFor(uint32_t dim);

    static constexpr uint32_t initialScratchDimension = 13;

    bool useInt16;
    uint32_t scratchDimension = initialScratchDimension;
    std::vector<dbm::RawBound> scratch =
        std::vector<dbm::RawBound>(initialScratchDimension * initialScratchDimension);
    DecodedZoneCache cache;
    // The minimal graph of the DBM being stored (minimal-graph form only).
    std::vector<uint32_t> graphBits;
};

class MinDBMStorage : public DBMStorage {
  public:
    using DBMStorage::DBMStorage;

    StorageHandle store(const dbm::matrix_t& m, uint32_t hash) override;
};

// kind 0: DBMStorage with 32-bit values, 1: with 16-bit values; 2: MinDBMStorage with 32-bit values,
// 3: with 16-bit values; any other kind: DBMStorage with 16-bit values. The storage holds a reference
// to the allocator. growShift must lie in 0..31 (Bug otherwise).
base::Handle<ZoneStorage> createZoneStorage(base::DataAllocator* allocator, int32_t growShift, int32_t kind);

}  // namespace storage

#endif
