/*
 * Walks two traces as one through a handle to the part being read, which becomes empty once both
 * are used up.
 */
#include "explorer/trace.h"

#include <utility>

Transition Trace::emptyTransition() noexcept {
    static const Edge* const terminator[1] = {nullptr};
    return terminator;
}

ConcatTrace::ConcatTrace(TraceHandle first, TraceHandle second)
    : first(std::move(first)), second(std::move(second)) {
    // The parts are shared and may have been read already, so both start over.
    rewind();
}

void ConcatTrace::rewind() {
    first->rewind();
    second->rewind();
    part = first;
    // An empty first part starts at the second; an empty second part ends the walk.
    if (part->atEnd()) part = second->atEnd() ? TraceHandle() : second;
}

void ConcatTrace::next() {
    if (!part) return;
    part->next();
    if (part->atEnd()) part = part == first && !second->atEnd() ? second : TraceHandle();
}

TraceHandle concatenateTraces(const TraceHandle& first, const TraceHandle& second) {
    // Copying the handle avoids a wrapper; the result then shares its position with the argument.
    if (first->length() != 0 && second->length() != 0) return TraceHandle(new ConcatTrace(first, second));
    if (first->length() != 0) return first;
    return second;
}
