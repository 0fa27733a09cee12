// Channel priorities: each declaration "a, b < c < default, d" ranks groups of channels from left
// (lowest) to right (highest); the keyword default stands for level 0, which every channel not named
// anywhere shares. The System keeps the relation as a bit matrix over the channel numbers, closes it
// and checks it for cycles. Process priorities are given to each process when it is instantiated.
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "runtime/channel_registry.h"
#include "runtime/runtime_errors.h"
#include "runtime/system.h"

namespace {

constexpr int32_t wholeTextEnd = 2147483647;

}  // namespace

void Compiler::compilePriorities() {
    system->hasPriorities = true;
    const int32_t channelCount = ChannelRegistry::size();
    system->initPriorities(channelCount);
    std::vector<bool> mentioned(static_cast<size_t>(channelCount) + 1, false);

    const std::list<Ardun::chanPriority_t>& entries = document->getChanPriorities();
    for (const Ardun::chanPriority_t& entry : entries) {
        // Each group is ranked above the group to its left; the first has none below it.
        std::vector<int32_t> lower;
        std::vector<int32_t> current;
        collectPriorityChannels(entry.head, current, mentioned);
        for (const auto& [separator, channel] : entry.tail) {
            if (separator == '<') {
                system->addPriorityOrder(current, lower);
                lower = std::move(current);
                current.clear();
            }
            collectPriorityChannels(channel, current, mentioned);
        }
        system->addPriorityOrder(current, lower);
    }

    if (switches().forceFullPriorityOrder) {
        if (entries.size() >= 2)
            throw CompileError("$Priority_declaration_must_be_on_single_line", 0, wholeTextEnd);
        // Without a channel entry there is no first group to raise above the default level.
        if (!mentioned[0] && !entries.empty()) {
            const std::vector<int32_t> defaultLevel{0};
            std::vector<int32_t> first;
            collectPriorityChannels(entries.front().head, first, mentioned);
            system->addPriorityOrder(first, defaultLevel);
            mentioned[0] = true;
        }
    }
    if (mentioned[0]) system->applyDefaultPriority(mentioned);

    std::string message;
    if (!system->checkPriorities(message)) throw CompileError(message, 0, wholeTextEnd);
    // A model error, not an internal one: a model never ends the server.
    if (switches().forceFullPriorityOrder && !system->totalPriorityOrder)
        throw CompileError("Priority-order not total", 0, wholeTextEnd);
}
