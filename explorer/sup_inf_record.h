// The running answer of one supremum or infimum expression of a query.
//
// The job driver fills one record per expression before the search and prints the result after it;
// the search's supremum and infimum goal stages raise or lower it as states are reached. Values are
// plain signed integers (raw bounds for clocks).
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
};

// The job driver's name for the same record.
using SupInfBound = SupInfRecord;

#endif
