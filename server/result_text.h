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

// Appends the verdict line of a probability, expectation, comparison or formula query to the text the
// statistical checker wrote. Not available in this build.
void appendStatisticalResultText(std::string& resultText, const AbstractJob& job, const Options& options,
                                 Outcome outcome);

#endif
