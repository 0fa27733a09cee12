// The protocol text of a symbolic state: the exact layout, both zone forms, the hidden clock, which
// variables are written, and that reading the lines back into an unconstrained zone gives the zone.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/base/exceptions.h"
#include "foundation/dbm/federation_transformations.h"
#include "foundation/dbm/federation_union.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "support/network_builder.h"

namespace {

using dbm::lessEqual;
using dbm::lessThan;

// A final newline adds no extra line, while a blank line is kept as an empty string.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The zone section read back as a reader must: every line conjoined to an unconstrained zone.
dbm::fed_t readZone(const std::string& text, uint32_t dim) {
    const std::vector<std::string> lines = linesOf(text);
    dbm::fed_t zone(dim);
    zone.setInit();
    size_t line = 0;
    while (lines.at(line) != ".")
        ++line;
    // An entry is a line of numbers and a line with a dot, hence steps of two. A dot where an
    // entry would begin ends the section.
    for (++line; lines.at(line) != "."; line += 2) {
        std::istringstream entry(lines[line]);
        uint32_t i = 0;
        uint32_t j = 0;
        int32_t b = 0;
        entry >> i >> j >> b;
        // The text has the strictness bit the other way round: x <= 5 is raw 11 and written as 10,
        // x > 2 is raw -4 and written as -3. Flipping the lowest bit gives the raw bound back.
        dbm::constrain(zone, i, j, b ^ 1);
        EXPECT_EQ(lines.at(line + 1), ".");
    }
    return zone;
}

// Every (i, j) written in the zone section.
std::vector<std::pair<uint32_t, uint32_t>> writtenEntries(const std::string& text) {
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    const std::vector<std::string> lines = linesOf(text);
    size_t line = 0;
    while (lines.at(line) != ".")
        ++line;
    for (++line; lines.at(line) != "."; line += 2) {
        std::istringstream entry(lines[line]);
        uint32_t i = 0;
        uint32_t j = 0;
        entry >> i >> j;
        entries.emplace_back(i, j);
    }
    return entries;
}

class StateTextTest : public ::testing::Test {
  protected:
    // The hidden clock's number outlives the fixture and would carry over to the next test. The
    // state goes back here while the system still exists, as members are destroyed later.
    void TearDown() override {
        tauClock = -1;
        if (state != nullptr) state->release();
    }

    // Two processes in locations 0 and 3, the clocks named, zone all non-negative valuations.
    void build(const std::vector<std::string>& clocks) {
        // Five locations: one for P and four for Q. The state is made last, for the clocks given,
        // so a test that adds variables afterwards needs a state of its own.
        system = SystemHandle(new System());
        system->reserveLocations(5);
        for (const std::string& clock : clocks)
            system->addClock(clock, 0, false);
        ProcessBuilder first(*system, "P", {"a"});
        first.finish();
        ProcessBuilder second(*system, "Q", {"a", "b", "c", "d"});
        second.finish();
        system->finaliseProcesses();
        state = system->newSymbolicState();
        state->setLocation(0, first.locations[0]);
        state->setLocation(1, second.locations[3]);
        state->getZone().setInit();
    }
    std::string text(bool minimalGraph) {
        std::ostringstream out;
        state->write(out, minimalGraph);
        return out.str();
    }
    void constrain(uint32_t i, uint32_t j, dbm::RawBound bound) {
        dbm::constrain(state->getZone(), i, j, bound);
    }

