// Interned transitions: equal arrays share one canonical copy, order matters, and clear forgets all.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "runtime/edge_array.h"
#include "runtime/system.h"
#include "support/network_builder.h"

namespace {

// The two edges run in opposite directions between the same two locations, so arrays built from
// them differ in order and length only. The pool is reached through static calls and shared by the
// tests, so it is cleared on both sides of each one, and size() counts from zero.
class EdgeArrayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EdgeArrayPool::clear();
        system = SystemHandle(new System());
        system->reserveLocations(2);
        ProcessBuilder builder(*system, "P", {"a", "b"});
        first = &builder.addEdge(0, 1);
        second = &builder.addEdge(1, 0);
        builder.finish();
        system->finaliseProcesses();
    }
    // TearDown runs before the fixture's members are destroyed, so the pool lets go of its edge
    // pointers while the system still exists.
    void TearDown() override { EdgeArrayPool::clear(); }

    SystemHandle system;
    Edge* first = nullptr;
    Edge* second = nullptr;
};

TEST_F(EdgeArrayTest, EqualArraysInternToOneCopyAndOrderMatters) {
    const Edge* forward[] = {first, second, nullptr};
    const Edge* forwardAgain[] = {first, second, nullptr};
    const Edge* backward[] = {second, first, nullptr};
    Edge* const* canonical = EdgeArrayPool::intern(forward);
    // The pool hands back its own copy, not the caller's array, which may therefore be a local.
    EXPECT_NE(canonical, forward);
    EXPECT_EQ(EdgeArrayPool::intern(forwardAgain), canonical);
    EXPECT_NE(EdgeArrayPool::intern(backward), canonical);
    // Interning a canonical array finds the array itself, so doing it again adds nothing.
    EXPECT_EQ(EdgeArrayPool::intern(canonical), canonical);
    // Four calls with two distinct contents, first-second and second-first.
    EXPECT_EQ(EdgeArrayPool::size(), 2u);
    EXPECT_TRUE(EdgeArray::equals(forward, forwardAgain));
    EXPECT_FALSE(EdgeArray::equals(forward, backward));
    // Agreement up to the shorter array's terminator is not enough.
    const Edge* prefix[] = {first, nullptr};
    EXPECT_FALSE(EdgeArray::equals(forward, prefix));
}

TEST_F(EdgeArrayTest, EmptyArrayHasSizeOneAndIsControllable) {
    const Edge* empty[] = {nullptr};
    // The size includes the terminating null, so two edges give 3.
    EXPECT_EQ(EdgeArray::size(empty), 1);
    // One uncontrollable edge decides against the array, so without edges the answer is true.
    EXPECT_TRUE(EdgeArray::isControllable(empty));
    EXPECT_EQ(EdgeArray::size(EdgeArrayPool::intern(empty)), 1);
    first->controllable = true;
    const Edge* both[] = {first, second, nullptr};
    EXPECT_EQ(EdgeArray::size(both), 3);
    EXPECT_FALSE(EdgeArray::isControllable(both));
    second->controllable = true;
    EXPECT_TRUE(EdgeArray::isControllable(both));
}

TEST_F(EdgeArrayTest, ClearForgetsEveryCanonicalArray) {
    const Edge* single[] = {first, nullptr};
    EdgeArrayPool::intern(single);
    EdgeArrayPool::clear();
    EXPECT_EQ(EdgeArrayPool::size(), 0u);
    EdgeArrayPool::intern(single);
    EXPECT_EQ(EdgeArrayPool::size(), 1u);
}

TEST_F(EdgeArrayTest, ManyArraysSurviveTheTableGrowing) {
    std::vector<std::vector<const Edge*>> arrays;
    // The low 14 bits of the number choose the edges, and 9000 is below 2^14, so no two arrays are
    // equal. Length 5, binary 101, gives first, second, first, then eleven times second.
    for (int32_t length = 1; length <= 9000; ++length) {
        std::vector<const Edge*> array;
        for (int32_t bit = 0; bit < 14; ++bit)
            array.push_back((length >> bit) & 1 ? first : second);
        array.push_back(nullptr);
        arrays.push_back(array);
    }
    std::vector<Edge* const*> canonical;
    for (const auto& array : arrays)
        canonical.push_back(EdgeArrayPool::intern(array.data()));
    // By now all arrays are in the table, so this finds a canonical copy that moved or got lost
    // while it grew.
    for (size_t i = 0; i < arrays.size(); ++i)
        EXPECT_EQ(EdgeArrayPool::intern(arrays[i].data()), canonical[i]);
    EXPECT_EQ(EdgeArrayPool::size(), arrays.size());
}

TEST_F(EdgeArrayTest, PrintWritesOneLinePerEdge) {
    const Edge* both[] = {first, second, nullptr};
    std::ostringstream out;
    EdgeArray::print(out, both);
    // Guard and assignment texts are empty here, which leaves the bare comma before tau and the
    // two spaces after it.
    EXPECT_EQ(out.str(), "P.a->P.b { , tau,  }\nP.b->P.a { , tau,  }\n");
}

}  // namespace
