/*
 * Keeps a flat list of descriptors and ties each provider's entries to its lifetime. A provider
 * first takes a collector, then adds its statistics to it.
 */
#include "explorer/statistics.h"

#include <algorithm>

void DefaultStatisticsCollector::addStatistic(const StatisticDescriptor& descriptor) {
    statistics.push_back(descriptor);
}

void DefaultStatisticsCollector::removeProvider(const StatisticsProvider* provider) {
    // Removes every entry of the provider, since the stored pointers would dangle once it is gone.
    std::erase_if(statistics,
                  [provider](const StatisticDescriptor& entry) { return entry.provider == provider; });
}

std::optional<StatisticReference> DefaultStatisticsCollector::findStatistic(const std::string& name) const {
    for (const StatisticDescriptor& entry : statistics)
        if (entry.name == name) return StatisticReference{entry.provider, entry.id};
    return std::nullopt;
}

AbstractStatisticsProvider::~AbstractStatisticsProvider() {
    if (collector) collector->removeProvider(this);
}

void AbstractStatisticsProvider::setCollector(StatisticsCollector* newCollector) {
    // Also runs when the same collector is set again, so registering anew leaves no duplicates.
    if (collector) collector->removeProvider(this);
    collector = newCollector;
}

void AbstractStatisticsProvider::addStatistic(int32_t id, const char* group, const char* name,
                                              const char* unit) {
    // Without a collector the statistic is dropped, not kept for a later one.
    if (!collector) return;
    StatisticDescriptor descriptor{id, this, group, name, unit};
    collector->addStatistic(descriptor);
}