    SystemHandle system;
    SymbolicState* state = nullptr;
};

TEST_F(StateTextTest, FullFormOfTheExampleByteForByte) {
    build({"t(0)", "x"});
    Variable* n = system->addStateVariable("n", 0, 10, 0, false);
    system->modelIntVariableCount = 1;
    // This state was made before n was added, so it is given back and replaced. The pointer must
    // be cleared or TearDown would release it again. The replacement is built with new and
    // therefore deleted, not released.
    state->release();
    state = nullptr;
    SymbolicState* fresh = new SymbolicState(system.get());
    fresh->setLocation(0, system->getStaticProcesses()[0]->getLocations()[0]);
    fresh->setLocation(1, system->getStaticProcesses()[1]->getLocations()[3]);
    fresh->getZone().setInit();
    dbm::constrain(fresh->getZone(), 1, 0, lessEqual(5));
    n->setValue(*fresh, 7);
    std::ostringstream out;
    fresh->write(out, false);
    // After the locations 0 and 3 come the entries row by row: 0 1 0 is x >= 0 and 1 0 10 is x <=
    // 5. The minimal form below leaves out the diagonal. The last section holds n.
    EXPECT_EQ(out.str(), "0 3 \n.\n0 0 0\n.\n0 1 0\n.\n1 0 10\n.\n1 1 0\n.\n.\n7 \n.\n");
    std::ostringstream minimal;
    fresh->write(minimal, true);
    EXPECT_EQ(minimal.str(), "0 3 \n.\n0 1 0\n.\n1 0 10\n.\n.\n7 \n.\n");
    delete fresh;
}

TEST_F(StateTextTest, StrictLowerBoundIsWrittenWithAnOddNegativeNumber) {
    build({"t(0)", "x"});
    constrain(0, 1, lessThan(-2));
    EXPECT_NE(text(false).find("0 1 -3\n"), std::string::npos);
    EXPECT_NE(text(true).find("0 1 -3\n"), std::string::npos);
}

TEST_F(StateTextTest, BothFormsReadBackIntoTheSameZone) {
    build({"t(0)", "x", "y", "z"});
    constrain(1, 0, lessEqual(8));
    constrain(0, 2, lessThan(-1));
    constrain(1, 2, lessEqual(3));
    constrain(3, 1, lessThan(0));
    for (bool minimalGraph : {false, true}) {
        const dbm::fed_t zone = readZone(text(minimalGraph), 4);
        EXPECT_EQ(zone.relation(state->getZone()), dbm::Equal) << minimalGraph;
    }
    const std::vector<std::pair<uint32_t, uint32_t>> full = writtenEntries(text(false));
    for (uint32_t clock = 0; clock < 4; ++clock)
        EXPECT_NE(std::find(full.begin(), full.end(), std::make_pair(clock, clock)), full.end()) << clock;
}

// With tau for clock 2, tau <= 4 and x - tau <= 1 give x <= 5, tighter than the stated 6. The
// minimal form must write that bound too, although it is redundant as long as tau is there, or a
// reader who never sees tau would lose it.
TEST_F(StateTextTest, HiddenClockIsNeverWrittenAndReadsBackUnconstrained) {
    build({"t(0)", "x", "#tau"});
    constrain(2, 0, lessEqual(4));
    constrain(1, 2, lessEqual(1));
    constrain(1, 0, lessEqual(6));
    tauClock = 2;
    for (bool minimalGraph : {false, true}) {
        const std::string written = text(minimalGraph);
        for (const auto& [i, j] : writtenEntries(written))
            EXPECT_TRUE(i != 2 && j != 2) << minimalGraph << ": " << i << " " << j;
        // A copy, so the state keeps its zone. Freeing clock 2 removes the bounds on it but keeps
        // x <= 5.
        dbm::fed_t expected = state->getZone();
        dbm::freeClock(expected, 2);
        EXPECT_EQ(readZone(written, 3).relation(expected), dbm::Equal) << minimalGraph;
    }
}

TEST_F(StateTextTest, SeveralDBMsAreWrittenAsTheFirst) {
    build({"t(0)", "x"});
    constrain(1, 0, lessEqual(2));
    dbm::fed_t other(2);
    other.setInit();
    // x >= 5 does not meet x <= 2, so the union cannot merge into one DBM; the size check below
    // makes sure of it.
    dbm::constrain(other, 0, 1, lessEqual(-5));
    state->getZone() |= other;
    ASSERT_EQ(state->getZone().size(), 2u);
    const dbm::fed_t first(*state->getZone().begin());
    EXPECT_EQ(readZone(text(false), 2).relation(first), dbm::Equal);
}

TEST_F(StateTextTest, VariablesAreTheModelsIntegersAndTheVisibleMetaValues) {
    build({"t(0)"});
    // The seven characters are the dot of the last entry, the dot of the zone section, an empty
    // variable line and its dot.
    EXPECT_EQ(text(false).substr(text(false).size() - 7), ".\n.\n\n.\n") << "no variables: NL . NL";
    Variable* a = system->addStateVariable("a", -5, 5, 0, false);
    Variable* added = system->addStateVariable("#query", 0, 5, 0, false);
    Variable* depth = system->addStateMetaVariable("#depth", 0, 50, 0);
    Variable* m = system->addStateMetaVariable("m", 0, 50, 0);
    // Just a counts as the model's, so #query with its 4 is left out. Of the meta variables #depth
    // is left out and m is written, which leaves -2 and 3.
    system->modelIntVariableCount = 1;
    SymbolicState* withVariables = new SymbolicState(system.get());
    withVariables->setLocation(0, state->getLocation(0));
    withVariables->setLocation(1, state->getLocation(1));
    withVariables->getZone().setInit();
    a->setValue(*withVariables, -2);
    added->setValue(*withVariables, 4);
    depth->setValue(*withVariables, 9);
    m->setValue(*withVariables, 3);
    std::ostringstream out;
    withVariables->write(out, true);
    const std::string written = out.str();
    // Two dot lines in a row last occur where the zone section ends, so the variables start four
    // characters further on.
    EXPECT_EQ(written.substr(written.rfind(".\n.\n") + 4), "-2 3 \n.\n");
    delete withVariables;
}

// An emptied federation holds no DBM, so there is no first one to write.
TEST_F(StateTextTest, ZoneWithoutDBMIsABug) {
    build({"t(0)", "x"});
    state->getZone().setEmpty();
    EXPECT_THROW(text(false), Bug);
}

}  // namespace
