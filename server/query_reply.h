// The reply to a checked query: "ok", the verdict letter, the statistical section ended by a "."
// line, and the trace section: "-1 0 " without a trace, else the trace's lengths, its states in
// minimal form and the transitions between them.
#ifndef KALVEX_SERVER_QUERY_REPLY_H
#define KALVEX_SERVER_QUERY_REPLY_H

#include <ostream>

#include "explorer/abstract_job.h"
#include "server/model_checker.h"
#include "server/options.h"

// The verdict letter of a job status: T, F, M (maybe satisfied), N (maybe not satisfied) or E; Bug
// "Internal error" for a job that has none.
char verdictLetter(int32_t status);

// Writes the whole reply for a job that the model checker has run and still holds (its trace is
// replayed from the state the check started from).
void writeQueryReply(std::ostream& out, ModelChecker& checker, AbstractJob& job, const Options& options);

// The statistical section of probability, expectation, comparison, simulation and formula queries:
// interval and mean lines and plots. Not available in this build.
void writeStatisticalSection(std::ostream& out, const ModelChecker& checker, const AbstractJob& job,
                             const Options& options);

#endif
