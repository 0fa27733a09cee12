// Symmetry reduction on compiled models with a scalar set of stations: the exchange of two elements
// everywhere in a state, elements that tie staying in place, the split of a zone into its DBMs, and
// Fischer's protocol over a scalar set of process ids searched with and without the reduction.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "explorer/symmetry_filter.h"
#include "explorer/trace.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/federation_union.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/variables.h"
#include "support/compiled_system.h"
#include "support/search_harness.h"
#include "support/stage_doubles.h"

using compiler_testing::CompiledSystem;
using compiler_testing::init;
using compiler_testing::location;
using compiler_testing::nta;
using compiler_testing::templ;
using compiler_testing::transition;
using namespace pipeline::property;

namespace {

// n stations of a scalar set, each with a clock, a local level and a cell of a global array; a shared
// variable names one station.
std::string stations(int32_t n) {
    // P leaves its parameter unbound, so "system P;" yields one process for each of the n scalar
    // values, and each brings its own x and local.
    return nta("typedef scalar[" + std::to_string(n) + "] id_t; id_t owner; int[0,9] level[id_t];",
               templ("P", "const id_t me", "clock x; int[0,9] local;",
                     location("l0") + location("l1") + location("l2") + init("l0") + transition("l0", "l1") +
                         transition("l1", "l2")),
               "system P;");
}

// An exact value or a closed interval of one clock.
struct ClockRange {
    // box turns both ends into non-strict bounds; an exact value has lower equal to upper, so {4,
    // 4} pins the clock to 4. A lower end above the upper one would empty the zone.
    int32_t lower;
    int32_t upper;
};

// Feeds hand-built states to a started SymmetryFilter and keeps what comes out in the sink. A test
// calls load first, because the helpers below read the model, the record and the dimension that it
// sets.
class SymmetryStage : public testing::Test {
  protected:
    // Compiles the model for n stations and checks that it yields one scalar set with one shared
    // variable, the owner. ASSERT leaves load early on a mismatch, before the filter is started.
    void load(int32_t n) {
        model = std::make_unique<CompiledSystem>(stations(n));
        const std::vector<ScalarsetRecord>& records = model->compiler->getScalarsetInfo().getRecords();
        ASSERT_EQ(records.size(), 1u);
        record = records.front();
        ASSERT_EQ(record.data.size(), 1u);
        // This state is made just to learn the zone dimension that box needs. It is released at
        // once, since the count in TearDown expects all states back.
        SymbolicState* initial = model->system->createInitialSymbolicState(nullptr);
        dimension = initial->getZone().getDimension();
        initial->release();
        filter.setProperty(SYSTEM, model->system.get());
        // The filter gets a pointer to the compiler's own records and not to the copy in this
        // fixture, so the model has to stay alive while the filter is used.
        filter.setProperty(SCALARSET_INFO, const_cast<std::vector<ScalarsetRecord>*>(&records));
        filter.setSink(&sink);
        filter.start();
    }

    void TearDown() override {
        // The kept states must go back before the counts are compared, otherwise they would show
        // up as still in use.
        sink.clear();
        if (model) {
            EXPECT_EQ(model->system->getFreeStateCount(), model->system->getStateCount());
        }
    }

    // Elements are numbered from 0 in the order of the record; k is not checked, so it must be
    // below the n given to load.
    const ScalarsetElement& element(int32_t k) const { return record.elements[static_cast<size_t>(k)]; }
    uint32_t clockOf(int32_t k) const { return static_cast<uint32_t>(element(k).clocks.at(0)); }

