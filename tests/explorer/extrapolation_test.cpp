// Extrapolation by global and per-location constants, and the freeing of clocks no location tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explorer/extrapolation_filter.h"
#include "explorer/local_extrapolation_filters.h"
#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_inclusion.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/federation_union.h"
#include "foundation/pipeline/property_keys.h"
#include "support/hand_network.h"
#include "support/stage_doubles.h"

namespace {

// Clocks x (1), y (2) and z (3). P: a (x <= 5) -> b -> c -> a, each edge resetting x. Q: d (x <= 10),
// e (no constraint). With the diagonal, R: r0, and r1 whose only edge leads to r0 with the guard
// x - y <= 1 (so only r1 tests the difference). z occurs nowhere in the model.
class ExtrapolationTest : public ::testing::Test {
  protected:
    void SetUp() override { build(false); }

    void build(bool diagonal) {
        system = SystemHandle(new System());
        system->reserveLocations(7);
        system->addClock("t(0)", 0, false);
        x = system->addClock("x", 0, false);
        system->addClock("y", 0, false);
        system->addClock("z", 0, false);
        system->hasClocks = true;
        ProcessBuilder p(*system, "P", {"a", "b", "c"});
        p.locations[0]->setInvariant(clockAtMost(1, 5), "x<=5");
        withLabels(p.addEdge(0, 1), always(), always(), assign({{x, 0}}));
        withLabels(p.addEdge(1, 2), always(), always(), assign({{x, 0}}));
        withLabels(p.addEdge(2, 0), always(), always(), assign({{x, 0}}));
        p.finish();
        ProcessBuilder q(*system, "Q", {"d", "e"});
        q.locations[0]->setInvariant(clockAtMost(1, 10), "x<=10");
        q.finish();
        locations = p.locations;
        locations.insert(locations.end(), q.locations.begin(), q.locations.end());
        if (diagonal) {
            ProcessBuilder r(*system, "R", {"r0", "r1"});
            withLabels(r.addEdge(1, 0), always(), clockBound(1, 2, dbm::lessEqual(1)), always());
            r.finish();
            locations.insert(locations.end(), r.locations.begin(), r.locations.end());
        }
        system->finaliseProcesses();
    }
    void TearDown() override { tauClock = -1; }

    // P in a, b or c (0..2), Q in d or e (3..4), R (when built) in r0 or r1 (5..6), each clock of
    // the zone fixed to a value.
    SymbolicState* stateAt(int32_t p, int32_t q, std::vector<int32_t> values, int32_t r = 5) {
        SymbolicState* state = system->newSymbolicState();
        state->setLocation(0, locations[static_cast<size_t>(p)]);
        state->setLocation(1, locations[static_cast<size_t>(q)]);
        if (locations.size() > 5) state->setLocation(2, locations[static_cast<size_t>(r)]);
        dbm::fed_t& zone = state->getZone();
        zone.setInit();
        for (size_t clock = 0; clock < values.size(); ++clock)
            dbm::constrainToValue(zone, static_cast<uint32_t>(clock + 1), values[clock]);
        return state;
    }

    // Runs one state through the stage and returns its zone.
    dbm::fed_t run(pipeline::AbstractFilter<Successor, Successor>& stage, SymbolicState* state) {
        KeepingSink kept;
        stage.setSink(&kept);
        Successor successor{state, nullptr, {}};
        stage.put(&successor);
        return kept.states.front()->getZone();
    }

    template <class Stage>
    void configure(Stage& stage) {
        stage.setProperty(pipeline::property::SYSTEM, system.get());
        stage.setProperty(pipeline::property::EXPRESSION_INFO, &queryInfo);
        stage.start();
    }

    static bool isFree(const dbm::fed_t& zone, uint32_t clock) {
        return zone.getSupremum(clock) == dbm::infinity && zone.getInfimum(clock) == dbm::lessEqualZero;
    }

    SystemHandle system;
    Variable* x = nullptr;
    std::vector<Location*> locations;
    ExtrapolationInfo queryInfo;
};

}  // namespace

TEST_F(ExtrapolationTest, ActiveClocksFollowTheCurrentLocationsTheQueryAndDifferenceConstraints) {
    struct Case {
        int32_t p;
        int32_t q;
        int32_t r;
        bool xFree;
        bool yFree;
        bool zFree;
    };
    build(true);
    // z is mentioned by the query; x is tested in a and d only (every edge resets it); r1's
    // difference constraint keeps x and y.
    queryInfo.updateUpperBound(3, 4);
    const Case cases[] = {
        {0, 4, 5, false, true, false}, {1, 4, 5, true, true, false},   {2, 4, 5, true, true, false},
        {1, 3, 5, false, true, false}, {1, 4, 6, false, false, false},
    };
    for (const Case& test : cases) {
        ActiveClockReductionFilter reduction;
        configure(reduction);
        const dbm::fed_t zone = run(reduction, stateAt(test.p, test.q, {1, 2, 3}, test.r));
        EXPECT_EQ(isFree(zone, 1), test.xFree) << test.p << test.q;
        EXPECT_EQ(isFree(zone, 2), test.yFree) << test.p << test.q;
        EXPECT_EQ(isFree(zone, 3), test.zFree) << test.p << test.q;
    }
}

TEST_F(ExtrapolationTest, TheHiddenTimeClockIsNeverFreed) {
    tauClock = 3;
    ActiveClockReductionFilter reduction;
    configure(reduction);
    const dbm::fed_t zone = run(reduction, stateAt(1, 4, {1, 2, 0}));
    EXPECT_TRUE(isFree(zone, 1));
    EXPECT_TRUE(isFree(zone, 2));
    EXPECT_FALSE(isFree(zone, 3));
}

