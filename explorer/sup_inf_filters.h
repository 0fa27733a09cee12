// The goal stages of supremum and infimum queries.
//
// Every newly stored state that satisfies the query's condition (the job's first expression) raises
// the supremum (or lowers the infimum) record of each further expression to its value in that state.
// The state goes on to the stop sink, ending the search, only when every record has reached the limit
// of its expression's range: then no state can improve any value. Otherwise the state is given back,
// and the search runs to the end, leaving its answer in the records.
#ifndef KALVEX_EXPLORER_SUP_INF_FILTERS_H
#define KALVEX_EXPLORER_SUP_INF_FILTERS_H

#include <vector>

#include "explorer/abstract_job.h"
#include "explorer/sup_inf_record.h"
#include "foundation/pipeline/stage.h"
#include "runtime/expression.h"
#include "runtime/successor.h"

class ReachabilitySup : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    // Takes "verifier:SUP_FEEDBACK" (the records, one per expression after the first) and
    // "verifier:JOB" (not counted).
    void setProperty(const char* key, void* value) override;
    // Takes the job's expressions.
    void start() override;
    bool put(Successor* successor) override;

  protected:
    // Folds a value into the record; true when the record has reached its limit.
    virtual bool improve(SupInfRecord& record, int32_t value) const;

  private:
    SupInfRecord* records = nullptr;
    AbstractJob* job = nullptr;
    ExpressionHandle condition;
    std::vector<ExpressionHandle> expressions;
};

class ReachabilityInf : public ReachabilitySup {
  protected:
    bool improve(SupInfRecord& record, int32_t value) const override;
};

#endif
