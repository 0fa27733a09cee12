// One control location of one process, and the channel sets of its outgoing edges.
//
// Besides name, flags and invariant a location carries what its process's finalisation derives for
// it: the channels its outgoing edges synchronise on (read by the urgency tests of states), its urgent
// edges, its local clock bounds and its loop-entry flag. States refer to locations by pointer, so a
// location never moves once its table has handed it out. It also holds simulation statistics and the
// working values of the distance stage.
#ifndef KALVEX_RUNTIME_LOCATION_H
#define KALVEX_RUNTIME_LOCATION_H

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/edge.h"
#include "runtime/expression.h"
#include "runtime/extrapolation_info.h"
#include "runtime/model_element.h"

// The receive and send channel sets of a location: channel n is bit n - 1, 32 channels a word.
class ChannelBits {
  public:
    ChannelBits() = default;
    // Room for `channels` channels, all clear.
    explicit ChannelBits(int32_t channels);

    void setReceive(int32_t bit);
    void setSend(int32_t bit);
    // This location can receive what the other sends, or send what it receives. Vectors of different
    // lengths (a location finalised after more channels were registered) compare their common words.
    bool canSynchronise(const ChannelBits& other) const noexcept;
    bool isEmpty() const noexcept;
    const std::vector<uint32_t>& getReceive() const noexcept { return receive; }
    const std::vector<uint32_t>& getSend() const noexcept { return send; }

  private:
    std::vector<uint32_t> receive;
    std::vector<uint32_t> send;
};

// One clock-rate declaration of an invariant: the rate, a floating-point value left in the result
// slot, applies to the clock the clock expression evaluates to.
struct ClockRate {
    ExpressionHandle clock;
    ExpressionHandle rate;
    bool flag;
};

class Location : public ModelElement {
  public:
    // `number` in the System's table, `index` within the process.
    Location(int32_t number, int32_t processIndex, int32_t index, std::string name, bool committed,
             bool urgent);

    void setLoopEntry(bool value) noexcept { loopEntry = value; }
    void setInvariant(ExpressionHandle expression, std::string text);
    void setCostRate(ExpressionHandle expression);
    void setExponentialRate(ExpressionHandle expression, std::string text);
    void addClockRate(ExpressionHandle clock, ExpressionHandle rate, bool flag);
    void addUrgentEdge(EdgeHandle edge);
    void addUrgentBroadcastEdge(EdgeHandle edge);
    // Empty channel sets sized for the channels registered now.
    void initChannelSets();
    void accept(ModelVisitor& visitor) override;

    int32_t getNumber() const noexcept { return number; }
    int32_t getIndex() const noexcept { return index; }
    int32_t getProcessIndex() const noexcept { return processIndex; }
    const std::string& getName() const noexcept { return name; }
    bool isCommitted() const noexcept { return committed; }
    bool isUrgent() const noexcept { return urgent; }
    bool isLoopEntry() const noexcept { return loopEntry; }
    // Channels of the outgoing edges' non-broadcast synchronisations, and of those on urgent channels.
    const ChannelBits& getSyncChannels() const noexcept { return syncChannels; }
    ChannelBits& getSyncChannels() noexcept { return syncChannels; }
    const ChannelBits& getUrgentSyncChannels() const noexcept { return urgentSyncChannels; }
    ChannelBits& getUrgentSyncChannels() noexcept { return urgentSyncChannels; }
    // Outgoing edges on an urgent non-broadcast channel.
    const std::vector<EdgeHandle>& getUrgentEdges() const noexcept { return urgentEdges; }
    // Outgoing edges that only send, on an urgent broadcast channel.
    const std::vector<EdgeHandle>& getUrgentBroadcastEdges() const noexcept { return urgentBroadcastEdges; }
    const ExpressionHandle& getCostRate() const noexcept { return costRate; }
    const std::vector<ClockRate>& getClockRates() const noexcept { return clockRates; }
    const ExpressionHandle& getInvariant() const noexcept { return invariant; }
    const std::string& getInvariantText() const noexcept { return invariantText; }
    const ExpressionHandle& getExponentialRate() const noexcept { return exponentialRate; }
    const std::string& getExponentialRateText() const noexcept { return exponentialRateText; }
    // The local clock bounds.
    const ExtrapolationInfo& getExtrapolation() const noexcept { return extrapolation; }
    ExtrapolationInfo& getExtrapolation() noexcept { return extrapolation; }

    // Set by the compiler when an outgoing edge's guard involves floating-point values (a general
    // guard edge).
    bool hasDoubleGuard = false;
    // Working values of the distance stage.
    int32_t distance = -1;
    bool distanceMark = false;
    // Simulation statistics.
    int32_t entered = 0;
    double timeSpent = 0;

  private:
    int32_t number;
    int32_t index;
    bool committed;
    bool urgent;
    bool loopEntry = false;
    std::string name;
    ChannelBits syncChannels;
    ChannelBits urgentSyncChannels;
    std::vector<EdgeHandle> urgentEdges;
    std::vector<EdgeHandle> urgentBroadcastEdges;
    ExpressionHandle costRate;
    std::vector<ClockRate> clockRates;
    ExpressionHandle invariant;
    ExpressionHandle exponentialRate;
    std::string invariantText;
    std::string exponentialRateText;
    int32_t processIndex;
    ExtrapolationInfo extrapolation;
};

#endif
