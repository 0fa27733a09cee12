/*
 * Checks a registry that maps stage names to factory functions and creates stages through them.
 * The two factories build the same kind of stage but mark it 'A' or 'B', so a test can tell from a
 * created stage which factory the registry used. Whoever calls create owns the result and deletes
 * it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/pipeline/stage_registry.h"

namespace {

using pipeline::Connectable;
using pipeline::StageRegistry;

// A stage that remembers which factory made it, for which registry and under which name.
struct MadeStage : Connectable {
    // Only the registry's address is kept, for comparison with the one that create was called on;
    // the name is copied into the stage.
    MadeStage(char maker, StageRegistry* registry, std::string name)
        : maker(maker), registry(registry), name(std::move(name)) {}
    char maker;
    StageRegistry* registry;
    std::string name;
};

Connectable* makeA(StageRegistry& registry, const char* name) {
    return new MadeStage('A', &registry, name);
}

Connectable* makeB(StageRegistry& registry, const char* name) {
    return new MadeStage('B', &registry, name);
}

// The maker of the stage the registry creates under the name, or '-' for none.
char makerOf(StageRegistry& registry, const char* name) {
    Connectable* stage = registry.create(name);
    if (stage == nullptr) return '-';
    // The cast is valid only while the factories registered in these tests return a MadeStage. The
    // mark is read before the stage is deleted.
    const char maker = static_cast<MadeStage*>(stage)->maker;
    delete stage;
    return maker;
}

TEST(StageRegistryTest, CreateCallsTheFactoryWithTheRegistryAndTheName) {
    StageRegistry registry;
    registry.set("copy-filter", makeA);
    // The copy has its own storage, so finding the factory proves that the lookup compares
    // characters.
    const std::string sameText = "copy-filter";
    Connectable* stage = registry.create(sameText.c_str());
    ASSERT_NE(stage, nullptr) << "names match by text, not by address";
    auto* made = static_cast<MadeStage*>(stage);
    EXPECT_EQ(made->registry, &registry);
    EXPECT_EQ(made->name, "copy-filter");
    delete stage;
    EXPECT_EQ(registry.getFactory("copy-filter"), &makeA);
    EXPECT_EQ(registry.getFactory("unknown"), nullptr);
    EXPECT_EQ(registry.create("unknown"), nullptr);
}

// Each case starts from a new registry with "first" made by A and "second" by B, applies one
// change and then looks up both names. alias("first", "second") gives "first" the factory B.
// Setting "second" to A afterwards leaves "first" at B, because the factory was copied.
TEST(StageRegistryTest, SetAliasAndEraseChangeWhatIsCreated) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(StageRegistry&);
        char first;
        char second;
    };
    const std::vector<Case> cases = {
        {"set replaces", [](StageRegistry& r) { r.set("first", makeB); }, 'B', 'B'},
        {"alias copies the current factory", [](StageRegistry& r) { r.alias("first", "second"); }, 'B', 'B'},
        {"alias is not a link",
         [](StageRegistry& r) {
             r.alias("first", "second");
             r.set("second", makeA);
         },
         'B', 'A'},
        {"alias of a missing source enters both with no factory",
         [](StageRegistry& r) { r.alias("first", "missing"); }, '-', 'B'},
        {"erase", [](StageRegistry& r) { r.erase("first"); }, '-', 'B'},
        {"erase of a missing name", [](StageRegistry& r) { r.erase("missing"); }, 'A', 'B'},
        {"set of a null factory", [](StageRegistry& r) { r.set("second", nullptr); }, 'A', '-'},
    };
    for (const Case& c : cases) {
        StageRegistry registry;
        registry.set("first", makeA);
        registry.set("second", makeB);
        c.change(registry);
        EXPECT_EQ(makerOf(registry, "first"), c.first) << c.what;
        EXPECT_EQ(makerOf(registry, "second"), c.second) << c.what;
        // No change may make "missing" creatable, not even the alias that uses it as its source.
        EXPECT_EQ(makerOf(registry, "missing"), '-') << c.what;
    }
}

// This holds only while nothing in the same process has registered stages beforehand, since each
// call returns the same shared registry.
TEST(StageRegistryTest, TheStandardStagesStartEmpty) {
    EXPECT_EQ(pipeline::standardStages().getFactory("transition-filter"), nullptr);
    EXPECT_EQ(pipeline::standardStages().create("copy-filter"), nullptr);
    EXPECT_EQ(&pipeline::standardStages(), &pipeline::standardStages());
}

}  // namespace
