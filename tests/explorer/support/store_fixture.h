// A small network for the store and list tests: two processes of three locations, two integer
// variables, one meta variable (which the tests' cost function reads) and the clocks x and y, with
// states built from locations, values and a union of boxes over x and y.
#ifndef KALVEX_TESTS_EXPLORER_SUPPORT_STORE_FIXTURE_H
#define KALVEX_TESTS_EXPLORER_SUPPORT_STORE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "explorer/css.h"
#include "foundation/base/data_allocator.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/federation_union.h"
#include "foundation/pipeline/stage.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "tests/runtime/support/network_builder.h"

// lower <= x <= upper, and the same for y (upper -1: no bound).
struct Box {
    int32_t xLower;
    int32_t xUpper;
    int32_t yLower = 0;
    int32_t yUpper = -1;
};

// The cost of a state in these tests: its meta value, which is not part of its identity.
inline int32_t metaCost(const SymbolicState& state) {
    return state.getMetaVector().getValues()[0];
}

// Bytes handed out and not given back.
inline uint64_t allocatedBytes(const base::DataAllocator& allocator) {
    std::ostringstream statistics;
    allocator.printStatistics(statistics);
    const std::string text = statistics.str();
    const size_t line = text.find("Memory allocated");
    return std::stoull(text.substr(text.find(':', line) + 1));
}

// The goal stage of the list tests: keeps every successor's state (owning it) in arrival order.
class RecordingSink : public pipeline::Sink<Successor> {
  public:
    ~RecordingSink() override {
        for (SymbolicState* state : states)
            state->release();
    }
    bool put(Successor* successor) override {
        states.push_back(successor->state);
        return true;
    }
    std::vector<SymbolicState*> states;
};

class StoreFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        system = SystemHandle(new System());
        system->reserveLocations(6);
        system->addClock("t(0)", 0, false);
        system->addClock("x", 0, false);
        system->addClock("y", 0, false);
        system->addStateVariable("i", -10, 10, 0, false);
        system->addStateVariable("j", -10, 10, 0, false);
        system->addStateMetaVariable("m", 0, 100, 0);
        for (const char* name : {"P", "Q"}) {
            ProcessBuilder builder(*system, name, {"a", "b", "c"});
            builder.finish();
            for (Location* location : builder.locations)
                locations.push_back(location);
        }
        system->finaliseProcesses();
    }
    void TearDown() override { SymbolicState::setCostFunction(nullptr); }

    static dbm::fed_t zoneOf(const std::vector<Box>& boxes) {
        dbm::fed_t zone(3);
        for (const Box& box : boxes) {
            dbm::fed_t part(3);
            part.setInit();
            dbm::constrain(part, 0, 1, dbm::lessEqual(-box.xLower));
            dbm::constrain(part, 1, 0, dbm::lessEqual(box.xUpper));
            dbm::constrain(part, 0, 2, dbm::lessEqual(-box.yLower));
            if (box.yUpper >= 0) dbm::constrain(part, 2, 0, dbm::lessEqual(box.yUpper));
            dbm::unionFrom(zone, part);
        }
        return zone;
    }

    // P in location p, Q in location q (indices 0..2), the values i and j, the meta value, the zone.
    SymbolicState* makeState(int32_t p, int32_t q, int32_t i, int32_t j, const std::vector<Box>& boxes,
                             int32_t meta = 0) {
        SymbolicState* state = system->newSymbolicState();
        state->setLocation(0, locations[static_cast<size_t>(p)]);
        state->setLocation(1, locations[static_cast<size_t>(3 + q)]);
        state->getVariables()[0] = i;
        state->getVariables()[1] = j;
        state->getMetaVector().getValues()[0] = meta;
        state->storeFlag = 1;
        state->traceIndex = -1;
        state->getZone() = zoneOf(boxes);
        return state;
    }

    SystemHandle system;
    std::vector<Location*> locations;
};

#endif
