// Channel priorities and clock rates, the two model features the System decides itself.
//
// The priority relation is a bit matrix over index 0 (transitions without a channel and the default
// level) and the channel numbers; it is closed transitively once, after the compiler has entered
// every declaration. Clock rates are stopwatches: a location may give a clock rate 0 or 1, and the
// rates of the current locations tell the delay which clocks stand still.
#include <string>

#include "foundation/base/exceptions.h"
#include "runtime/location.h"
#include "runtime/public_state.h"
#include "runtime/system.h"

// Index 0 adds one row and one column: 5 channels give 6 x 6 = 36 bits, which take two words.
// Earlier priorities are discarded, so this comes before any declaration is entered.
void System::initPriorities(int32_t channelCount) {
    priorityDimension = channelCount + 1;
    const size_t bits = static_cast<size_t>(priorityDimension) * static_cast<size_t>(priorityDimension);
    channelPriorities.assign((bits + 31) / 32, 0);
}

// Row a, column b says that a goes before b. With dimension 6, the pair (5, 3) is bit 33, that is
// word 1, position 1. Both indices must lie below the dimension; a larger b would read from a
// later row.
bool System::hasPriorityOver(int32_t a, int32_t b) const noexcept {
    const size_t bit =
        static_cast<size_t>(a) * static_cast<size_t>(priorityDimension) + static_cast<size_t>(b);
    return (channelPriorities[bit / 32] >> (bit % 32) & 1u) != 0;
}

namespace {

// The words must have their full size already, as nothing grows here. Clearing is needed by
// applyDefaultPriority, which copies absent relations as well as present ones.
void assignBit(std::vector<uint32_t>& words, size_t bit, bool value) {
    const uint32_t mask = 1u << (bit % 32);
    if (value)
        words[bit / 32] |= mask;
    else
        words[bit / 32] &= ~mask;
}

}  // namespace

// Enters each pair directly and keeps what earlier calls entered. Relations that follow through a
// third channel appear only after checkPriorities.
void System::addPriorityOrder(const std::vector<int32_t>& first, const std::vector<int32_t>& second) {
    const auto n = static_cast<size_t>(priorityDimension);
    for (int32_t a : first)
        for (int32_t b : second)
            assignBit(channelPriorities, static_cast<size_t>(a) * n + static_cast<size_t>(b), true);
}

// Gives every channel that no declaration names the standing of index 0 towards each named
// channel. If channel 1 is named and goes before 0, an unnamed channel 2 gets 1 over 2 set and 2
// over 1 cleared. It has to run after the declarations, whose entries for index 0 it copies, and
// `named` needs an element for every index below the dimension.
void System::applyDefaultPriority(const std::vector<bool>& named) {
    const auto n = static_cast<size_t>(priorityDimension);
    for (int32_t i = 1; i < priorityDimension; ++i) {
        if (!named[static_cast<size_t>(i)]) continue;
        for (int32_t j = 1; j < priorityDimension; ++j) {
            if (named[static_cast<size_t>(j)]) continue;
            const auto row = static_cast<size_t>(i);
            const auto column = static_cast<size_t>(j);
            // Only pairs of two nonzero indices are written, so the entries for index 0 being
            // copied stay intact throughout the loops.
            assignBit(channelPriorities, row * n + column, hasPriorityOver(i, 0));
            assignBit(channelPriorities, column * n + row, hasPriorityOver(0, i));
        }
    }
}

