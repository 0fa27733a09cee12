/*
 * Checks that a filter configuration copies the standard stage registry when it is constructed,
 * after which changes on either side stay there. The registry is shared state, so the test erases
 * both of its own entries again.
 */
#include <gtest/gtest.h>

#include "foundation/pipeline/stage_registry.h"
#include "runtime/filter_configuration.h"

namespace {

struct NamedStage : pipeline::Connectable {};

pipeline::Connectable* makeStage(pipeline::StageRegistry&, const char*) {
    return new NamedStage();
}

TEST(FilterConfigurationTest, ANewConfigurationCopiesTheStandardStagesAndThenGoesItsOwnWay) {
    pipeline::StageRegistry& standard = pipeline::standardStages();
    standard.set("test-stage", makeStage);
    FilterConfigurationHandle configuration(new FilterConfiguration());
    // Erased only after the copy was taken, so the configuration must still find it.
    standard.erase("test-stage");
    standard.set("later-stage", makeStage);

    EXPECT_EQ(configuration->getFactory("test-stage"), &makeStage);
    EXPECT_EQ(configuration->getFactory("later-stage"), nullptr) << "later standard changes stay out";
    configuration->set("own-stage", makeStage);
    EXPECT_EQ(standard.getFactory("own-stage"), nullptr) << "own changes stay in the configuration";
    EXPECT_EQ(FilterConfigurationHandle(new FilterConfiguration())->getFactory("later-stage"), &makeStage);
    standard.erase("later-stage");
}

}  // namespace
