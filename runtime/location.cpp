/*
 * Stores channel sets as bit vectors and fills in what a location carries after construction. A
 * synchronisation test intersects the receive words of one location with the send words of
 * another, then the reverse, so its cost follows the number of channels and not the number of
 * edges. initChannelSets replaces both sets of a location, so it has to run before any channel of
 * an outgoing edge is entered.
 */
#include "runtime/location.h"

#include <algorithm>
#include <utility>

#include "runtime/channel_registry.h"

namespace {

// Bit 37 lands in word 1 at position 5. Words are added as needed, so even a default-constructed
// set accepts a bit, but a negative one would become a huge index.
void setBit(std::vector<uint32_t>& words, int32_t bit) {
    const size_t word = static_cast<size_t>(bit) / 32;
    if (word >= words.size()) words.resize(word + 1, 0);
    words[word] |= 1u << (static_cast<uint32_t>(bit) % 32);
}

// A word missing from the shorter vector counts as clear, so stopping at the common length loses
// no match.
bool share(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) noexcept {
    const size_t common = std::min(a.size(), b.size());
    for (size_t word = 0; word < common; ++word)
        if ((a[word] & b[word]) != 0) return true;
    return false;
}

// Looks at the words themselves because a presized set has words even when it holds no channel.
bool anySet(const std::vector<uint32_t>& words) noexcept {
    return std::any_of(words.begin(), words.end(), [](uint32_t word) { return word != 0; });
}

}  // namespace

// Rounds up to whole words: 33 channels take two words, 0 channels none.
ChannelBits::ChannelBits(int32_t channels)
    : receive((static_cast<size_t>(channels) + 31) / 32, 0),
      send((static_cast<size_t>(channels) + 31) / 32, 0) {}

void ChannelBits::setReceive(int32_t bit) {
    setBit(receive, bit);
}

void ChannelBits::setSend(int32_t bit) {
    setBit(send, bit);
}

// Two locations that both only send on a channel do not match; one side has to receive.
bool ChannelBits::canSynchronise(const ChannelBits& other) const noexcept {
    return share(receive, other.send) || share(send, other.receive);
}

bool ChannelBits::isEmpty() const noexcept {
    return !anySet(receive) && !anySet(send);
}

Location::Location(int32_t number, int32_t processIndex, int32_t index, std::string name, bool committed,
                   bool urgent)
    : number(number),
      index(index),
      committed(committed),
      urgent(urgent),
      name(std::move(name)),
      processIndex(processIndex) {}

void Location::setInvariant(ExpressionHandle expression, std::string text) {
    invariant = std::move(expression);
    invariantText = std::move(text);
}

void Location::setCostRate(ExpressionHandle expression) {
    costRate = std::move(expression);
}

void Location::setExponentialRate(ExpressionHandle expression, std::string text) {
    exponentialRate = std::move(expression);
    exponentialRateText = std::move(text);
}

// Entries for the same clock are kept side by side, not merged; System::checkClockRates detects
// those that disagree.
void Location::addClockRate(ExpressionHandle clock, ExpressionHandle rate, bool flag) {
    clockRates.push_back(ClockRate{std::move(clock), std::move(rate), flag});
}

void Location::addUrgentEdge(EdgeHandle edge) {
    urgentEdges.push_back(std::move(edge));
}

void Location::addUrgentBroadcastEdge(EdgeHandle edge) {
    urgentBroadcastEdges.push_back(std::move(edge));
}

void Location::initChannelSets() {
    syncChannels = ChannelBits(ChannelRegistry::size());
    urgentSyncChannels = ChannelBits(ChannelRegistry::size());
}

void Location::accept(ModelVisitor& visitor) {
    visitor.visitLocation(this);
}
