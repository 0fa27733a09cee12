// The stages that write symbolic transitions as the protocol's records while a chain runs.
//
// A successor record is "0\n", the source state, the edge count and a blank, each edge's references,
// "\n.\n" and the target state with one DBM as its zone: one record per DBM of the target. A blocked
// record is "2\n", the source state, the edges and "\n.\n": a transition whose guards hold on part of
// the source but whose target the later stages refused. Every state is written in the zone format
// of the options (minimal graph or every finite bound).
#ifndef KALVEX_SERVER_TRANSITION_PRINTING_H
#define KALVEX_SERVER_TRANSITION_PRINTING_H

#include <ostream>

#include "foundation/pipeline/stage.h"
#include "runtime/successor.h"

class Edge;
class System;
class SymbolicState;

// Writes the edge count of a null-terminated transition, a blank and the references of its edges.
void writeTransition(std::ostream& out, const Edge* const* edges);

// Puts the source zone through the rest of the chain one DBM at a time, so that each record's source
// is a single DBM, and writes the blocked records. The successor stage records into `recordedSource`
// the part of the source where the guards hold.
class SourceFilter : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    SourceFilter(System& system, std::ostream& out, bool minimalGraph);
    ~SourceFilter() override;
    SourceFilter(const SourceFilter&) = delete;
    SourceFilter& operator=(const SourceFilter&) = delete;

    bool put(Successor* successor) override;
    SymbolicState* getRecordedSource() const noexcept { return recordedSource; }
    bool isMinimalGraph() const noexcept { return minimalGraph; }

  private:
    SymbolicState* recordedSource;
    std::ostream& out;
    bool minimalGraph;
};

// The end of the chain: one successor record per DBM of the target.
class PrintTransitionSink : public pipeline::Sink<Successor> {
  public:
    PrintTransitionSink(const SourceFilter& source, std::ostream& out);

    bool put(Successor* successor) override;

  private:
    const SourceFilter& source;
    std::ostream& out;
};

#endif
