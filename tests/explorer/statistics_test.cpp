// The statistics registry: registration order, removal with the provider, and look-ups by value.
#include <gtest/gtest.h>

#include <memory>

#include "explorer/statistics.h"

namespace {

// Exercises the registry with a small provider that registers a single statistic named Load and
// answers with a value telling which provider and which id was asked. Two providers sharing that
// name show which one a look-up finds, and destroying or re-registering a provider shows that its
// entry leaves the collector.
class CountingProvider : public AbstractStatisticsProvider {
  public:
    explicit CountingProvider(int32_t value) : value(value) {}
    void registerWith(StatisticsCollector* collector) {
        // The collector has to be set first, because addStatistic names none and goes to the
        // current one.
        setCollector(collector);
        addStatistic(2, "Passed/Waiting set", "Load", "states");
    }
    int32_t getStatistic(int32_t id) override { return value * 10 + id; }

  private:
    int32_t value;
};

TEST(StatisticsTest, FirstRegisteredNameIsFoundAndDestroyingItsProviderFindsTheNext) {
    base::Handle<DefaultStatisticsCollector> collector(new DefaultStatisticsCollector);
    auto first = std::make_unique<CountingProvider>(1);
    auto second = std::make_unique<CountingProvider>(2);
    first->registerWith(collector.get());
    second->registerWith(collector.get());
    ASSERT_EQ(collector->getStatistics().size(), 2u);
    const StatisticDescriptor& entry = collector->getStatistics()[0];
    EXPECT_EQ(entry.group, "Passed/Waiting set");
    EXPECT_EQ(entry.unit, "states");
    EXPECT_FALSE(entry.firstFlag);
    EXPECT_TRUE(entry.secondFlag);
    EXPECT_EQ(entry.number, 1);

    // Both providers offer Load; 12 is 1 * 10 + 2, so the earlier registration answered.
    std::optional<StatisticReference> load = collector->findStatistic("Load");
    ASSERT_TRUE(load.has_value());
    EXPECT_EQ(load->getValue(), 12);
    first.reset();
    // Looked up afresh, since the previous reference belongs to the destroyed provider. Now the
    // second one answers with 2 * 10 + 2.
    load = collector->findStatistic("Load");
    ASSERT_TRUE(load.has_value());
    EXPECT_EQ(load->getValue(), 22);
    second.reset();
    EXPECT_FALSE(collector->findStatistic("Load").has_value());
    EXPECT_FALSE(collector->findStatistic("Loa").has_value());
}

TEST(StatisticsTest, RegisteringWithAnotherCollectorLeavesTheFirst) {
    base::Handle<DefaultStatisticsCollector> one(new DefaultStatisticsCollector);
    base::Handle<DefaultStatisticsCollector> two(new DefaultStatisticsCollector);
    CountingProvider provider(3);
    provider.registerWith(one.get());
    provider.registerWith(two.get());
    EXPECT_TRUE(one->getStatistics().empty());
    EXPECT_EQ(two->getStatistics().size(), 1u);
}

}  // namespace