    // The initial state with station k in location l[k] and its variables (level, local) at the
    // values given.
    SymbolicState* state(const std::vector<int32_t>& locations,
                         const std::vector<std::vector<int32_t>>& values, int32_t owner) {
        // The caller owns the result. The zone is still the initial one, and tests replace it with
        // box where the clocks matter.
        SymbolicState* result = model->system->createInitialSymbolicState(nullptr);
        for (size_t k = 0; k < locations.size(); ++k) {
            const int32_t process = element(static_cast<int32_t>(k)).processes.at(0);
            result->setLocation(process, model->system->getProcess(process)->getLocations().at(
                                             static_cast<size_t>(locations[k])));
            const std::vector<Variable*>& variables = element(static_cast<int32_t>(k)).variables;
            // EXPECT is used because the ASSERT macros need a function that returns void. The
            // values must follow the order of the element's variables, level before local.
            EXPECT_EQ(variables.size(), values[k].size());
            for (size_t i = 0; i < variables.size(); ++i)
                variables[i]->setValue(*result, values[k][i]);
        }
        // A scalar is stored as the number of its element, so owner 0 names station 0.
        record.data[0]->setValue(*result, owner);
        return result;
    }

    // One DBM: the clock of station k within ranges[k], the others non-negative.
    dbm::matrix_t box(const std::vector<ClockRange>& ranges) const {
        // Starts from all clocks non-negative and cuts each listed clock from both sides. The
        // lower end is written as 0 - x <= -lower, so {5, 5} gives x <= 5 and -x <= -5, which is x
        // = 5.
        dbm::fed_t zone(dimension);
        zone.setInit();
        for (size_t k = 0; k < ranges.size(); ++k) {
            const uint32_t clock = clockOf(static_cast<int32_t>(k));
            dbm::constrain(zone, clock, 0, dbm::lessEqual(ranges[k].upper));
            dbm::constrain(zone, 0, clock, dbm::lessEqual(-ranges[k].lower));
        }
        // Cutting one DBM by such bounds leaves a single DBM, and it is returned by value because
        // the federation dies here. An empty zone would have nothing to dereference.
        return *zone.begin();
    }

    // The index counts within the process's own template, so it can be compared between stations
    // and matches the numbers given to state.
    int32_t locationOf(const SymbolicState& state, int32_t k) const {
        return state.getLocation(element(k).processes.at(0))->getIndex();
    }
    std::vector<int32_t> valuesOf(SymbolicState& state, int32_t k) const {
        std::vector<int32_t> values;
        for (Variable* variable : element(k).variables)
            values.push_back(variable->getValue(state));
        return values;
    }
    int32_t ownerOf(SymbolicState& state) const { return record.data[0]->getValue(state); }

