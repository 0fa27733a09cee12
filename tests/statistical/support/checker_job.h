// Jobs for the statistical checkers, made from a query over a compiled model: the property is parsed
// and checked by the front end and its expressions are compiled in the order the server compiles
// them, so a checker reads what it reads in the server. A sink keeps the checker's outcome, and
// `checkOnce` runs one check with it.
#ifndef KALVEX_TESTS_STATISTICAL_SUPPORT_CHECKER_JOB_H
#define KALVEX_TESTS_STATISTICAL_SUPPORT_CHECKER_JOB_H

#include <cstdint>
#include <memory>
#include <string>

#include "explorer/abstract_job.h"
#include "foundation/pipeline/compound_filter.h"
#include "foundation/pipeline/stage.h"
#include "runtime/concrete_state.h"
#include "support/simulation_fixture.h"

namespace statistical_testing {

class CheckerJob : public AbstractJob {
  public:
    CheckerJob(PropertyKind kind, const Ardun::expression_t& property);
    bool done() override { return false; }
    void progress() override {}
    void error(const char*) override {}
};

// An expected-value query "E[...](max: e)" or "E[...](min: e)".
std::unique_ptr<CheckerJob> expectationJob(SimulationModel& model, const std::string& query);
// A comparison "Pr[...](...) >= Pr[...](...)".
std::unique_ptr<CheckerJob> comparisonJob(SimulationModel& model, const std::string& query);

class OutcomeSink : public pipeline::Sink<bool> {
  public:
    bool put(bool* outcome) override {
        received = *outcome;
        ++count;
        return true;
    }

    bool received = false;
    int32_t count = 0;
};

// Starts `checker`, puts a copy of the model's initial state through it and finishes it (also when
// the check throws); expects exactly that outcome at `sink` and returns it.
bool checkOnce(pipeline::CompoundFilter<ConcreteState, bool>& checker, const SimulationModel& model,
               const OutcomeSink& sink);

}  // namespace statistical_testing

#endif
