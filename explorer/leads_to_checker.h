// The leads-to checker: p --> q fails exactly when a reachable p-state starts a maximal path along
// which q never holds. The reachability search looks for p-states and hands each to a liveness check
// of ¬q; the first pair it reports is the counterexample, and stopping the checker stops both.
//
// The job's expression 0 is p, expression 1 is ¬q. Scenario queries arrive already rewritten into
// this form over their observer automaton.
#ifndef KALVEX_EXPLORER_LEADS_TO_CHECKER_H
#define KALVEX_EXPLORER_LEADS_TO_CHECKER_H

#include <cstdint>
#include <utility>

#include "explorer/liveness_checker.h"
#include "foundation/pipeline/compound_filter.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/successor.h"

class LeadsToChecker : public pipeline::CompoundFilter<Successor, std::pair<int32_t, int32_t>> {
  public:
    // The reachability stage is not owned: it belongs to the model checker.
    LeadsToChecker(pipeline::Filter<Successor, Successor>& reachability, pipeline::StageRegistry& registry);

    // "verifier:JOB" first sets p on the reachability part and ¬q on the liveness part; every key
    // then goes to the reachability part and to the liveness part, in that order.
    void setProperty(const char* key, void* value) override;
    void start() override;
    bool put(Successor* item) override;
    void finish() override;

  private:
    pipeline::Filter<Successor, Successor>& reachability;
    LivenessChecker* liveness;
};

// The factory: `reachability` is the model checker's "reachability-filter" stage.
LeadsToChecker* createLeadsToChecker(pipeline::Filter<Successor, Successor>& reachability,
                                     pipeline::StageRegistry& registry);

#endif
