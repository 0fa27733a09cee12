// Stand-ins for the stages and the job around the explorer's stages: a pipeline that records the
// keys it is told, a job that counts progress calls, and sinks that keep what reaches them.
#ifndef KALVEX_TESTS_EXPLORER_SUPPORT_STAGE_DOUBLES_H
#define KALVEX_TESTS_EXPLORER_SUPPORT_STAGE_DOUBLES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "explorer/abstract_job.h"
#include "foundation/pipeline/property_keys.h"
#include "foundation/pipeline/stage.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"

// Records every key set on it, with the int a "verifier:MINCOST" value pointed to at that moment.
class RecordingPipeline : public pipeline::Connectable {
  public:
    void setProperty(const char* key, void* value) override {
        keys.push_back(key);
        if (key == pipeline::property::MINCOST) costs.push_back(*static_cast<int32_t*>(value));
        if (key == pipeline::property::REACHEDSTATE) reached.push_back(static_cast<SymbolicState*>(value));
    }
    std::vector<const char*> keys;
    std::vector<int32_t> costs;
    std::vector<SymbolicState*> reached;
};

class CountingJob : public AbstractJob {
  public:
    explicit CountingJob(PropertyKind kind = kindReachable) : AbstractJob(property_t{0, 0, kind, {}}) {}
    bool done() override { return false; }
    void progress() override { ++progressCalls; }
    void error(const char* message) override { errors.emplace_back(message); }

    int32_t progressCalls = 0;
    std::vector<std::string> errors;
};

// Keeps the successors' states (owning them) and answers as told.
class KeepingSink : public pipeline::Sink<Successor> {
  public:
    explicit KeepingSink(bool answer = true) : answer(answer) {}
    ~KeepingSink() override { clear(); }
    bool put(Successor* successor) override {
        if (successor == nullptr) {
            ++nullPuts;
            return false;
        }
        if (!answer) {
            successor->state->release();
            return false;
        }
        states.push_back(successor->state);
        transitions.push_back(successor->edges);
        return true;
    }
    void clear() {
        for (SymbolicState* state : states)
            state->release();
        states.clear();
        transitions.clear();
    }
    bool answer;
    int32_t nullPuts = 0;
    std::vector<SymbolicState*> states;
    std::vector<const Edge* const*> transitions;
};

#endif
