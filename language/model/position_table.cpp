/*
 * Maps character positions back to lines and prints diagnostics in those terms. Line starts go
 * into one vector in position order, which add enforces because find relies on it for its binary
 * search. The stream operator works on records already copied into a diagnostic and needs no
 * table.
 */
#include "language/model/position_table.h"

#include <iostream>
#include <stdexcept>

namespace Ardun {

void PositionTable::add(uint32_t position, int32_t offset, int32_t line, std::string path) {
    if (!records.empty() && records.back().position > position) {
        throw std::logic_error("Positions must be monotonically increasing");
    }
    records.emplace_back(position, offset, line, std::move(path));
}

// With records at 0, 10 and 25, position 12 narrows lo and hi from (0, 3) to (1, 3) to (1, 2) and
// yields the record at 10. The reference points into the vector, so a later add may invalidate it.
const lineInfo_t& PositionTable::find(uint32_t position) const {
    if (records.empty()) throw std::logic_error("No positions have been added");
    size_t lo = 0;
    size_t hi = records.size();
    while (lo + 1 < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (position >= records[mid].position) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return records[lo];
}

void PositionTable::dump() const {
    for (const lineInfo_t& record : records) {
        std::cout << record.position << ' ' << record.offset << ' ' << record.line << ' ' << record.path
                  << std::endl;
    }
}

// The column is the distance from the line's record; it is computed in 64 bits so that no pair of
// positions can overflow.
static int64_t columnOf(int32_t position, const lineInfo_t& line) {
    // Going through uint32_t first puts the position in the same unsigned numbering as the record:
    // position 12 on a line recorded at 10 gives column 2.
    return static_cast<int64_t>(static_cast<uint32_t>(position)) - static_cast<int64_t>(line.position);
}

std::ostream& operator<<(std::ostream& out, const diagnostic_t& diagnostic) {
    out << diagnostic.message;
    if (!diagnostic.start.path.empty()) out << " in " << diagnostic.start.path;
    out << " at line " << diagnostic.start.line << " column "
        << columnOf(diagnostic.startPosition, diagnostic.start) << " to line " << diagnostic.end.line
        << " column " << columnOf(diagnostic.endPosition, diagnostic.end);
    return out;
}

}  // namespace Ardun
