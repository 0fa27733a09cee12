// The simulator of simulate queries: it draws the requested number of random runs from one start
// state and records, for each observed expression and each kept run, the trajectory of the
// expression's value over the run's steps or time. With an accepting condition only the runs in which
// the condition became true are kept (a run ends as soon as it does), and the simulation may stop
// early once enough runs were kept. A per-instance expression (foreach over a dynamic template) gets
// a series of its own for every instance that comes alive.
//
// Trajectories grow with the runs that produce them: a run's slot is added when the run begins,
// emptied again when the run is not kept, and dropped when the simulation ends, also after an abort,
// so the job holds the kept runs only.
#ifndef KALVEX_STATISTICAL_SIMULATOR_H
#define KALVEX_STATISTICAL_SIMULATOR_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pipeline/compound_filter.h"
#include "runtime/concrete_state.h"
#include "statistical/run_bounds.h"
#include "statistical/run_chain.h"
#include "statistical/trajectory_sampling.h"

class AbstractJob;
class ConcreteQuery;
class RunStart;
class SimulationTailLog;

class ProbaSimulator : public pipeline::CompoundFilter<ConcreteState, bool>, private BoundClock {
  public:
    // Creates and wires the member stages.
    ProbaSimulator();
    ~ProbaSimulator() override;

    // The simulator's own keys, then every key to every member.
    void setProperty(const char* key, void* value) override;
    // Builds the chain and adds "#time" to the System.
    void start() override;
    // Removes "#time".
    void finish() override;
    // All runs from the start state (not kept); true when a run was kept, which goes to the next
    // stage too. A Zeno run or a simulator diagnostic ends the simulation with false and leaves its
    // explanation in the feedback text.
    bool put(ConcreteState* start) override;

  private:
    // A series of a per-instance expression found this step: the series it comes from and the process.
    struct NewInstance {
        size_t source;
        int32_t process;
    };

    void simulate(const ConcreteState& start);
    // One run from a copy of the start state; false when it was aborted.
    bool run(const ConcreteState& start);
    // The trajectory slot of the run that begins, empty, in every series.
    void openRunSlot();
    // Observes every series on the state at the run's x; new instances get their series.
    void sample(ConcreteState& state, double x);
    void findNewInstances(ConcreteState& state);
    void endRun();
    // Every series keeps the kept runs only.
    void dropOpenSlots();
    std::vector<TrajectoryPoint>& slot(SimulationSeries& series);

    RunChain chain;
    PostDelay* sampler;
    ConcreteQuery* query;
    pipeline::Sink<ConcreteState>* dummySink;
    RunBound bound;
    bool aborted = false;
    bool runOver = false;
    bool stopConditionMet = false;
    AbstractJob* job = nullptr;
    int32_t steps = 0;
    std::string* feedback = nullptr;
    int32_t requestedRuns = 0;
    int32_t performedRuns = 0;
    uint32_t resolution = 256;
    bool accepted = false;
    bool queryStop = false;
    ZenoGuard zeno;

    // Per put: the last sample of every series, the spawn bookkeeping the runs' states share, the
    // processes of per-instance expressions that were live at the previous step, and the tail log.
    std::vector<LastSample> lastSamples;
    std::unique_ptr<RunStart> runStart;
    std::vector<int32_t> liveInstances;
    std::vector<int32_t> nowLive;
    std::vector<NewInstance> newInstances;
    double sampleResolution = 0.0;
    std::unique_ptr<SimulationTailLog> tailLog;
};

#endif
