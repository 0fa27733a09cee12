// The progress stage: calls the running job's progress operation for every item that passes, which
// is how the server writes its progress lines while a query runs.
//
// The same stage serves symbolic states (the search), successors (the liveness checker) and concrete
// states (the statistical checkers).
#ifndef KALVEX_EXPLORER_JOB_PROGRESS_FILTER_H
#define KALVEX_EXPLORER_JOB_PROGRESS_FILTER_H

#include "explorer/abstract_job.h"
#include "foundation/pipeline/property_keys.h"
#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/stage_registry.h"

template <class T>
class JobProgressFilter : public pipeline::AbstractFilter<T, T> {
  public:
    // Takes "verifier:JOB" (not counted: the job outlives its run).
    void setProperty(const char* key, void* value) override {
        if (key == pipeline::property::JOB) job = static_cast<AbstractJob*>(value);
    }

    bool put(T* item) override {
        if (job != nullptr) job->progress();
        return this->next->put(item);
    }

  private:
    AbstractJob* job = nullptr;
};

// The factory of "progress-filter": over symbolic states, with no job yet.
pipeline::Connectable* createJobProgressFilter(pipeline::StageRegistry& registry, const char* name);

#endif