    // Declared before the filter and therefore destroyed after it, which keeps the records that
    // the filter points to valid until the filter is gone.
    std::unique_ptr<CompiledSystem> model;
    ScalarsetRecord record;
    SymmetryFilter filter;
    KeepingSink sink;
    uint32_t dimension = 0;
};

// Station 0 is in l2 and station 1 in l1, so sorting by location swaps them. All that belongs to a
// station has to move along, and owner has to change from 0 to 1 to go on naming the same station
// under its new number.
TEST_F(SymmetryStage, TwoStationsExchangeLocationsVariablesClocksAndTheValuesThatNameThem) {
    load(2);
    SymbolicState* input = state({2, 1}, {{3, 4}, {5, 6}}, 0);
    input->getZone() = box({{4, 4}, {0, 1}});
    Successor successor{input, Trace::emptyTransition(), {}};
    EXPECT_TRUE(filter.put(&successor));

    ASSERT_EQ(sink.states.size(), 1u);
    SymbolicState& output = *sink.states.front();
    EXPECT_EQ(locationOf(output, 0), 1);
    EXPECT_EQ(locationOf(output, 1), 2);
    EXPECT_EQ(valuesOf(output, 0), (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(valuesOf(output, 1), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(ownerOf(output), 1);
    ASSERT_EQ(output.getZone().size(), 1u);
    // The clock ranges are swapped too: the exact 4 of the old station 0 is now on the clock of
    // station 1.
    EXPECT_TRUE(*output.getZone().begin() == box({{0, 1}, {4, 4}}));
}

TEST_F(SymmetryStage, ElementsThatTieStayInPlace) {
    // Stations 0 and 2 differ only in clocks that the zone leaves unordered; station 1 comes first.
    load(3);
    // Station 1 is in l0 and goes to the front, which sends station 0 to place 1 and leaves
    // station 2 where it was. The ranges 0 to 2 and 1 to 3 overlap, so the zone does not say which
    // of the two clocks is smaller.
    SymbolicState* input = state({1, 0, 1}, {{0, 0}, {0, 0}, {0, 0}}, 1);
    input->getZone() = box({{0, 2}, {5, 5}, {1, 3}});
    Successor successor{input, Trace::emptyTransition(), {}};
    filter.put(&successor);

    ASSERT_EQ(sink.states.size(), 1u);
    SymbolicState& output = *sink.states.front();
    EXPECT_EQ(locationOf(output, 0), 0);
    EXPECT_EQ(locationOf(output, 1), 1);
    EXPECT_EQ(locationOf(output, 2), 1);
    // Owner named station 1, which now has number 0.
    EXPECT_EQ(ownerOf(output), 0);
    EXPECT_TRUE(*output.getZone().begin() == box({{5, 5}, {0, 2}, {1, 3}}));

    // Once canonical, a state is left as it is.
    const dbm::matrix_t canonical = *output.getZone().begin();
    // The sink still holds the first output, so a clone is sent through. Comparing with the copied
    // matrix shows that a second pass changes neither the zone nor the owner.
    Successor again{output.clone(), Trace::emptyTransition(), {}};
    filter.put(&again);
    ASSERT_EQ(sink.states.size(), 2u);
    EXPECT_TRUE(*sink.states.back()->getZone().begin() == canonical);
    EXPECT_EQ(ownerOf(*sink.states.back()), 0);
}

TEST_F(SymmetryStage, AZoneOfThreeDBMsGivesThreeStatesTheLaterDBMsFirst) {
    // Station 2 stands apart in l2; stations 0 and 1 are ordered by their clocks in each DBM.
    load(3);
    SymbolicState* input = state({0, 0, 2}, {{0, 0}, {0, 0}, {0, 0}}, 2);
    // Each DBM is a single point, and no point contains another, so the union has to keep all
    // three. The clocks of stations 0 and 1 are in order in two of them and reversed in the one
    // with 6 and 2.
    dbm::fed_t zone(box({{1, 1}, {5, 5}, {0, 0}}));
    zone |= box({{6, 6}, {2, 2}, {0, 0}});
    zone |= box({{3, 3}, {7, 7}, {0, 0}});
    ASSERT_EQ(zone.size(), 3u);
    // The clock values are read back in the federation's own order, so the test does not depend on
    // where the union puts each DBM. The upper bound is enough because the clocks have exact
    // values.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (const dbm::matrix_t& matrix : zone)
        pairs.emplace_back(dbm::boundValue(matrix(clockOf(0), 0)), dbm::boundValue(matrix(clockOf(1), 0)));
    input->getZone() = zone;
    Successor successor{input, Trace::emptyTransition(), {}};
    filter.put(&successor);

    ASSERT_EQ(sink.states.size(), 3u);
    // Position i holds the DBM expected as output i: the second and third come out before the
    // first.
    const size_t sources[] = {1, 2, 0};
    for (size_t i = 0; i < 3; ++i) {
        const auto [first, second] = pairs[sources[i]];
        const SymbolicState& output = *sink.states[i];
        ASSERT_EQ(output.getZone().size(), 1u);
        // The smaller clock ends up at station 0, so 6 and 2 become 2 and 6 while 1 and 5 stay as
        // they are. Each DBM is thus permuted on its own, which one common exchange for the whole
        // zone could not do.
        EXPECT_TRUE(*output.getZone().begin() == box({{std::min(first, second), std::min(first, second)},
                                                      {std::max(first, second), std::max(first, second)},
                                                      {0, 0}}))
            << "output " << i;
    }
}

// With a single element there is nothing to exchange, so location, variables and zone must come
// out just as they went in.
TEST_F(SymmetryStage, ASetOfOneElementIsNeverPermuted) {
    load(1);
    SymbolicState* input = state({2}, {{7, 8}}, 0);
    input->getZone() = box({{3, 4}});
    const dbm::matrix_t zone = *input->getZone().begin();
    Successor successor{input, Trace::emptyTransition(), {}};
    filter.put(&successor);
    ASSERT_EQ(sink.states.size(), 1u);
    EXPECT_EQ(locationOf(*sink.states.front(), 0), 2);
    EXPECT_EQ(valuesOf(*sink.states.front(), 0), (std::vector<int32_t>{7, 8}));
    EXPECT_TRUE(*sink.states.front()->getZone().begin() == zone);
}

// Fischer's protocol with the process ids drawn from a scalar set: `taken` stands for "id != 0" of
// the numbered version, and `inside` counts the processes in cs.
std::string symmetricFischer(int32_t n, bool weakened) {
    // The flag is needed because a scalar has no value that could mean "nobody". With x >= K, one
    // process can enter cs at x = 2 while another is still allowed in req at x = 2; that one then
    // writes its own id, waits 2 and enters as well. With x > K the invariant has forced it out of
    // req by then.
    return nta(
        "const int K = 2; typedef scalar[" + std::to_string(n) +
            "] id_t; id_t id; bool taken; int[0,10] inside;",
        templ(
            "P", "const id_t pid", "clock x;",
            location("A") + location("req", {{"invariant", "x <= K"}}) + location("wait") + location("cs") +
                init("A") + transition("A", "req", {{"guard", "!taken"}, {"assignment", "x = 0"}}) +
                transition("req", "wait", {{"assignment", "x = 0, id = pid, taken = true"}}) +
                transition("wait", "req", {{"guard", "!taken"}, {"assignment", "x = 0"}}) +
                transition("wait", "cs",
                           {{"guard", std::string(weakened ? "x >= K" : "x > K") + " && taken && id == pid"},
                            {"assignment", "inside++"}}) +
                transition("cs", "A", {{"assignment", "taken = false, inside--"}})),
        "system P;");
}

// A goal that holds nowhere and notes what no renaming of processes changes: the sorted locations and
// the values of `taken` and `inside`.
class NotesRenamingFreeParts : public TrivialExpression {
  public:
    // Keeps a reference to the caller's set, which must outlive the goal.
    NotesRenamingFreeParts(std::set<std::vector<int32_t>>& seen, Variable* taken, Variable* inside)
        : seen(seen), taken(taken), inside(inside) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState& state) override {
        // Works on symbolic states only, as the result of asSymbolic is dereferenced unchecked.
        const SymbolicState& symbolic = *state.asSymbolic();
        std::vector<int32_t> parts;
        for (int32_t process = 0; process < symbolic.getProcessCount(); ++process)
            parts.push_back(symbolic.getLocation(process)->getIndex());
        // Sorting removes the process numbers: locations 2, 0 and 0, 2 both give 0, 2. The two
        // variables are appended afterwards so that they keep fixed places at the end.
        std::sort(parts.begin(), parts.end());
        parts.push_back(taken->getValue(state));
        parts.push_back(inside->getValue(state));
        seen.insert(parts);
        // Zero means that the goal does not hold, so no state can end the search early.
        return 0;
    }

  private:
    std::set<std::vector<int32_t>>& seen;
    Variable* taken;
    Variable* inside;
};

struct SearchOutcome {
    bool reached;
    // The job's "Size" statistic, which the test compares as the number of stored states.
    int32_t size;
};

// Makes the filter available under its stage name; a harness given no such function runs without
// it.
void registerSymmetry(pipeline::StageRegistry& registry) {
    registry.set("symmetry-filter", createSymmetryFilter);
}

// Runs one search for two processes in cs with a fresh harness and job, so that two calls on the
// same model share no search results.
SearchOutcome searchTwoInside(CompiledSystem& model, bool symmetry, int32_t order) {
    SearchOptions options;
    options.order = order;
    options.trace = false;
    SearchHarness harness(*model.system, options, symmetry ? registerSymmetry : nullptr);
    // Set for the plain search as well, so the two runs differ just in the registered stage.
    harness.chain->setProperty(SCALARSET_INFO, const_cast<std::vector<ScalarsetRecord>*>(
                                                   &model.compiler->getScalarsetInfo().getRecords()));
    // The goal is built from the first operand, the condition under E<>, since the job itself
    // already asks for reachability.
    const Ardun::expression_t property = model.query("E<> inside >= 2");
    ExpressionHandle goal = model.compiler->buildFormula(property[0], nullptr);
    goal->accept(harness.queryInfo);
    base::Handle<CountingJob> job(new CountingJob(kindReachable));
    job->addExpression(Ardun::expression_t(), goal);
    const bool reached = harness.search(*job);
    return {reached, job->getStatistics().findStatistic("Size")->getValue()};
}

}  // namespace

TEST(SymmetrySearch, FischerOverAScalarSetKeepsItsVerdictsAndStoresFewerStates) {
    for (int32_t n = 2; n <= 4; ++n) {
        for (bool weakened : {false, true}) {
            for (int32_t order : {0, 1}) {
                SCOPED_TRACE(testing::Message()
                             << "N=" << n << " weakened=" << weakened << " order=" << order);
                CompiledSystem model(symmetricFischer(n, weakened));
                // Without a scalar set the filter would have nothing to permute, and comparing the
                // two searches would show nothing.
                ASSERT_TRUE(model.compiler->hasScalarsets());
                const SearchOutcome plain = searchTwoInside(model, false, order);
                const SearchOutcome reduced = searchTwoInside(model, true, order);
                // Mutual exclusion fails exactly in the weakened protocol, so the verdict must
                // equal the flag with and without the reduction.
                EXPECT_EQ(plain.reached, weakened);
                EXPECT_EQ(reduced.reached, weakened);
                // Sizes are compared only when the goal is unreachable and both searches have to
                // cover everything. When it is reached, the size also depends on how soon it was
                // found.
                if (!weakened) {
                    EXPECT_LT(reduced.size, plain.size);
                }
                // Both searches must have given their states back to the system they share.
                EXPECT_EQ(model.system->getFreeStateCount(), model.system->getStateCount());
            }
        }
    }
}

TEST(SymmetrySearch, TheReducedSearchMeetsEveryRenamingFreeSituationOfTheFullOne) {
    for (int32_t n = 2; n <= 4; ++n) {
        SCOPED_TRACE(testing::Message() << "N=" << n);
        // The weakened protocol is used because it lets several processes into cs, which gives
        // more situations to compare.
        CompiledSystem model(symmetricFischer(n, true));
        // Index 0 collects the full search and index 1 the reduced one.
        std::set<std::vector<int32_t>> seen[2];
        for (bool symmetry : {false, true}) {
            SearchOptions options;
            options.trace = false;
            SearchHarness harness(*model.system, options, symmetry ? registerSymmetry : nullptr);
            harness.chain->setProperty(SCALARSET_INFO, const_cast<std::vector<ScalarsetRecord>*>(
                                                           &model.compiler->getScalarsetInfo().getRecords()));
            base::Handle<CountingJob> job(new CountingJob(kindReachable));
            job->addExpression(Ardun::expression_t(),
                               ExpressionHandle(new NotesRenamingFreeParts(
                                   seen[symmetry ? 1 : 0], model.system->findVariable("taken"),
                                   model.system->findVariable("inside"))));
            EXPECT_FALSE(harness.search(*job));
        }
        // Guards against an empty success, where two tiny sets are equal because neither search
        // got anywhere.
        EXPECT_GT(seen[0].size(), 10u);
        // Equality checks both directions: the reduction loses no situation and invents none.
        EXPECT_EQ(seen[1], seen[0]);
    }
}
