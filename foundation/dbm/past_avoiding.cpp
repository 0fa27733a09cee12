// Pasts of federations that avoid a bad zone.
#include "foundation/dbm/past_avoiding.h"

#include <vector>

#include "foundation/dbm/federation_inclusion.h"
#include "foundation/dbm/federation_intersection.h"
#include "foundation/dbm/federation_subtraction.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/federation_union.h"
#include "foundation/dbm/merge_reduce.h"

namespace dbm {

namespace {

// down(m) intersected with the restriction (possibly empty); m is not empty.
matrix_t restrictedPast(const matrix_t& matrix, const RawBound* restriction) {
    matrix_t past = matrix;
    past.down();
    if (restriction != nullptr) past &= restriction;
    return past;
}

// Appends the fragments and merge-reduces only against them, so earlier DBMs are not compared again.
void appendReduced(fed_t& federation, fed_t& fragments) {
    uint32_t reducedSize = federation.size();
    appendFrom(federation, fragments);
    mergeReduce(federation, reducedSize, 0);
}

// One bad DBM, as a handle or as raw bounds (copied into a handle when first needed); its restricted
// past is computed once, when a good DBM's past first meets it.
class BadZone {
  public:
    BadZone(const matrix_t& bad, const RawBound* restriction)
        : raw(bad.getMatrix()), dim(bad.getDimension()), handle(bad), restriction(restriction) {}
    BadZone(const RawBound* bad, uint32_t dim, const RawBound* restriction)
        : raw(bad), dim(dim), handle(dim), restriction(restriction) {}

    bool isReachedFrom(const matrix_t& goodPast) const {
        return !goodPast.isEmpty() && goodPast.intersects(raw, dim);
    }

    // (goodPast minus down(b)) with down((down(b) & good) minus b), all pasts restricted; the caller
    // has checked that goodPast meets b.
    fed_t avoidedFrom(const matrix_t& good, const matrix_t& goodPast) {
        const matrix_t& badPast = past();
        fed_t result(goodPast);
        if (!badPast.isEmpty()) result -= badPast;
        fed_t throughBad(badPast);
        throughBad &= good;
        throughBad -= handle;
        down(throughBad);
        if (restriction != nullptr) throughBad &= restriction;
        appendReduced(result, throughBad);
        return result;
    }

  private:
    const matrix_t& past() {
        if (!pastKnown) {
            if (handle.isEmpty()) handle.copyFrom(raw, dim);
            badPast = restrictedPast(handle, restriction);
            pastKnown = true;
        }
        return badPast;
    }

    const RawBound* raw;
    uint32_t dim;
    matrix_t handle;
    const RawBound* restriction;
    matrix_t badPast;
    bool pastKnown = false;
};

void pastOnly(fed_t& federation, const RawBound* restriction) {
    down(federation);
    if (restriction != nullptr) federation &= restriction;
}

void avoidOne(fed_t& federation, BadZone& bad, const RawBound* restriction) {
    fed_t result(federation.getDimension());
    for (const matrix_t& good : federation) {
        matrix_t goodPast = restrictedPast(good, restriction);
        fed_t avoiding = bad.isReachedFrom(goodPast) ? bad.avoidedFrom(good, goodPast) : fed_t(goodPast);
        appendReduced(result, avoiding);
    }
    federation = result;
}

// The restricted past of one good DBM avoiding each bad DBM: the intersection of the results for the
// bad DBMs its past meets; the result for the first bad DBM replaces the past instead.
fed_t avoidAll(const matrix_t& good, const matrix_t& goodPast, std::vector<BadZone>& bad) {
    fed_t result(goodPast);
    bool firstBad = true;
    for (BadZone& zone : bad) {
        if (zone.isReachedFrom(goodPast)) {
            if (firstBad) {
                result = zone.avoidedFrom(good, goodPast);
            } else {
                result &= zone.avoidedFrom(good, goodPast);
            }
            if (result.isEmpty()) break;
        }
        firstBad = false;
    }
    return result;
}

}  // namespace

void pastAvoiding(fed_t& federation, const matrix_t& bad, const RawBound* restriction) {
    if (bad.isEmpty()) {
        pastOnly(federation, restriction);
        return;
    }
    if (federation.isEmpty()) return;
    BadZone zone(bad, restriction);
    avoidOne(federation, zone, restriction);
}

void pastAvoiding(fed_t& federation, const RawBound* bad, uint32_t dim, const RawBound* restriction) {
    if (federation.isEmpty()) return;
    BadZone zone(bad, dim, restriction);
    avoidOne(federation, zone, restriction);
}

void pastAvoiding(fed_t& federation, const fed_t& bad, const RawBound* restriction) {
    if (federation.sharesBodyWith(bad)) {
        federation.setEmpty();
        return;
    }
    if (bad.size() == 1) {
        pastAvoiding(federation, *bad.begin(), restriction);
        return;
    }
    if (bad.isEmpty()) {
        pastOnly(federation, restriction);
        return;
    }
    if (federation.isEmpty()) return;
    std::vector<BadZone> zones;
    zones.reserve(bad.size());
    for (const matrix_t& matrix : bad)
        zones.emplace_back(matrix, restriction);
    fed_t result(federation.getDimension());
    for (const matrix_t& good : federation) {
        fed_t avoiding = avoidAll(good, restrictedPast(good, restriction), zones);
        appendReduced(result, avoiding);
    }
    federation = result;
}

bool includedInPastAvoiding(const fed_t& inner, const fed_t& good, const fed_t& bad) {
    if (inner.isEmpty()) return true;
    if (good.isEmpty() || good.sharesBodyWith(bad)) return false;
    fed_t goodPast = good;
    down(goodPast);
    bool inside = (inner.relation(goodPast) & Subset) != 0;
    if (bad.isEmpty() || !inside) return inside;
    // The past of `good` avoiding one bad DBM r:
    // (down(good) minus down(r)) united with down((good & down(r)) minus r).
    auto avoiding = [&](const matrix_t& r) {
        matrix_t badPast = r;
        badPast.down();
        fed_t result = goodPast;
        result -= badPast;
        fed_t throughBad = good;
        throughBad &= badPast;
        throughBad -= r;
        down(throughBad);
        unionFrom(result, throughBad);
        return result;
    };
    fed_t::const_iterator r = bad.begin();
    fed_t safe = avoiding(*r);
    if (++r == bad.end()) return isIncludedIn(inner, safe);
    if ((inner.relation(safe) & Subset) == 0) return false;
    for (; r != bad.end(); ++r) {
        fed_t avoidingThis = avoiding(*r);
        if ((inner.relation(avoidingThis) & Subset) == 0) return false;
        safe &= avoidingThis;
        if (safe.isEmpty()) return false;
    }
    return isIncludedIn(inner, safe);
}

}  // namespace dbm
