// A small direct-mapped cache of stored zones in decoded, closed form.
//
// Relation tests against a stored zone that its stored constraints cannot settle need the whole
// matrix; the passed list asks about the same few stored zones again and again, so the zone storage
// keeps the last decoded (or stored) zone of each of 373 slots, slot = handle mod 373. A slot keeps
// its buffer when it changes hands, so after the first zones of a dimension nothing is allocated.
#ifndef KALVEX_RUNTIME_DECODED_ZONE_CACHE_H
#define KALVEX_RUNTIME_DECODED_ZONE_CACHE_H

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/dbm/raw_bound.h"
#include "runtime/storage_words.h"

namespace storage {

class DecodedZoneCache {
  public:
    static constexpr uint32_t slotCount = 373;

    struct CachedZone {
        StorageHandle handle = 0;
        uint32_t dimension = 0;
        std::vector<dbm::RawBound> matrix;
    };

    // The cached zone of the handle, or null.
    const CachedZone* find(StorageHandle handle) const noexcept {
        const CachedZone& slot = slots[handle % slotCount];
        return slot.handle == handle && handle != 0 ? &slot : nullptr;
    }

    // Gives the handle's slot to it (dropping whatever zone was there) and returns its buffer of
    // dimension x dimension words, to be filled by the caller.
    dbm::RawBound* claim(StorageHandle handle, uint32_t dimension);

    // Drops the handle's zone, when it is the one cached in its slot.
    void forget(StorageHandle handle) noexcept {
        CachedZone& slot = slots[handle % slotCount];
        if (slot.handle == handle) slot.handle = 0;
    }

    void clear() noexcept {
        for (CachedZone& slot : slots)
            slot.handle = 0;
    }

  private:
    std::array<CachedZone, slotCount> slots;
};

}  // namespace storage

#endif
