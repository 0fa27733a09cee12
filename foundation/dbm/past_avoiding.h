// Predecessors that avoid a zone: the valuations from which some delay leads into the federation
// (the good zone) without the delay path passing through a bad zone.
//
// For one good DBM g and one bad DBM b the answer is
//     (down(g) minus down(b))  united with  down((down(b) intersected with g) minus b):
// a valuation that cannot reach b at all is safe, and so is one that delays to a point of g lying in
// down(b) but outside b: a delay line meets the convex b in one segment, and a point that can still
// reach b but is not in it lies before that segment. An optional raw DBM I restricts every past taken.
#ifndef KALVEX_FOUNDATION_DBM_PAST_AVOIDING_H
#define KALVEX_FOUNDATION_DBM_PAST_AVOIDING_H

#include <cstdint>

#include "foundation/dbm/federation.h"
#include "foundation/dbm/matrix_handle.h"
#include "foundation/dbm/raw_bound.h"

namespace dbm {

// The federation becomes its past avoiding the bad DBM, every past restricted to `restriction`
// (a raw DBM of the federation's dimension, or null for none).
void pastAvoiding(fed_t& federation, const matrix_t& bad, const RawBound* restriction = nullptr);
// The same with the bad DBM given as raw bounds (closed, non-empty, of the federation's dimension).
void pastAvoiding(fed_t& federation, const RawBound* bad, uint32_t dim,
                  const RawBound* restriction = nullptr);
// The past avoiding every DBM of the bad federation: per good DBM, the results for the bad DBMs it
// can reach are intersected.
void pastAvoiding(fed_t& federation, const fed_t& bad, const RawBound* restriction = nullptr);

// Whether `inner` lies inside the past of `good` avoiding `bad`. A true answer is exact; the early
// checks compare DBM by DBM, so the answer may be false for an `inner` covered only by several DBMs.
bool includedInPastAvoiding(const fed_t& inner, const fed_t& good, const fed_t& bad);

}  // namespace dbm

#endif
