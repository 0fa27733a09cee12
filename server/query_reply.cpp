/*
 * Assembles the reply to a finished job. The verdict comes from the job's status, the middle
 * section from either the statistical writer or the plain result text, and the trace from
 * replaying the job's path in the model checker, which must therefore still hold the job.
 */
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

void writeTraceSection(std::ostream& out, ModelChecker& checker, const AbstractJob& job) {
    if (!job.trace) {
        writeText(out, "-1 0 \n");
        return;
    }
    PathHandle last = checker.replayJobTrace(job);
    if (!last) throw ProtocolError("$Cannot_generate_trace");
    // The first number already includes the loop: a trace of length 5 with a loop of 2 is
    // announced as "7 2".
    const int32_t loopLength = job.loopTrace ? job.loopTrace->length() : 0;
    out << job.trace->length() + loopLength << ' ' << loopLength << '\n';
    // The replay hands back the last step, but the reply runs from the start, so linkForward
    // supplies the first step and the successor links followed below. The first state is written
    // before the loop because no transition leads to it.
    Path* step = last->linkForward();
    step->getState().write(out, true);
    for (step = step->getSuccessor(); step != nullptr; step = step->getSuccessor()) {
        writeTransition(out, step->getTransition());
        writeText(out, "\n.\n");
        step->getState().write(out, true);
    }
    writeText(out, "\n.\n");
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
    // Keeps numbers independent of the global locale: 0.05 is never written with a comma, nor 4000
    // with digit grouping.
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
