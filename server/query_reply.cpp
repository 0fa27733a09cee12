#include "server/query_reply.h"

#include <locale>
#include <sstream>
#include <string>

#include "explorer/trace.h"
#include "foundation/base/exceptions.h"
#include "runtime/symbolic_state.h"
#include "server/protocol_errors.h"
#include "server/reply_writer.h"
#include "server/transition_printing.h"
#include "server/verdict.h"

namespace {

// The goal of the replay: where the search stopped for the kinds whose first expression is the state
// sought; the other kinds end their traces where the recorded transitions end.
bool replayHasGoal(int32_t kind) {
    return kind == kindAlways || kind == kindReachable || kind == kindExistsAlways ||
           kind == kindEventually || kind == kindRobustAlways || kind == kindRobustReachable;
}

void writeTraceSection(std::ostream& out, ModelChecker& checker, const AbstractJob& job) {
    if (!job.trace) {
        writeText(out, "-1 0 \n");
        return;
    }
    const TraceHandle loop = job.loopTrace ? job.loopTrace : TraceHandle(new NullTrace());
    TraceHandle whole = concatenateTraces(job.trace, loop);
    // The trace is replayed from the state the check started from: the whole state the client
    // sent, else the model's initial state.
    SymbolicState* start = checker.createStartState();
    try {
        // A goal with fractional clock bounds would leave bounds the state text cannot write: such a
        // trace ends at the states the model reaches, each of which meets the goal somewhere.
        ExpressionHandle goal = replayHasGoal(job.getKind()) && job.clockScaleShift == 0
                                    ? job.getExpression(0)
                                    : ExpressionHandle();
        PathHandle last = checker.rebuildTrace(*start, *whole, goal.get());
        out << whole->length() << ' ' << loop->length() << '\n';
        if (!last) throw ProtocolError("$Cannot_generate_trace");
        Path* step = last->linkForward();
        step->getState().write(out, true);
        for (step = step->getSuccessor(); step != nullptr; step = step->getSuccessor()) {
            writeTransition(out, step->getTransition());
            writeText(out, "\n.\n");
            step->getState().write(out, true);
        }
        writeText(out, "\n.\n");
    } catch (...) {
        start->release();
        throw;
    }
    start->release();
}

}  // namespace

void writeResultLine(std::ostream& out, const std::string& resultText) {
    if (resultText.empty()) return;
    writeText(out, "M ");
    writeEscapedText(out, resultText);
    writeText(out, "\\\n");
}

char verdictLetter(int32_t status) {
    switch (status) {
        case statusSatisfied:
            return 'T';
        case statusNotSatisfied:
            return 'F';
        case statusMaybeSatisfied:
            return 'M';
        case statusMaybeNotSatisfied:
            return 'N';
        case statusError:
            return 'E';
        default:
            throw Bug("Internal error");
    }
}

void writeQueryReply(std::ostream& out, ModelChecker& checker, AbstractJob& job, const Options& options) {
    // The section is made before anything is written, so that a failure in it (a statistic outside
    // its domain) is the whole reply rather than the tail of a partial one.
    std::ostringstream section;
    section.imbue(std::locale::classic());
    if (isStatisticalKind(job.getKind())) {
        writeStatisticalSection(section, checker, job, options);
    } else {
        writeResultLine(section, checker.getResultText());
        writeText(section, ".\n");
    }
    writeText(out, "ok\n");
    out << verdictLetter(job.getStatus()) << '\n';
    writeText(out, section.str());
    writeTraceSection(out, checker, job);
}
