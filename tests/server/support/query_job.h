// Queries over a model for the tests of jobs and checkers: a model checker built for a document, a
// job made from one query text as the query command makes it, and the steps of a check up to the
// checker's outcome (preparation, the second compilation, the checker routine).
#ifndef KALVEX_TESTS_SERVER_SUPPORT_QUERY_JOB_H
#define KALVEX_TESTS_SERVER_SUPPORT_QUERY_JOB_H

#include <memory>
#include <string>
#include <vector>

#include "explorer/abstract_job.h"
#include "language/model/system.h"
#include "server/model_checker.h"
#include "server/options.h"

// A job that counts its progress calls and keeps its error messages.
class RecordingJob : public AbstractJob {
  public:
    explicit RecordingJob(const property_t& property) : AbstractJob(property) {}
    bool done() override { return false; }
    void progress() override { ++progressCalls; }
    void error(const char* message) override { errors.emplace_back(message); }

    int progressCalls = 0;
    std::vector<std::string> errors;
};

// A job that fails the search once it has expanded far more states than any search of a test model
// needs, so that a search that never ends fails the test instead of hanging it.
class BoundedJob : public RecordingJob {
  public:
    explicit BoundedJob(const property_t& property) : RecordingJob(property) {}
    void progress() override;
};

struct QueryModel {
    // Reads the document and builds a model checker for it with the options; the standard stages
    // are registered on first use.
    explicit QueryModel(const std::string& document, const Options& options = Options());
    ~QueryModel();

    // A job for the only property of the query text; the test fails on a query error.
    std::unique_ptr<RecordingJob> job(const std::string& query);
    // Compiles the job's property, prepares the model checker for it as a check does, compiles it
    // again and runs the checker routine of its kind.
    CheckResult check(RecordingJob& job);
    // The same up to the checker routine, which is left to the caller.
    void prepare(RecordingJob& job);

    std::unique_ptr<Ardun::TimedAutomataSystem> document;
    ModelCheckerHandle checker;
};

// A bounded job for the only property of the query text; null on a query error.
std::unique_ptr<BoundedJob> boundedJob(QueryModel& model, const std::string& query);

// Options as the client sets them for a search order, an extrapolation and a trace option (0 none,
// 1 some, 2 shortest, 3 fastest), with progress on, which reaches the job and lets a bounded job stop
// a search.
Options searchOptions(int order, int extrapolation, int trace);

// The text of a model of tests/models/.
std::string sharedModel(const std::string& name);
// The text of a model of bench/models/.
std::string benchModel(const std::string& name);

#endif