TEST_F(ExtrapolationTest, LocalBoundsAreTheLargestOfTheCurrentLocations) {
    LocalExtrapolationFilter local;
    configure(local);
    // x = 7: above a's bound 5, below d's bound 10.
    const dbm::fed_t withBoth = run(local, stateAt(0, 3, {7, 2, 3}));
    EXPECT_EQ(withBoth.getSupremum(1), dbm::lessEqual(7));
    const dbm::fed_t withA = run(local, stateAt(0, 4, {7, 2, 3}));
    EXPECT_EQ(withA.getSupremum(1), dbm::infinity);
    EXPECT_EQ(withA.getInfimum(1), dbm::lessThan(-5));
    // Clocks no current location bounds are freed.
    EXPECT_TRUE(isFree(withA, 2));
    EXPECT_TRUE(isFree(withA, 3));
}

TEST_F(ExtrapolationTest, LowerUpperWithoutLowerUpperActsAsLocalExceptOnTheHiddenClock) {
    bool lowerUpper = false;
    LocalExtrapolationFilter local;
    configure(local);
    LULocalExtrapolationFilter lu;
    lu.setProperty(pipeline::property::EXTRAPOLATE_LU, &lowerUpper);
    configure(lu);
    for (int32_t p : {0, 1, 2}) {
        for (int32_t q : {3, 4}) {
            for (int32_t value : {3, 7, 12}) {
                const dbm::fed_t expected = run(local, stateAt(p, q, {value, value, value}));
                const dbm::fed_t actual = run(lu, stateAt(p, q, {value, value, value}));
                EXPECT_EQ(actual.relation(expected), dbm::Relation::Equal) << p << q << value;
            }
        }
    }
}

TEST_F(ExtrapolationTest, DriftAddsTheRegionBeyondTheBoundsToUnboundedZonesOnly) {
    bool drift = true;
    ExtrapolationFilter global;
    global.setProperty(pipeline::property::ZORVA_DRIFT, &drift);
    queryInfo.updateUpperBound(2, 3);
    queryInfo.updateUpperBound(3, 3);
    configure(global);
    SymbolicState* bounded = stateAt(1, 3, {1, 1, 1});
    EXPECT_EQ(run(global, bounded).size(), 1u);
    SymbolicState* unbounded = stateAt(1, 3, {1, 1, 1});
    dbm::up(unbounded->getZone());
    const dbm::fed_t widened = run(global, unbounded);
    // The diagonal x = y = z plus the region where every bounded clock is above its bound.
    const int32_t beyond[] = {0, 11, 4, 4};
    EXPECT_TRUE(widened.contains(beyond, 4));
}

TEST_F(ExtrapolationTest, DriftLeavesNoDBMOfTheZoneInsideAnother) {
    // Steps map the DBMs of a drifting zone onto one another; every filter keeps the union and drops
    // the copies, bounded or not.
    bool drift = true;
    ExtrapolationFilter global;
    LocalExtrapolationFilter local;
    LULocalExtrapolationFilter lowerUpper;
    pipeline::AbstractFilter<Successor, Successor>* const stages[] = {&global, &local, &lowerUpper};
    for (pipeline::AbstractFilter<Successor, Successor>* stage : stages) {
        stage->setProperty(pipeline::property::ZORVA_DRIFT, &drift);
        configure(*stage);
        for (bool delayed : {false, true}) {
            SCOPED_TRACE(delayed ? "delayed" : "a point");
            SymbolicState* single = stateAt(0, 3, {1, 2, 2});
            if (delayed) dbm::up(single->getZone());
            SymbolicState* copies = single->clone();
            dbm::fed_t inside = copies->getZone();
            dbm::constrainToValue(inside, 1, delayed ? 3 : 1);
            dbm::fed_t again = copies->getZone();
            dbm::appendFrom(copies->getZone(), inside);
            dbm::appendFrom(copies->getZone(), again);
            const dbm::fed_t expected = run(*stage, single);
            const dbm::fed_t actual = run(*stage, copies);
            EXPECT_EQ(dbm::exactRelation(actual, expected), dbm::Relation::Equal);
            EXPECT_EQ(actual.size(), expected.size());
            const std::vector<dbm::matrix_t> dbms(actual.begin(), actual.end());
            for (size_t first = 0; first < dbms.size(); ++first)
                for (size_t second = first + 1; second < dbms.size(); ++second)
                    EXPECT_EQ(dbm::relation(dbms[first].getMatrix(), dbms[second].getMatrix(),
                                            actual.getDimension()),
                              dbm::Relation::Different);
        }
    }
}

TEST_F(ExtrapolationTest, DifferenceConstraintsAreRefusedLocallyAndKeptApartGlobally) {
    build(true);
    for (bool lowerUpper : {false, true}) {
        std::unique_ptr<LocationBoundsFilter> local;
        if (lowerUpper)
            local.reset(new LULocalExtrapolationFilter());
        else
            local.reset(new LocalExtrapolationFilter());
        local->setProperty(pipeline::property::SYSTEM, system.get());
        try {
            local->start();
            FAIL() << "no error";
        } catch (const RuntimeException& error) {
            EXPECT_STREQ(error.what(), "$Local_extrapolation_is_used_with_diagonal_constraints");
        }
    }
    ExtrapolationFilter global;
    configure(global);
    // x - y = 1 far beyond every bound: plain extrapolation would lose x - y <= 1.
    const dbm::fed_t zone = run(global, stateAt(2, 4, {100, 99, 0}, 6));
    EXPECT_FALSE(zone.satisfies(2, 1, dbm::lessThan(-1)));
    EXPECT_EQ(zone.getSupremum(1), dbm::infinity);
}
