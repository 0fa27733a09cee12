/*
 * Keeps zones as encoded, reference-counted blocks and gives out handles to them. Storing searches
 * a hash chain for an equal zone and raises its count, or encodes a new block; releasing lowers
 * the count and frees the block with its last reference. A cache of decoded matrices is filled by
 * store, decode and relation, and reads try it before the encoded form. Handle 0 stands for the
 * zone of dimension 1, which has no block, count or cache entry.
 */
#include "runtime/zone_storage.h"

#include <algorithm>

#include "foundation/base/exceptions.h"

namespace storage {

namespace {

// out takes the closed zone, in its own body when it holds one alone of that dimension.
void holdZone(dbm::matrix_t& out, const dbm::RawBound* closed, uint32_t dim) {
    // Overwriting in place is allowed only when no other holder shares the body; otherwise a new
    // matrix is made and the other holders keep their values.
    if (!out.isEmpty() && out.getDimension() == dim && out.getReferenceCount() == 1) {
        copyWords(out.makeWritable(), closed, size_t{dim} * dim);
    } else {
        out = dbm::matrix_t(closed, dim);
    }
}

void requireZone(const dbm::matrix_t& m, const char* operation) {
    if (m.isEmpty()) throw Bug(std::string("Zone storage: ") + operation + " of an empty DBM");
}

}  // namespace

// Returns true only when the block was freed, which tells the caller to drop the decoded copy. The
// key packs hash bits and count into one word.
bool AbstractZoneStorage::dropReference(StorageHandle handle) {
    StoredZone* entry = entryOf(handle);
    uint32_t count = entry->key & countMask;
    // A count that has reached permanentCount is no longer raised or lowered, so release never
    // frees that block.
    if (count == permanentCount) return false;
    if (count > 1) {
        --entry->key;
        return false;
    }
    // The size is read from the encoding, so it must be computed before the block is given back.
    uint32_t blockWords = headerWords + dbm::getEncodedSize(encodedOf(handle));
    table.unlink(entry);
    allocator->deallocate(reinterpret_cast<uint32_t*>(entry), blockWords);
    return true;
}

// The zone must be closed and not empty. Each successful call adds one reference: storing the same
// zone twice gives the same handle, and it takes two releases to free it.
template <bool minimalGraph>
StorageHandle DBMStorage::storeAs(const dbm::matrix_t& m, uint32_t hash) {
    requireZone(m, "store");
    const uint32_t dim = m.getDimension();
    if (dim == 1) return 0;
    const dbm::RawBound* closed = m.getMatrix();
    uint32_t graphCount = 0;
    if constexpr (minimalGraph) {
        // The minimal graph is analysed once, then used both for the comparisons along the chain
        // and for encoding.
        if (graphBits.size() < dbm::bitMatrixWords(dim)) graphBits.resize(dbm::bitMatrixWords(dim));
        graphCount = dbm::analyseMinimalGraph(closed, dim, graphBits.data());
    }
    const uint32_t hashBits = hash & keyHashBits;
    StoredZone* found = nullptr;
    for (StoredZone* entry = table.chain(hash); entry != nullptr && found == nullptr; entry = entry->next) {
        // A cheap filter: different hash bits rule out equality, while equal ones still need the
        // full comparison.
        if ((entry->key & keyHashBits) != hashBits) continue;
        const dbm::EncodedDBM* encoded = encodedOf(handleOf(entry));
        bool equal;
        if constexpr (minimalGraph) {
            equal = dbm::encodedEqualsAnalysed(closed, dim, graphBits.data(), &graphCount, encoded);
        } else {
            equal = dbm::encodedEquals(closed, dim, encoded);
        }
        if (equal) found = entry;
    }
    if (found != nullptr) {
        if ((found->key & countMask) != permanentCount) ++found->key;
    } else {
        uint32_t* block;
        if constexpr (minimalGraph) {
            block = dbm::encodeAnalysed(closed, dim, graphBits.data(), graphCount, useInt16, allocator.get(),
                                        base::allocateCallback, headerWords);
        } else {
            block = dbm::encode(closed, dim, false, useInt16, allocator.get(), base::allocateCallback,
                                headerWords);
        }
        found = reinterpret_cast<StoredZone*>(block);
        // The encoder left headerWords free at the front for this header; the new entry starts
        // with a count of 1.
        found->key = hashBits | 1;
        table.insert(found, hash);
    }
    // The zone just stored is the one the next relation tests are most likely to meet.
    StorageHandle handle = handleOf(found);
    copyWords(cache.claim(handle, dim), closed, size_t{dim} * dim);
    return handle;
}

StorageHandle DBMStorage::store(const dbm::matrix_t& m, uint32_t hash) {
    return storeAs<false>(m, hash);
}

StorageHandle MinDBMStorage::store(const dbm::matrix_t& m, uint32_t hash) {
    return storeAs<true>(m, hash);
}

void DBMStorage::release(StorageHandle handle) {
    // The cached matrix must go with the block, or a later block that receives the same handle
    // would be read as the old zone.
    if (handle != 0 && dropReference(handle)) cache.forget(handle);
}

void DBMStorage::clear() {
    table.clear();
    cache.clear();
}

uint32_t DBMStorage::decode(dbm::matrix_t& out, StorageHandle handle) {
    if (handle == 0) {
        static constexpr dbm::RawBound referenceClockOnly = dbm::lessEqualZero;
        holdZone(out, &referenceClockOnly, 1);
        return 1;
    }
    if (const DecodedZoneCache::CachedZone* cached = cache.find(handle)) {
        holdZone(out, cached->matrix.data(), cached->dimension);
        return cached->dimension;
    }
    const dbm::EncodedDBM* encoded = encodedOf(handle);
    const uint32_t dim = dbm::getEncodedDimension(encoded);
    // Decodes straight into the cache slot, so the next read of this handle needs no decoding.
    dbm::RawBound* decoded = cache.claim(handle, dim);
    dbm::decode(decoded, encoded);
    holdZone(out, decoded, dim);
    return dim;
}

dbm::RawBound* DBMStorage::scratchFor(uint32_t dim) {
    if (dim > scratchDimension) {
        // Two spare dimensions avoid repeated growth: a request for 5 allocates 49 entries, which
        // also serve 6 and 7. A later, larger request may move the buffer, so earlier pointers
        // must not be kept.
        scratchDimension = dim + 2;
        scratch.resize(size_t{scratchDimension} * scratchDimension);
    }
    return scratch.data();
}

dbm::Relation DBMStorage::relation(const dbm::matrix_t& m, StorageHandle handle) {
    requireZone(m, "relation");
    const uint32_t dim = m.getDimension();
    // The null handle is the zone of the reference clock alone.
    if (handle == 0) return dim == 1 ? dbm::Equal : dbm::Different;
    const dbm::RawBound* live = m.getMatrix();
    if (const DecodedZoneCache::CachedZone* cached = cache.find(handle)) {
        return cached->dimension == dim ? dbm::relation(live, cached->matrix.data(), dim) : dbm::Different;
    }
    // The stored constraints may settle the relation; when they cannot, the stored zone is decoded
    // into the work matrix, whose first entry then reads (<=,0), and kept in the cache.
    dbm::RawBound* work = scratchFor(dim);
    // The work matrix may still hold an earlier zone, so its first entry is reset; otherwise an
    // old (<=,0) would look like a fresh decode and be cached under the wrong handle.
    work[0] = dbm::lessZero;
    dbm::Relation result = dbm::relationToEncoded(live, dim, encodedOf(handle), work);
    if (work[0] == dbm::lessEqualZero) copyWords(cache.claim(handle, dim), work, size_t{dim} * dim);
    return result;
}

void DBMStorage::convexUnion(dbm::matrix_t& m, StorageHandle handle) {
    // Returns before m is checked, so handle 0 leaves any m unchanged.
    if (handle == 0) return;
    requireZone(m, "convex union");
    const uint32_t dim = m.getDimension();
    const dbm::EncodedDBM* encoded = encodedOf(handle);
    if (dbm::getEncodedDimension(encoded) != dim)
        throw Bug("Zone storage: convex union of zones of different dimensions");
    if (const DecodedZoneCache::CachedZone* cached = cache.find(handle)) {
        m |= cached->matrix.data();
        return;
    }
    // Works from the encoded form with scratch space and, unlike relation, does not fill the
    // cache.
    dbm::convexUnionWithEncoded(m.makeWritable(), dim, encoded, scratchFor(dim));
}

base::Handle<ZoneStorage> createZoneStorage(base::DataAllocator* allocator, int32_t growShift, int32_t kind) {
    checkGrowShift(growShift);
    switch (kind) {
        case 0:
            return new DBMStorage(allocator, growShift, false);
        case 2:
            return new MinDBMStorage(allocator, growShift, false);
        case 3:
            return new MinDBMStorage(allocator, growShift, true);
        // Also taken for kind 1 and for unknown kinds, so only the grow shift is validated.
        default:
            return new DBMStorage(allocator, growShift, true);
    }
}

}  // namespace storage
