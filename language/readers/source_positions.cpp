// The running source position: one counter for all text the process reads, the offset and line
// within the current fragment, and the fragment's path.
#include "language/readers/scanner.h"

#include <cstdint>
#include <string>

namespace Ardun {

namespace {

struct PositionTracker {
    uint32_t position = 0;  // never goes back, also across models; wraps after 2^32 characters
    uint32_t offset = 0;    // characters since the current fragment began
    int32_t line = 0;       // 1 once a fragment begins
    std::string path;
};

PositionTracker tracker;

void recordLine(ParserBuilder& builder) {
    builder.recordPosition(static_cast<int>(tracker.position), static_cast<int>(tracker.offset), tracker.line,
                           tracker.path);
}

}  // namespace

void beginFragment(ParserBuilder& builder, const std::string& path) {
    tracker.position += 1;
    tracker.offset = 0;
    tracker.line = 1;
    tracker.path = path;
    recordLine(builder);
}

void advancePosition(ParserBuilder& builder, int n) {
    const uint32_t length = static_cast<uint32_t>(n);
    builder.setCurrentSpan(static_cast<int>(tracker.position), static_cast<int>(tracker.position + length));
    tracker.offset += length;
    tracker.position += length;
}

void newLines(ParserBuilder& builder, int n) {
    tracker.line += n;
    recordLine(builder);
}

uint32_t currentPosition() {
    return tracker.position;
}

}  // namespace Ardun
