// Exact inclusion and relations of federations, and the operations built on them.
//
// The relations of federation.h compare DBM by DBM, so a DBM covered only by the union of several
// DBMs of the other side counts as not included. The forms here are exact: where the cheap tests do
// not settle the answer, they subtract and look whether anything is left.
#ifndef KALVEX_FOUNDATION_DBM_FEDERATION_INCLUSION_H
#define KALVEX_FOUNDATION_DBM_FEDERATION_INCLUSION_H

#include <cstdint>

#include "foundation/dbm/dbm.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/matrix_handle.h"
#include "foundation/dbm/raw_bound.h"

namespace dbm {

// The union of `federation` lies inside the union of `other`.
bool isIncludedIn(const fed_t& federation, const fed_t& other);
// The DBM lies inside the union of the federation.
bool isIncludedIn(const matrix_t& matrix, const fed_t& federation);
// The raw DBM (closed, non-empty) lies inside the union of the federation.
bool containsRaw(const fed_t& federation, const RawBound* matrix, uint32_t dim);

// Exact relations; Different when the dimensions differ.
Relation exactRelation(const fed_t& federation, const fed_t& other);
Relation exactRelation(const fed_t& federation, const matrix_t& matrix);
Relation exactRelation(const fed_t& federation, const RawBound* matrix, uint32_t dim);

// Drops, in list order, each DBM covered by the union of the DBMs still in the list, without
// unsharing the body.
void removeCovered(fed_t& federation);
// Removes every DBM that lies inside some single DBM of `other`.
void removeIncludedInSome(fed_t& federation, const fed_t& other);

// The past of the federation after subtracting a zone, where no DBM leaves through the zone's upper
// bounds (a DBM whose every upper bound lies strictly above the zone's keeps the zone).
void downExcept(fed_t& federation, const RawBound* zone);
void downExcept(fed_t& federation, const matrix_t& zone);
void downExcept(fed_t& federation, const fed_t& zones);

}  // namespace dbm

#endif
