// The distance analysis as a Graphviz digraph: a box with the weights and the processes that cannot
// help reach the goal, then the other processes with their range of edge distances, the variables
// and channels through which they need each other, and the arrows from writers and senders (bold) and
// to readers and receivers. Processes, variables and channels each appear in ascending order of
// their numbers.
#include <algorithm>
#include <cstddef>
#include <ostream>
#include <set>
#include <string>

#include "explorer/distance_analysis.h"
#include "runtime/channel_registry.h"
#include "runtime/edge.h"
#include "runtime/process.h"

namespace {

void writeDistance(std::ostream& out, int32_t distance) {
    if (distance == DistanceAnalysis::infinite) {
        out << "inf";
    } else {
        out << distance;
    }
}

struct ProcessLinks {
    // Of the process's edges; a process without edges has nothing finite and is irrelevant.
    int32_t smallest = DistanceAnalysis::infinite;
    int32_t largest = 0;
    // Variables read (S1) and written (S2), channels received on (S3) and sent on (S4), each only
    // where another process is on the other side.
    std::set<int32_t> reads;
    std::set<int32_t> writes;
    std::set<int32_t> receives;
    std::set<int32_t> sends;
};

}  // namespace

void DistanceAnalysis::writeDot(std::ostream& out) const {
    auto sharedWithOthers = [this](int32_t variable, const Process* process) {
        if (writersOf(variable).empty()) return false;
        for (const Edge* writer : writersOf(variable))
            if (writer->getProcess() != process) return true;
        for (const Edge* reader : readers[static_cast<size_t>(variable)])
            if (reader->getProcess() != process) return true;
        return false;
    };
    std::vector<ProcessLinks> links(processes.size());
    for (size_t i = 0; i < processes.size(); ++i) {
        const Process* process = processes[i];
        ProcessLinks& link = links[i];
        for (const EdgeHandle& edge : process->getEdges()) {
            link.smallest = std::min(link.smallest, edge->distance);
            link.largest = std::max(link.largest, edge->distance);
            for (int32_t variable : edge->getReads())
                if (sharedWithOthers(variable, process)) link.reads.insert(variable);
            for (int32_t variable : edge->getWrites())
                if (sharedWithOthers(variable, process)) link.writes.insert(variable);
            for (int32_t channel : edge->getChannels()) {
                const auto number = static_cast<size_t>(channel > 0 ? channel : -int64_t{channel});
                if (channel == 0 || number >= senders.size()) continue;
                if (channel > 0 && !receivers[number].empty()) link.sends.insert(channel);
                if (channel < 0 && !senders[number].empty()) link.receives.insert(-channel);
            }
        }
    }
    auto relevant = [&links](size_t i) { return links[i].smallest != infinite; };

    out << "digraph distances {\n";
    out << "  params[shape=box,label=\"Edge distance       = " << edgeDistance
        << "\\nProcess distance   = " << processDistance << "\\nProcess L distance = " << processLDistance
        << "\\nProcess E distance = " << processEDistance
        << "\\nAnalysing clocks   : " << (analyseClocks ? 1 : 0);
    int32_t irrelevantCount = 0;
    for (size_t i = 0; i < processes.size(); ++i) {
        if (relevant(i)) continue;
        if (irrelevantCount == 0) {
            out << "\\nIrrelevant processes:\\n";
        } else {
            // Three names a line.
            out << (irrelevantCount % 3 == 0 ? ",\\n" : ", ");
        }
        out << processes[i]->name;
        ++irrelevantCount;
    }
    if (irrelevantCount > 0) out << ".";
    out << "\"];\n";

    std::set<int32_t> variableNodes;
    std::set<int32_t> channelNodes;
    out << "  subgraph cluste_procs {\n    node [shape=ellipse,style=filled];\n";
    for (size_t i = 0; i < processes.size(); ++i) {
        if (!relevant(i)) continue;
        const ProcessLinks& link = links[i];
        variableNodes.insert(link.reads.begin(), link.reads.end());
        variableNodes.insert(link.writes.begin(), link.writes.end());
        channelNodes.insert(link.receives.begin(), link.receives.end());
        channelNodes.insert(link.sends.begin(), link.sends.end());
        out << "    proc" << i << "[label=\"" << processes[i]->name
            << "\\n(L=" << processes[i]->getLocations().size() << ",E=" << processes[i]->getEdges().size()
            << ")\\n[";
        writeDistance(out, link.smallest);
        out << ":";
        writeDistance(out, link.largest);
        out << "]\"];\n";
    }
    out << "  }\n";
    out << "  subgraph cluste_vars {\n    node [shape=rectangle,color=blue];\n";
    for (int32_t variable : variableNodes)
        out << "    var" << variable << "[label=\"" << system.getVariable(variable)->getName() << "\"];\n";
    out << "  }\n";
    out << "  subgraph cluste_chans {\n    node [shape=diamond,color=red];\n";
    for (int32_t channel : channelNodes)
        out << "    chan" << channel << "[label=\"" << ChannelRegistry::entry(channel).name << "\"];\n";
    out << "  }\n";
    for (size_t i = 0; i < processes.size(); ++i) {
        if (!relevant(i)) continue;
        const ProcessLinks& link = links[i];
        out << "  edge[style=bold,color=blue,weight=100];\n";
        for (int32_t variable : link.writes)
            out << "    proc" << i << " -> var" << variable << ";\n";
        for (int32_t channel : link.sends)
            out << "    proc" << i << " -> chan" << channel << ";\n";
        out << "  edge [style=solid,color=darkgreen,weight=1];\n";
        for (int32_t variable : link.reads)
            out << "    var" << variable << " -> proc" << i << ";\n";
        for (int32_t channel : link.receives)
            out << "    chan" << channel << " -> proc" << i << ";\n";
    }
    out << "}\n";
    out.flush();
}
