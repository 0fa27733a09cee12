// Named figures that stages offer while a query runs ("Size" and "Load" of a passed and waiting list)
// and that the job driver reads for its progress lines.
//
// Each job owns one collector. A provider registers its statistics when it receives the collector,
// and they stay until the provider is destroyed or registers with another collector. A look-up
// answers the provider and the statistic's id by value: the collector's list changes with every
// registration and removal, so nobody keeps a pointer into it.
#ifndef KALVEX_EXPLORER_STATISTICS_H
#define KALVEX_EXPLORER_STATISTICS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/base/object.h"

class StatisticsProvider {
  public:
    virtual ~StatisticsProvider() = default;
    // The current value of one of this provider's statistics.
    virtual int32_t getStatistic(int32_t id) = 0;
};

struct StatisticDescriptor {
    int32_t id;
    // Not counted: a provider removes its entries before it dies.
    StatisticsProvider* provider;
    std::string group;
    std::string name;
    std::string unit;
    // Registered as false, true and 1 by every provider, for the client; the engine reads none.
    bool firstFlag = false;
    bool secondFlag = true;
    int32_t number = 1;
};

// What a look-up finds: whom to ask, and with which id.
struct StatisticReference {
    StatisticsProvider* provider;
    int32_t id;

    int32_t getValue() const { return provider->getStatistic(id); }
};

class StatisticsCollector : public base::Object {
  public:
    virtual void addStatistic(const StatisticDescriptor& descriptor) = 0;
    // Forgets every statistic of the provider.
    virtual void removeProvider(const StatisticsProvider* provider) = 0;
};

using StatisticsCollectorHandle = base::Handle<StatisticsCollector>;

class DefaultStatisticsCollector : public StatisticsCollector {
  public:
    // Appended in registration order; the same name twice keeps both.
    void addStatistic(const StatisticDescriptor& descriptor) override;
    void removeProvider(const StatisticsProvider* provider) override;
    // The first statistic of that name in registration order.
    std::optional<StatisticReference> findStatistic(const std::string& name) const;
    const std::vector<StatisticDescriptor>& getStatistics() const noexcept { return statistics; }

  private:
    std::vector<StatisticDescriptor> statistics;
};

class AbstractStatisticsProvider : public StatisticsProvider {
  public:
    AbstractStatisticsProvider() = default;
    AbstractStatisticsProvider(const AbstractStatisticsProvider&) = delete;
    AbstractStatisticsProvider& operator=(const AbstractStatisticsProvider&) = delete;
    ~AbstractStatisticsProvider() override;

    // Leaves the collector held so far (removing this provider's statistics from it) and holds the
    // new one; the caller then registers its statistics with it.
    void setCollector(StatisticsCollector* collector);

  protected:
    // Registers {id, this, group, name, unit} with the held collector.
    void addStatistic(int32_t id, const char* group, const char* name, const char* unit);

  private:
    StatisticsCollectorHandle collector;
};

#endif
