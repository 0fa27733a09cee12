/*
 * Turns the successors passing through a chain of stages into text records, one DBM at a time. The
 * filter splits a source zone and passes each piece on; the sink at the end writes what arrives.
 * They share one recorded source state: the filter owns it and empties it before each piece, and
 * the sink reads it while that piece is still being put. Each put releases the state it was given,
 * also when it throws.
 */
#include "server/transition_printing.h"

#include "runtime/edge.h"
#include "runtime/edge_array.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

void writeTransition(std::ostream& out, const Edge* const* edges) {
    out << EdgeArray::size(edges) - 1 << " ";
    for (const Edge* const* edge = edges; *edge != nullptr; ++edge)
        (*edge)->writeReference(out);
}

SourceFilter::SourceFilter(System& system, std::ostream& out, bool minimalGraph)
    : recordedSource(system.newSymbolicState()), out(out), minimalGraph(minimalGraph) {}

SourceFilter::~SourceFilter() {
    recordedSource->release();
}

bool SourceFilter::put(Successor* successor) {
    if (successor == nullptr) return next->put(nullptr);
    SymbolicState* source = successor->state;
    SymbolicState* working = nullptr;
    bool accepted = false;
    try {
        working = source->cloneDiscrete();
        for (const dbm::matrix_t& matrix : source->getZone()) {
            working->getZone() = matrix;
            Successor single{working->clone(), successor->edges, successor->predicate};
            // A part left over from the previous DBM would make a refusal look like a blocked
            // transition even where the guards hold nowhere in this one.
            recordedSource->getZone().setEmpty();
            if (next->put(&single)) {
                accepted = true;
            } else if (!recordedSource->getZone().isEmpty()) {
                out << "2\n";
                recordedSource->write(out, minimalGraph);
                writeTransition(out, successor->edges);
                out << "\n.\n";
            }
        }
    } catch (...) {
        releaseState(working);
        source->release();
        throw;
    }
    working->release();
    source->release();
    return accepted;
}

PrintTransitionSink::PrintTransitionSink(const SourceFilter& source, std::ostream& out)
    : source(source), out(out) {}

bool PrintTransitionSink::put(Successor* successor) {
    if (successor == nullptr) return true;
    SymbolicState* target = successor->state;
    try {
        // The copy is needed because the loop overwrites the target's own zone with one DBM after
        // another.
        const dbm::fed_t whole = target->getZone();
        for (const dbm::matrix_t& matrix : whole) {
            target->getZone() = matrix;
            out << "0\n";
            source.getRecordedSource()->write(out, source.isMinimalGraph());
            writeTransition(out, successor->edges);
            out << "\n.\n";
            target->write(out, source.isMinimalGraph());
        }
    } catch (...) {
        target->release();
        throw;
    }
    target->release();
    return true;
}