// Closes the relation, rejects cycles and then finds out whether the order is total. False comes
// with a message and means a cycle; an order that is merely not total still returns true.
bool System::checkPriorities(std::string& message) {
    const int32_t n = priorityDimension;
    const auto width = static_cast<size_t>(n);
    // Warshall's closure, O(n^3).
    for (int32_t k = 0; k < n; ++k)
        for (int32_t a = 0; a < n; ++a) {
            // A row that does not reach k gains nothing from it, so the inner loop is skipped.
            if (!hasPriorityOver(a, k)) continue;
            for (int32_t b = 0; b < n; ++b)
                if (hasPriorityOver(k, b))
                    assignBit(channelPriorities, static_cast<size_t>(a) * width + static_cast<size_t>(b),
                              true);
        }
    // After the closure a cycle of any length shows as a pair related both ways: 1 over 2, 2 over
    // 3 and 3 over 1 also yield 1 over 3.
    for (int32_t a = 0; a < n; ++a)
        for (int32_t b = 0; b < n; ++b)
            if (hasPriorityOver(a, b) && hasPriorityOver(b, a)) {
                message = "$Inconsistent_priorities_for_channels " + std::to_string(a) + " $and " +
                          std::to_string(b);
                return false;
            }
    // Splits the indices into groups whose members are unrelated to each other. Each i moves the
    // later members of its group that are related to it into a new group, i + 1. The numbers only
    // tell groups apart; a higher one does not mean a higher priority.
    std::vector<int32_t> rank(width, 0);
    for (int32_t i = 0; i + 1 < n; ++i)
        for (int32_t j = i + 1; j < n; ++j)
            if (rank[static_cast<size_t>(j)] == rank[static_cast<size_t>(i)] &&
                (hasPriorityOver(i, j) || hasPriorityOver(j, i)))
                rank[static_cast<size_t>(j)] = i + 1;
    // Total here means that members of different groups are always related. With three indices, 1
    // over 0 and 1 over 2 give the groups {0, 2} and {1}, which passes; 1 over 0 alone gives the
    // same groups but leaves 1 and 2 unrelated, which fails.
    bool total = true;
    for (int32_t a = 0; a < n && total; ++a)
        for (int32_t b = 0; b < n; ++b)
            if (rank[static_cast<size_t>(a)] != rank[static_cast<size_t>(b)] && !hasPriorityOver(a, b) &&
                !hasPriorityOver(b, a)) {
                total = false;
                break;
            }
    if (total) totalPriorityOrder = true;
    return true;
}

// `bits` must have room for twice clockRateWords() words: the first half receives the stopped
// clocks, the second half the clocks given any rate. True means at least one clock is stopped.
// When an exception is thrown, the words are only partly filled.
bool System::checkClockRates(PublicState& state, uint32_t* bits) {
    const int32_t words = clockRateWords();
    // Cleared on every call, so a caller never reads bits of an earlier state.
    for (int32_t word = 0; word < 2 * words; ++word)
        bits[word] = 0;
    uint32_t* stopped = bits;
    uint32_t* seen = bits + words;
    bool result = false;
    for (const ProcessHandle& process : staticProcesses) {
        Location* location = state.getLocation(process->getIndex());
        for (const ClockRate& clockRate : location->getClockRates()) {
            const int32_t clock = clockRate.clock->evaluate(state);
            clockRate.rate->evaluate(state);
            // The rate arrives in the shared result slot and not as the return value, so it is
            // read before anything else is evaluated.
            const double rate = state.resultSlot;
            const uint32_t word = static_cast<uint32_t>(clock) / 32;
            const uint32_t mask = 1u << (static_cast<uint32_t>(clock) % 32);
            // Looked up only for a message: the rate check runs on every delay and allocates nothing.
            auto clockName = [&] { return getClockVariable(clock)->getName(); };
            if (rate != 0.0 && rate != 1.0)
                throw RuntimeException("[%s.%s:%s] Clock rate(%d) must be 0 or 1.", process->name.c_str(),
                                       location->getName().c_str(), clockName().c_str(),
                                       truncateTowardZero(rate).value);
            // Seen but not stopped means an earlier declaration gave rate 1. Without the second
            // half, that case would look like a clock nobody mentioned, and a later rate 0 would
            // pass unnoticed. Repeating the same rate is accepted.
            const bool wasSeen = (seen[word] & mask) != 0;
            const bool wasStopped = (stopped[word] & mask) != 0;
            if (rate == 0.0) {
                if (wasSeen && !wasStopped)
                    throw RuntimeException("[%s.%s] Conflicting %s'==0", process->name.c_str(),
                                           location->getName().c_str(), clockName().c_str());
                stopped[word] |= mask;
                seen[word] |= mask;
                result = true;
            } else {
                if (wasSeen && wasStopped)
                    throw RuntimeException("[%s.%s] Conflicting %s'==1", process->name.c_str(),
                                           location->getName().c_str(), clockName().c_str());
                // Rate 1 leaves the stopped half alone, since a clock runs unless it is stopped.
                seen[word] |= mask;
            }
        }
    }
    return result;
}
