// The running answer of one supremum or infimum expression of a query.
//
// The job driver fills one record per expression before the search and prints the result after it;
// the search's supremum and infimum goal stages raise or lower it as states are reached. Values are
// plain signed integers (raw bounds for clocks).
//
// A clock is watched up to a finite bound that the extrapolation keeps it exact below, so that the
// search ends; a supremum seen only beyond that bound, where the extrapolation lost the clock's value,
// is marked for a search with a larger bound rather than recorded.
#ifndef KALVEX_EXPLORER_SUP_INF_RECORD_H
#define KALVEX_EXPLORER_SUP_INF_RECORD_H

#include <cstdint>

struct SupInfRecord {
    // Supremum: the largest value seen so far. Infimum: the smallest value the expression can take.
    int32_t low;
    // Supremum: the largest value the expression can take. Infimum: the smallest value seen so far.
    int32_t high;
    // A reached state has raised low (supremum) or lowered high (infimum) at least once.
    bool seen;
    // Supremum of a clock: a reached state left the clock beyond its watch bound, and no state showed
    // that it grows without bound.
    bool beyondWatchBound = false;
    // The states the search has handed to the goal stage: what a round with this watch bound cost.
    int64_t reached = 0;
};

// The job driver's name for the same record.
using SupInfBound = SupInfRecord;

#endif
