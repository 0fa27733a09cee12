// The goal stages of supremum and infimum queries.
//
// Every newly stored state that satisfies the query's condition (the job's first expression) raises
// the supremum (or lowers the infimum) record of each further expression to its value in that state.
// The state goes on to the stop sink, ending the search, only when every record has reached the limit
// of its expression's range: then no state can improve any value. Otherwise the state is given back,
// and the search runs to the end, leaving its answer in the records.
//
// A clock's supremum is infinite in a state only when time can pass in it for ever; a clock left
// without upper bound by the extrapolation alone is marked as beyond its watch bound instead.
#ifndef KALVEX_EXPLORER_SUP_INF_FILTERS_H
#define KALVEX_EXPLORER_SUP_INF_FILTERS_H

#include <vector>

#include "explorer/abstract_job.h"
#include "explorer/sup_inf_record.h"
#include "foundation/pipeline/stage.h"
#include "runtime/expression.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"

// Some valuation of the state can let time pass for ever: no committed or urgent location, no urgent
// synchronisation, and its invariants leave no running clock bounded (letsTimeDiverge).
bool timeDiverges(const SymbolicState& state);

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
    // Folds the value of a clock's expression into the record (the supremum tells a clock that grows
    // without bound from one that the extrapolation widened); true when the record has reached its limit.
    virtual bool improveClock(SupInfRecord& record, int32_t value, SymbolicState& state) const;

  private:
    SupInfRecord* records = nullptr;
    AbstractJob* job = nullptr;
    ExpressionHandle condition;
    std::vector<ExpressionHandle> expressions;
    // Per expression, whether it is a clock's supremum or infimum.
    std::vector<bool> clockExpressions;
    // A state has brought every record to its limit in this search.
    bool completed = false;
};

class ReachabilityInf : public ReachabilitySup {
  protected:
    bool improve(SupInfRecord& record, int32_t value) const override;
    bool improveClock(SupInfRecord& record, int32_t value, SymbolicState& state) const override;
};

#endif
