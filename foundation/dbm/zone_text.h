// The readable text of a zone: a conjunction of clock constraints per DBM, a disjunction over a
// federation, with clock names from the model ("(2<=x && x-y<5)", "x==3 || true").
//
// By default a DBM prints the constraints of its minimal graph, so that nothing implied by the
// others is repeated, and without the trivial lower bounds x >= 0; with the all-finite flag it prints
// every finite bound. Either way a clock fixed to a value prints once as x==3, and two clocks at a
// fixed distance as x==y or x-y==2.
#ifndef KALVEX_FOUNDATION_DBM_ZONE_TEXT_H
#define KALVEX_FOUNDATION_DBM_ZONE_TEXT_H

#include <string>

#include "foundation/dbm/clock_accessor.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/matrix_handle.h"

namespace dbm {

// "false" for the empty DBM, "true" when nothing remains to print, else "(" the constraints joined by
// " && " ")".
std::string toString(const matrix_t& matrix, const ClockAccessor& clocks, bool allFinite);
// "false" for a federation without DBMs, else the texts of its DBMs in list order joined by " || ".
std::string toString(const fed_t& federation, const ClockAccessor& clocks, bool allFinite);

}  // namespace dbm

#endif
