// The standard stage table offers the guided-search stage under its name.
#include <gtest/gtest.h>

#include <memory>

#include "explorer/distance_filter.h"
#include "foundation/pipeline/stage_registry.h"
#include "server/standard_stages.h"

TEST(StandardStages, TheDistanceStageIsRegisteredUnderItsName) {
    pipeline::StageRegistry registry;
    registerStandardStages(registry);
    std::unique_ptr<pipeline::Connectable> stage(registry.create("distance-filter"));
    EXPECT_NE(dynamic_cast<DistanceFilter*>(stage.get()), nullptr);
}
