// Builds small networks for tests: one process at a time, locations by name, edges between them,
// added to a System whose location table was reserved for all of them.
#ifndef KALVEX_TESTS_RUNTIME_SUPPORT_NETWORK_BUILDER_H
#define KALVEX_TESTS_RUNTIME_SUPPORT_NETWORK_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/basic_expressions.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/system.h"

class ProcessBuilder {
  public:
    // Adds the locations at once; location 0 is initial. `kinds` marks location i committed ('c') or
    // urgent ('u').
    ProcessBuilder(System& system, const std::string& name, const std::vector<std::string>& locationNames,
                   bool extended = false, const std::string& kinds = "")
        : system(system),
          process(new Process(static_cast<uint32_t>(locationNames.size()), name)),
          extended(extended) {
        const int32_t processIndex = static_cast<int32_t>(extended ? system.getStaticProcesses().size() +
                                                                         system.getExtendedProcesses().size()
                                                                   : system.getStaticProcesses().size());
        for (size_t i = 0; i < locationNames.size(); ++i) {
            Location* location = system.getLocationTable().add(
                processIndex, static_cast<int32_t>(i), locationNames[i], kinds.size() > i && kinds[i] == 'c',
                kinds.size() > i && kinds[i] == 'u', extended);
            process->setLocation(static_cast<int32_t>(i), location);
            locations.push_back(location);
        }
        process->initialLocation = locations.front();
    }

    // An edge with neutral guards and update and the given channel set; its synchronisation
    // evaluates to the first channel of the set, or 0.
    Edge& addEdge(int32_t source, int32_t target, Edge::ChannelSet channels = {}) {
        EdgeHandle edge(new Edge());
        edge->source = locations.at(source);
        edge->target = locations.at(target);
        edge->setGuard(ExpressionHandle(new Constant(1)), ExpressionHandle(new Constant(1)), "");
        edge->setAssignment(ExpressionHandle(new Constant(1)), "");
        const int32_t channel = channels.empty() ? 0 : *channels.begin();
        edge->setSynchronisation(ExpressionHandle(new Constant(channel)), channels,
                                 channel == 0 ? "tau" : "c");
        edges.push_back(edge);
        return *edge;
    }

    // Hands the edges over and adds the process to the System.
    ProcessHandle finish() {
        process->setEdges(edges);
        system.addProcess(process, extended);
        return process;
    }

    System& system;
    ProcessHandle process;
    std::vector<Location*> locations;
    std::vector<EdgeHandle> edges;
    bool extended;
};

#endif
