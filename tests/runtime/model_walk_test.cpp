// The walk over the network: per static process its locations, its edges, the process; the System
// last; spawned processes unseen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/system.h"
#include "support/network_builder.h"

namespace {

// Records each visit as one line in a single list, so a test can compare the order across the
// different kinds of element as well as what was reached.
class WalkLog : public ModelVisitor {
  public:
    void visitSystem(System*) override { entries.push_back("system"); }
    void visitProcess(Process* process) override { entries.push_back("process " + process->name); }
    void visitLocation(Location* location) override { entries.push_back("location " + location->getName()); }
    void visitEdge(Edge* edge) override {
        entries.push_back("edge " + edge->source->getName() + "->" + edge->target->getName());
    }
    std::vector<std::string> entries;
};

TEST(ModelWalk, ReportsLocationsEdgesThenProcessPerStaticProcessAndTheSystemLast) {
    SystemHandle system(new System());
    // Two locations for P, one for Q and two for S.
    system->reserveLocations(5);
    ProcessBuilder first(*system, "P", {"a", "b"});
    first.addEdge(0, 1);
    first.addEdge(1, 0);
    first.finish();
    ProcessBuilder second(*system, "Q", {"c"});
    second.finish();
    // The last argument makes S a spawned process. It has locations and an edge of its own, so a
    // walk that did not skip it would show in the log.
    ProcessBuilder spawned(*system, "S", {"d", "e"}, true);
    spawned.addEdge(0, 1);
    spawned.finish();
    WalkLog log;
    system->accept(log);
    // All of P, ending with the process itself, comes before anything of Q, which has no edges to
    // report.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"location a", "location b", "edge a->b", "edge b->a",
                                                     "process P", "location c", "process Q", "system"}));
}

// The system is visited even when there is nothing below it.
TEST(ModelWalk, SystemWithoutProcessesReportsOnlyItself) {
    SystemHandle system(new System());
    WalkLog log;
    system->accept(log);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"system"}));
}

}  // namespace
