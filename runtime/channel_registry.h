// The process-wide table of the channels of the compiled model.
//
// The compiler registers every channel it lays out and gets its number, counted from 1; number 0
// stands for no channel at all. A synchronisation evaluates to +n for a send and -n for a receive on
// channel n, so a matching pair sums to zero. Only one compiled model exists at a time: the model
// checker clears the table whenever it drops its model, and the next model numbers from 1 again.
#ifndef KALVEX_RUNTIME_CHANNEL_REGISTRY_H
#define KALVEX_RUNTIME_CHANNEL_REGISTRY_H

#include <cstdint>
#include <string>

class ChannelRegistry {
  public:
    struct Entry {
        int32_t number;
        bool urgent;
        bool broadcast;
        std::string name;
    };

    ChannelRegistry() = delete;

    // Appends a channel and returns its number.
    static int32_t add(bool urgent, bool broadcast, const std::string& name);
    // Forgets every channel.
    static void clear();
    // The number of channels, which is also the highest channel number.
    static int32_t size();
    // The entry of channel `number`, 1 <= number <= size().
    static const Entry& entry(int32_t number);
    // Whether a synchronisation (+n or -n; 0 for none) is on a binary channel, where one sender meets
    // one receiver.
    static bool isHandshake(int32_t sync);
    // Whether a synchronisation value is a send on a broadcast channel.
    static bool isBroadcastSend(int32_t sync);
    static int32_t urgentCount();
};

#endif
