/*
 * Keeps one process-wide channel table behind static functions: add numbers the entries from 1,
 * entry subtracts 1 to find them again, and clear resets the entries and the urgent count together
 * so that they stay in step.
 */
#include "runtime/channel_registry.h"

#include <cassert>
#include <vector>

namespace {

struct ChannelTable {
    std::vector<ChannelRegistry::Entry> entries;
    int32_t urgentCount = 0;
};

ChannelTable& table() {
    static ChannelTable channels;
    return channels;
}

}  // namespace

int32_t ChannelRegistry::add(bool urgent, bool broadcast, const std::string& name) {
    ChannelTable& channels = table();
    const int32_t number = static_cast<int32_t>(channels.entries.size()) + 1;
    channels.entries.push_back(Entry{number, urgent, broadcast, name});
    if (urgent) ++channels.urgentCount;
    return number;
}

void ChannelRegistry::clear() {
    ChannelTable& channels = table();
    channels.entries.clear();
    channels.urgentCount = 0;
}

int32_t ChannelRegistry::size() {
    return static_cast<int32_t>(table().entries.size());
}

// The range is checked by assert only. The returned reference lasts no longer than the next add or
// clear, since the vector may move its entries.
const ChannelRegistry::Entry& ChannelRegistry::entry(int32_t number) {
    ChannelTable& channels = table();
    assert(number >= 1 && static_cast<size_t>(number) <= channels.entries.size());
    return channels.entries[static_cast<size_t>(number) - 1];
}

bool ChannelRegistry::isHandshake(int32_t sync) {
    return sync != 0 && !entry(sync > 0 ? sync : -sync).broadcast;
}

// The range test comes first, so a positive value beyond the table answers false instead of
// reaching the assert in entry.
bool ChannelRegistry::isBroadcastSend(int32_t sync) {
    return sync > 0 && sync <= size() && entry(sync).broadcast;
}

int32_t ChannelRegistry::urgentCount() {
    return table().urgentCount;
}
