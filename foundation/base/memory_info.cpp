#include "foundation/base/memory_info.h"

#include <strings.h>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace base {
namespace {

// The keys must appear in this order: once a key is found, the keys before it are no longer looked
// for, and the read succeeds only when every one of them was found.
constexpr const char* memoryKeys[] = {"MemTotal", "MemFree", "Buffers", "Cached", "SwapTotal", "SwapFree"};
constexpr int memoryKeyCount = 6;

// A line longer than the buffer is read in pieces, each treated as a line of its own.
constexpr int lineCapacity = 256;

int findKey(const char* name, size_t nameLength, int firstCandidate) {
    for (int key = firstCandidate; key < memoryKeyCount; ++key) {
        if (strlen(memoryKeys[key]) == nameLength && strncmp(memoryKeys[key], name, nameLength) == 0) {
            return key;
        }
    }
    return -1;
}

// Converts a value given in the unit word to kilobytes; unknown words (kB included) leave it as is.
uint64_t toKilobytes(uint64_t value, const char* unit, size_t unitLength) {
    if (unitLength == 1 && strncasecmp(unit, "b", 1) == 0) return value >> 10;
    if (unitLength == 2 && strncasecmp(unit, "mb", 2) == 0) return value * 1024u;
    if (unitLength == 2 && strncasecmp(unit, "gb", 2) == 0) return value * 1048576u;
    return value;
}

}  // namespace

void MemoryInfo::read(const char* path) {
    *this = MemoryInfo();
    FILE* file = fopen(path, "r");
    if (file == nullptr) return;

    uint64_t found[memoryKeyCount] = {};
    int keysFound = 0;
    int nextKey = 0;
    char line[lineCapacity];
    while (nextKey < memoryKeyCount && fgets(line, sizeof line, file) != nullptr) {
        const char* colon = strchr(line, ':');
        if (colon == nullptr) continue;
        int key = findKey(line, static_cast<size_t>(colon - line), nextKey);
        if (key < 0) continue;

        const char* cursor = colon + 1;
        while (*cursor != '\0' && !isdigit(static_cast<unsigned char>(*cursor)))
            ++cursor;
        if (*cursor == '\0') continue;
        uint64_t value = 0;
        for (; isdigit(static_cast<unsigned char>(*cursor)); ++cursor) {
            value = value * 10u + static_cast<uint64_t>(*cursor - '0');
        }
        while (*cursor == ' ' || *cursor == '\t')
            ++cursor;
        size_t unitLength = strcspn(cursor, "\n");

        found[key] = toKilobytes(value, cursor, unitLength);
        ++keysFound;
        nextKey = key + 1;
    }
    fclose(file);

    if (keysFound < memoryKeyCount) return;
    total = found[0];
    free = found[1] + found[2];
    cached = found[3];
    swapTotal = found[4];
    swapFree = found[5];
    totalVirtual = total + swapTotal;
}

}  // namespace base
