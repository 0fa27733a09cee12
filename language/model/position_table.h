// The position table: from a character position back to a fragment, a line and a column.
//
// The parser numbers characters continuously over all text fragments of a model. At the start of
// every fragment and after every line break it records where that line begins; a lookup finds the
// last record at or before a position. Records only ever grow in position order, so the lookup is
// a binary search.
#ifndef KALVEX_LANGUAGE_MODEL_POSITION_TABLE_H
#define KALVEX_LANGUAGE_MODEL_POSITION_TABLE_H

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Ardun {

// One line start. Positions compare as unsigned numbers.
struct lineInfo_t {
    uint32_t position = 0;
    int32_t offset = 0;  // characters of the fragment that precede this position
    int32_t line = 0;    // line within the fragment, counting from 1
    std::string path;    // location of the fragment in the model document; empty for a plain text

    lineInfo_t() = default;
    lineInfo_t(uint32_t position, int32_t offset, int32_t line, std::string path)
        : position(position), offset(offset), line(line), path(std::move(path)) {}
};

class PositionTable {
  public:
    // Throws std::logic_error "Positions must be monotonically increasing" when position lies
    // before the last record; an equal position is accepted.
    void add(uint32_t position, int32_t offset, int32_t line, std::string path);

    // The record of the line that contains position: the last record at or before it (of several
    // at that position, the last), or the first record for a position before all of them.
    // Throws std::logic_error "No positions have been added" on an empty table.
    const lineInfo_t& find(uint32_t position) const;

    bool empty() const { return records.empty(); }
    size_t size() const { return records.size(); }

    // Debugging aid: every record on standard output, one per line.
    void dump() const;

  private:
    std::vector<lineInfo_t> records;
};

// One error or warning with the lines of both ends of its span.
struct diagnostic_t {
    lineInfo_t start;
    lineInfo_t end;
    int32_t startPosition = 0;
    int32_t endPosition = 0;
    std::string message;  // as a rule a message key beginning with "$"
};

// "message[ in path] at line L column C to line L2 column C2"; columns count from 0 at the
// position of the line's record.
std::ostream& operator<<(std::ostream& out, const diagnostic_t& diagnostic);

}  // namespace Ardun

#endif
