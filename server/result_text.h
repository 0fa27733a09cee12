// The result texts that a check leaves in the model checker for the reply's M line: the bound found
// for each expression of a supremum or infimum query, and the verdict line of a statistical query.
#ifndef KALVEX_SERVER_RESULT_TEXT_H
#define KALVEX_SERVER_RESULT_TEXT_H

#include <string>

#include "explorer/abstract_job.h"
#include "explorer/sup_inf_record.h"
#include "server/options.h"
#include "server/verdict.h"

// "sup{condition}:" or "inf{condition}:", then one line per listed expression (the job's expressions
// after its first, each with its record in `bounds`): the expression's text and the bound found. A
// clock's raw bound prints as "< c" or "<= c" (supremum), "> c" or ">= c" (infimum), "< inf" for no
// upper bound, and " ???" when no explored state made it known; an integer prints its largest or
// smallest value.
std::string supInfResultText(const AbstractJob& job, const SupInfBound* bounds);

// The kind a statistical job is reported as: its own, except that a hypothesis test whose bound θ is
// not above 0 ran as an estimate and is reported as the estimate of its form (kind 9 or 10).
PropertyKind reportedKind(const AbstractJob& job);

// Below 0 gives 0, above 1 gives 1.
double clampProbability(double value) noexcept;

// Appends the verdict line of a probability, expectation, comparison or formula query to the text the
// statistical checker wrote ("(N runs) "), with the statistical parameters of `options`: "H0: Pr(<> ...)
// >= θ+δ+" with confidence 1-β when the test is accepted, "H1: ... <= θ-δ-" with 1-α when rejected,
// "Pr(<> ...) in [lo,hi]" with 1-α for an estimate (clamped). Nothing after an abandoned check.
void appendStatisticalResultText(std::string& resultText, const AbstractJob& job, const Options& options,
                                 Outcome outcome);

#endif
