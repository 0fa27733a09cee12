// Constraint text of DBMs and federations with clock names.
#include "foundation/dbm/zone_text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/base/bit_string.h"
#include "foundation/dbm/bit_words.h"
#include "foundation/dbm/dbm.h"
#include "foundation/dbm/encoded_dbm.h"
#include "foundation/dbm/raw_bound.h"

namespace dbm {

namespace {

const char* comparison(RawBound bound) {
    return isWeak(bound) ? "<=" : "<";
}

// Whether x_i - x_j is fixed: the entry and its opposite meet in one value.
bool fixesDifference(RawBound bound, RawBound opposite) {
    // In a non-empty closed DBM two opposite bounds sum to at least (<=,0), and reach it only when
    // both are weak with opposite values: x-y<=2 with y-x<=-2 gives (<=,0), so x-y is 2. An
    // infinite opposite is ruled out before the addition.
    return opposite != infinity && addBounds(bound, opposite) == lessEqualZero;
}

// Selects the matrix entries to print in the constructor, then turns them into text in write, row
// by row, so the lower bounds in row 0 come first. A fixed pair prints once, from whichever
// selected entry the walk reaches first. write uses up the count in left, so call it only once per
// object.
class ConstraintWriter {
  public:
    ConstraintWriter(const RawBound* dbm, uint32_t dim, const ClockAccessor& clocks, bool allFinite)
        : dbm(dbm), dim(dim), clocks(clocks), selected(std::max<uint32_t>(1, wordsForBits(dim * dim)), 0) {
        if (allFinite) {
            for (uint32_t i = 0; i < dim; ++i) {
                for (uint32_t j = 0; j < dim; ++j) {
                    if (i != j && entry(i, j) != infinity) base::setBit(selected.data(), i * dim + j);
                }
            }
            // Infinite entries are counted too, so this is only a ceiling: dimension 3 gives 6
            // even if fewer bits are set. The loops in write then end by their own limits.
            left = dim * (dim - 1);
        } else {
            left = analyseMinimalGraph(dbm, dim, selected.data());
            left = dropTrivialLowerBounds(dbm, dim, selected.data(), left);
        }
    }

    std::string write() {
        if (left == 0) return "true";
        text.assign(1, '(');
        bool first = true;
        for (uint32_t i = 0; i < dim && left > 0; ++i) {
            for (uint32_t j = 0; j < dim && left > 0; ++j) {
                if (!base::testBit(selected.data(), i * dim + j)) continue;
                if (!first) text += " && ";
                first = false;
                if (i == 0) {
                    writeLowerBound(j);
                } else {
                    writeDifference(i, j);
                }
                --left;
            }
        }
        text += ')';
        return text;
    }

  private:
    RawBound entry(uint32_t i, uint32_t j) const { return dbm[i * dim + j]; }

    // The opposite entry is merged into the equality just written, so it must not print again.
    void unselect(uint32_t i, uint32_t j) {
        uint32_t position = i * dim + j;
        // In minimal-graph mode the opposite may never have been selected; lowering the count for
        // it would end the walk in write before every constraint is printed.
        if (base::testBit(selected.data(), position)) {
            base::clearBit(selected.data(), position);
            --left;
        }
    }

    void writeLowerBound(uint32_t clock) {
        RawBound bound = entry(0, clock);
        // Entry (0, clock) bounds 0 - x from above, so a value of -2 means x >= 2 and prints as
        // 2<=x.
        int32_t lowest = -boundValue(bound);
        if (fixesDifference(bound, entry(clock, 0))) {
            unselect(clock, 0);
            text += clocks.getClockName(clock);
            text += "==" + std::to_string(lowest);
        } else {
            text += std::to_string(lowest) + comparison(bound);
            text += clocks.getClockName(clock);
        }
    }

    void writeDifference(uint32_t i, uint32_t j) {
        RawBound bound = entry(i, j);
        // With j == 0 this is an upper bound on x_i. It can still be an equality when the row 0
        // entry was not selected, since writeLowerBound would otherwise have cleared it: x<=0
        // whose trivial lower bound was dropped prints as x==0.
        if (fixesDifference(bound, entry(j, i))) {
            unselect(j, i);
            if (j != 0 && bound == lessEqualZero) {
                text += clocks.getClockName(i) + "==" + clocks.getClockName(j);
            } else {
                writeLeftSide(i, j);
                text += "==" + std::to_string(boundValue(bound));
            }
        } else if (j != 0 && boundValue(bound) == 0) {
            text += clocks.getClockName(i) + comparison(bound) + clocks.getClockName(j);
        } else {
            writeLeftSide(i, j);
            text += comparison(bound) + std::to_string(boundValue(bound));
        }
    }

    // x_i, or x_i-x_j for a difference.
    void writeLeftSide(uint32_t i, uint32_t j) {
        text += clocks.getClockName(i);
        if (j != 0) {
            text += '-';
            text += clocks.getClockName(j);
        }
    }

    const RawBound* dbm;
    uint32_t dim;
    const ClockAccessor& clocks;
    std::vector<uint32_t> selected;
    uint32_t left = 0;
    std::string text;
};

}  // namespace

std::string toString(const matrix_t& matrix, const ClockAccessor& clocks, bool allFinite) {
    if (matrix.isEmpty()) return "false";
    return ConstraintWriter(matrix.getMatrix(), matrix.getDimension(), clocks, allFinite).write();
}

std::string toString(const fed_t& federation, const ClockAccessor& clocks, bool allFinite) {
    if (federation.isEmpty()) return "false";
    std::string text;
    for (const matrix_t& matrix : federation) {
        // Each DBM's text has at least one character, so empty text means this is the first DBM.
        if (!text.empty()) text += " || ";
        text += toString(matrix, clocks, allFinite);
    }
    return text;
}

}  // namespace dbm
