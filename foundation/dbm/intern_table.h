// The process-wide table of shared matrices: equal bodies collapse into one interned body.
//
// Buckets are chains of bodies doubly linked through their next and back fields, selected by the
// low bits of the hash of the entries. An interned body keeps bits 15-30 of its hash in its info
// word, so a chain is scanned comparing one word before the entries, and the table doubles without
// hashing anything again. Two interned bodies are never equal.
#ifndef KALVEX_FOUNDATION_DBM_INTERN_TABLE_H
#define KALVEX_FOUNDATION_DBM_INTERN_TABLE_H

#include <cstdint>

#include "foundation/dbm/matrix_body.h"

namespace dbm {

struct InternTable {
    static constexpr uint32_t initialMask = 0x7fff;
    // The table stops doubling at 2^26 buckets; longer chains are accepted beyond that.
    static constexpr uint32_t defaultMaxMask = 0x3ffffff;

    InternTable();
    ~InternTable();
    InternTable(const InternTable&) = delete;
    InternTable& operator=(const InternTable&) = delete;

    // Enters a live, non-interned body, or finds an equal interned one. Returns the body the holder
    // must use: the given body (now interned), or the equal one with one more count, in which case
    // the given body lost the holder's count (and went back to its free list if that was the last).
    MatrixBody* intern(MatrixBody* body);

    // Takes an interned body out of its chain and clears its interned bit.
    void unlink(MatrixBody* body) noexcept;

    // Number of interned bodies.
    uint32_t count = 0;
    // Number of buckets minus one.
    uint32_t mask = initialMask;
    // The table doubles when count exceeds mask >> shift.
    uint32_t shift = 0;
    bool mayGrow = true;
    // Doubling stops once mask reaches this value.
    uint32_t maxMask = defaultMaxMask;
    MatrixBody** buckets;
};

InternTable& internTable();

}  // namespace dbm

#endif
