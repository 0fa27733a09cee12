// The reply to a checked query: "ok", the verdict letter, the statistical section ended by a "."
// line, and the trace section: "-1 0 " without a trace, else the trace's lengths, its states in
// minimal form and the transitions between them.
#ifndef KALVEX_SERVER_QUERY_REPLY_H
#define KALVEX_SERVER_QUERY_REPLY_H

#include <ostream>
#include <string>

#include "explorer/abstract_job.h"
#include "server/model_checker.h"
#include "server/options.h"

// The verdict letter of a job status: T, F, M (maybe satisfied), N (maybe not satisfied) or E; Bug
// "Internal error" for a job that has none.
char verdictLetter(int32_t status);

// Writes the whole reply for a job that the model checker has run and still holds (its trace is
// replayed from the state the check started from).
void writeQueryReply(std::ostream& out, ModelChecker& checker, AbstractJob& job, const Options& options);

// The M line: "M ", the escaped result text and a backslash; nothing when the text is empty.
void writeResultLine(std::ostream& out, const std::string& resultText);

// The statistical section of probability, expectation, comparison, simulation and formula queries
// (kinds 7 to 14 and 45): the M line, then the escaped block of interval or mean lines and plots and
// the line "."; alpha and epsilon of `options` set the confidence levels. A statistic outside its
// domain raises RuntimeException.
void writeStatisticalSection(std::ostream& out, const ModelChecker& checker, const AbstractJob& job,
                             const Options& options);

#endif
