#include "runtime/decoded_zone_cache.h"

namespace storage {

dbm::RawBound* DecodedZoneCache::claim(StorageHandle handle, uint32_t dimension) {
    CachedZone& slot = slots[handle % slotCount];
    size_t entries = size_t{dimension} * dimension;
    // The slot is emptied first: should the buffer fail to grow, no stale zone stays under the handle.
    slot.handle = 0;
    if (slot.matrix.size() < entries) slot.matrix.resize(entries);
    slot.handle = handle;
    slot.dimension = dimension;
    return slot.matrix.data();
}

}  // namespace storage
