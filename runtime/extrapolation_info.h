// The clock bounds zone extrapolation needs: per clock the largest constant it is compared with from
// below and from above, and the difference constraints between two clocks.
//
// Bounds are plain integers, not raw DBM bounds. A bound only ever rises: a new entry is made for any
// value above minus infinity (dbm::noBound), and an existing one is replaced only by a greater value.
// The clocks of supremum and infimum expressions get the DBM infinity (1073741823). An info collects
// from expressions as an expression visitor and from a network or one location as a model visitor;
// each location keeps one, filled and propagated along the edges when its process is finalised. Where
// the model copies clocks, every info the searches use is closed under the copies.
#ifndef KALVEX_RUNTIME_EXTRAPOLATION_INFO_H
#define KALVEX_RUNTIME_EXTRAPOLATION_INFO_H

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "foundation/dbm/dbm.h"
#include "runtime/clock_copy.h"
#include "runtime/expression.h"
#include "runtime/model_element.h"

class ExtrapolationInfo : public ModelVisitor, public ExpressionVisitor {
  public:
    // Ordered by i, then j, then the raw bound.
    struct ConstraintOrder {
        bool operator()(const dbm::ClockConstraint& a, const dbm::ClockConstraint& b) const noexcept {
            if (a.i != b.i) return a.i < b.i;
            if (a.j != b.j) return a.j < b.j;
            return a.value < b.value;
        }
    };
    // x_i - x_j compared with a fraction by a query; kept apart from the integer differences, since
    // only the zone unit of the check makes it a bound.
    struct FractionalDifference {
        uint32_t i;
        uint32_t j;
        double bound;
        bool strict;
        bool operator==(const FractionalDifference&) const = default;
    };
    using BoundMap = std::map<uint32_t, int32_t>;
    using ConstraintSet = std::set<dbm::ClockConstraint, ConstraintOrder>;
    using ClockSet = std::set<int32_t>;

    // The reference clock bounded by 0 from both sides, nothing else.
    ExtrapolationInfo();

    bool updateLowerBound(uint32_t clock, int32_t value);
    bool updateUpperBound(uint32_t clock, int32_t value);
    // True when this info changed.
    bool merge(const ExtrapolationInfo& other);
    // As merge, but the bounds of the clocks in `except` are not taken; the difference constraints
    // are taken whatever `except` holds.
    bool mergeExcept(const ExtrapolationInfo& other, const ClockSet& except);
    // The bounds that a copy of the `read` clocks into the `written` ones carries back from `from`:
    // every bound of a written clock becomes a bound of each read clock.
    static ExtrapolationInfo transferBounds(const ExtrapolationInfo& from, const ClockSet& written,
                                            const ClockSet& read);
    // Gives each copied clock, to a fixed point, the bounds and difference constraints of the clocks
    // it is copied into: after `y = x`, y holds x's value, so x must be kept as exactly as y is. True
    // when this info changed.
    bool closeUnderCopies(const std::vector<ClockCopy>& copies);
    bool operator==(const ExtrapolationInfo& other) const;

    // The bounds of the whole network are closed under its clock copies.
    void visitSystem(System* system) override;
    void visitLocation(Location* location) override;
    void visitEdge(Edge* edge) override;
    void visitSimpleConstraintExpr(SimpleConstraintExpr* expression) override;
    void visitClockExpr(ClockExpr* expression) override;
    void visitClockSupExpr(ClockSupExpr* expression) override;
    // Both clocks get the bound's magnitude rounded up; two clocks also a fractional difference.
    void visitDoubleClockExpr(DoubleClockExpr* expression) override;

    const BoundMap& getLower() const noexcept { return lower; }
    const BoundMap& getUpper() const noexcept { return upper; }
    const ConstraintSet& getDifferences() const noexcept { return differences; }
    const std::vector<FractionalDifference>& getFractionalDifferences() const noexcept {
        return fractionalDifferences;
    }
    // Integer or fractional difference constraints.
    bool hasDifferences() const noexcept { return !differences.empty() || !fractionalDifferences.empty(); }

  private:
    static bool raise(BoundMap& bounds, uint32_t clock, int32_t value);
    // False when the difference is there already.
    bool addFractionalDifference(const FractionalDifference& difference);

    BoundMap lower;
    BoundMap upper;
    ConstraintSet differences;
    std::vector<FractionalDifference> fractionalDifferences;
};

#endif
