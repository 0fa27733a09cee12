/*
 * Joins a borrowed reachability stage to an owned liveness checker, so that each item the first
 * one emits becomes the root of a search in the second. Only the liveness part sits in the member
 * collection, so calls meant for both are forwarded to the reachability stage by hand. The two are
 * linked in start, which has to come after the sink of this checker is set.
 */
#include "explorer/leads_to_checker.h"

#include "explorer/abstract_job.h"
#include "foundation/pipeline/property_keys.h"

LeadsToChecker::LeadsToChecker(pipeline::Filter<Successor, Successor>& reachability,
                               pipeline::StageRegistry& registry)
    : reachability(reachability), liveness(new LivenessChecker(registry)) {
    members.add(liveness);
}

void LeadsToChecker::setProperty(const char* key, void* value) {
    using namespace pipeline::property;
    if (key == JOB) {
        auto* job = static_cast<AbstractJob*>(value);
        reachability.setProperty(SUP_FEEDBACK, nullptr);
        ExpressionHandle left = job->getExpression(0);
        reachability.setProperty(EXPRESSION, left.get());
        ExpressionHandle negatedRight = job->getExpression(1);
        liveness->setProperty(EXPRESSION, negatedRight.get());
    }
    reachability.setProperty(key, value);
    members.setProperty(key, value);
}

void LeadsToChecker::start() {
    // LivenessChecker::start copies its own next into the search path and the detectors, so its
    // sink must be set before members.start().
    reachability.setSink(liveness);
    liveness->setSink(next);
    reachability.start();
    members.start();
}

bool LeadsToChecker::put(Successor* item) {
    return reachability.put(item);
}

void LeadsToChecker::finish() {
    reachability.finish();
    members.finish();
}

LeadsToChecker* createLeadsToChecker(pipeline::Filter<Successor, Successor>& reachability,
                                     pipeline::StageRegistry& registry) {
    return new LeadsToChecker(reachability, registry);
}
