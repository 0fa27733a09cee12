#include "foundation/base/process_info.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace base {
namespace {

uint64_t cachedMillisecondsPerTick = 0;
uint64_t cachedPageSize = 0;

// The status line is a few hundred characters; the rest of a longer file is not needed.
constexpr size_t statCapacity = 4096;
// Longer fields are cut to this many characters.
constexpr size_t fieldCapacity = 63;

// Reads space-separated decimal fields; a missing or non-numeric field reads as 0.
class FieldReader {
  public:
    FieldReader(const char* cursor, const char* end) : cursor(cursor), end(end) {}

    uint64_t next() {
        while (cursor < end && *cursor == ' ')
            ++cursor;
        const char* fieldEnd = cursor;
        while (fieldEnd < end && *fieldEnd != ' ')
            ++fieldEnd;
        const char* digitsEnd = cursor + std::min(static_cast<size_t>(fieldEnd - cursor), fieldCapacity);
        uint64_t value = 0;
        for (const char* digit = cursor; digit < digitsEnd && *digit >= '0' && *digit <= '9'; ++digit) {
            value = value * 10u + static_cast<uint64_t>(*digit - '0');
        }
        cursor = fieldEnd;
        return value;
    }

    void skip(int count) {
        for (int i = 0; i < count; ++i)
            next();
    }

  private:
    const char* cursor;
    const char* end;
};

}  // namespace

void initProcessInfo() {
    long ticksPerSecond = sysconf(_SC_CLK_TCK);
    long bytesPerPage = sysconf(_SC_PAGESIZE);
    cachedMillisecondsPerTick = ticksPerSecond > 0 ? static_cast<uint64_t>(1000 / ticksPerSecond) : 0;
    cachedPageSize = bytesPerPage > 0 ? static_cast<uint64_t>(bytesPerPage) : 0;
}

uint64_t millisecondsPerTick() {
    return cachedMillisecondsPerTick;
}
uint64_t pageSize() {
    return cachedPageSize;
}

void readProcessInfo(ProcessInfo& info, const char* path) {
    timeval now;
    gettimeofday(&now, nullptr);
    info.wallTime = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_usec) / 1000u;

    FILE* file = fopen(path, "r");
    if (file == nullptr) return;
    char text[statCapacity];
    size_t length = fread(text, 1, sizeof text, file);
    fclose(file);

    // Field 2 is the process name in parentheses and may itself hold blanks or parentheses, so the
    // numbered fields are counted from the last closing parenthesis (field 3 follows it).
    const char* end = text + length;
    const char* start = text;
    int firstField = 1;
    for (const char* scan = end; scan > text; --scan) {
        if (scan[-1] == ')') {
            start = scan;
            firstField = 3;
            break;
        }
    }
    FieldReader fields(start, end);

    fields.skip(14 - firstField);
    uint64_t userTicks = fields.next();
    uint64_t systemTicks = fields.next();
    userTicks += fields.next();
    systemTicks += fields.next();
    info.userTime = userTicks * cachedMillisecondsPerTick;
    info.systemTime = systemTicks * cachedMillisecondsPerTick;

    fields.skip(22 - 17);
    uint64_t virtualBytes = fields.next();
    uint64_t residentPages = fields.next();
    info.virtualSize = virtualBytes >> 10;
    info.residentSize = (residentPages * cachedPageSize) >> 10;

    fields.skip(35 - 24);
    uint64_t swappedPages = fields.next();
    swappedPages += fields.next();
    info.swapped = (swappedPages * cachedPageSize) >> 10;
}

}  // namespace base
