/*
 * Takes query texts through parsing, compilation and preparation to a checker's result, without
 * the command loop. A QueryModel owns the parsed document and the checker built on it; job or
 * boundedJob turns a query into a job, and prepare or check then runs it on that checker. The
 * remaining functions supply options and model files.
 */
#include "support/query_job.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "explorer/property_kind.h"
#include "foundation/pipeline/stage_registry.h"
#include "runtime/extrapolation_info.h"
#include "server/property_builder.h"
#include "server/standard_stages.h"
#include "support/loaded_model.h"

QueryModel::QueryModel(const std::string& text, const Options& options) : document(readModel(text)) {
    // One stage stands for the whole set, so later models in the same process do not register the
    // stages again.
    if (pipeline::standardStages().getFactory("reachability-filter") == nullptr)
        registerStandardStages(pipeline::standardStages());
    EXPECT_FALSE(document->hasErrors()) << document->getErrors().front().message;
    checker = new ModelChecker(document.get(), options);
}

QueryModel::~QueryModel() {
    checker.release();
}

std::unique_ptr<RecordingJob> QueryModel::job(const std::string& query) {
    PropertyBuilderHandle builder = checker->createPropertyBuilder();
    builder->parse(query.c_str());
    if (document->hasErrors()) {
        ADD_FAILURE() << query << ": " << document->getErrors().front().message;
        // The errors are kept in the document, which outlives this query; left there, they would
        // make the next query on this model look wrong.
        document->clearErrors();
        return nullptr;
    }
    EXPECT_EQ(builder->getProperties().size(), 1u) << query;
    return std::make_unique<RecordingJob>(builder->getProperties().front());
}

CheckResult QueryModel::check(RecordingJob& job) {
    prepare(job);
    return checker->checkProperty();
}

void QueryModel::prepare(RecordingJob& job) {
    checker->compileProperty(job);
    ExtrapolationInfo bounds;
    // Collects the bounds from the expressions of the compiled job, so it has to follow the first
    // compileProperty and precede the checker's prepare.
    for (int32_t i = 0; i < job.getExpressionCount(); ++i)
        job.getExpression(i)->accept(bounds);
    checker->setJob(&job, job.property, job.getStartState() != nullptr);
    const PropertyKind kind = job.getKind();
    const bool deadlock = containsDeadlock(job.property);
    // Only these four kinds qualify, and a property that mentions deadlock gets false whatever its
    // kind.
    const bool luAllowed = (kind == kindAlways || kind == kindReachable || kind == kindRobustAlways ||
                            kind == kindRobustReachable) &&
                           !deadlock;
    checker->prepare(bounds, luAllowed);
    checker->compileProperty(job);
}

void BoundedJob::progress() {
    // The call numbered 1000001 is the first to throw.
    if (++progressCalls > 1000000) throw std::runtime_error("the search does not end");
}

std::unique_ptr<BoundedJob> boundedJob(QueryModel& model, const std::string& query) {
    PropertyBuilderHandle builder = model.checker->createPropertyBuilder();
    builder->parse(query.c_str());
    // Unlike QueryModel::job, this adds no test failure and leaves the errors in the document, so
    // the caller has to test for null.
    if (model.document->hasErrors() || builder->getProperties().size() != 1) return nullptr;
    return std::make_unique<BoundedJob>(builder->getProperties().front());
}

Options searchOptions(int order, int extrapolation, int trace) {
    Options options;
    options.progress = true;
    options.order = order;
    options.extrapolation = extrapolation;
    // Options 2 and 3 share trace kind 2 and differ in the criterion: 2 gives kind 2 with
    // criterion 3, 3 gives kind 2 with criterion 1. Options 0 and 1 keep their number as the kind,
    // with criterion 0.
    options.traceKind = trace == 3 ? 2 : trace;
    options.traceCriterion = trace == 3 ? 1 : trace == 2 ? 3 : 0;
    return options;
}

namespace {

std::string fileText(const std::string& path) {
    std::ifstream file(path);
    // A file that cannot be opened fails the test but does not stop it; the caller gets an empty
    // text.
    EXPECT_TRUE(file.good()) << path;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::string sharedModel(const std::string& name) {
    // Relative to the working directory of the test process, not to this source file.
    return fileText("../models/" + name);
}

std::string benchModel(const std::string& name) {
    return fileText("../../bench/models/" + name);
}
