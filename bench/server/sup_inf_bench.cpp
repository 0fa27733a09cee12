// Suprema of clocks through the server, beside the plain search of the same model. Each case loads a
// model of tests/models with newXMLSystem3 and checks one supremum query through runCommandLoop over
// string streams with the server's default options; BM_EmptyGoalThroughServer checks `E<> false` on the
// same model, which explores every reachable state once: a supremum should cost about as much.
// Counters: processor time of the whole request (the machine is shared) and the peak resident memory.
//
// Cases: 0 `sup: y`, y grows through the resets of another clock; 1 `sup: y`, a counted loop bounds y
// at 2002; 2 `sup{P.B}: y`, the same bound reached along many paths; 3 `sup: P(1).x` in Fischer's
// protocol, where time passes for ever; 4 `sup: x`, x runs beside another clock that is never reset
// either; 5 `sup: P3.x0` and 6 `sup: P1.x0`, clocks that run beside processes of many zones; 7
// `sup{b == 5}: g`, a condition at one value of a clock that another process resets quickly; 8
// `sup{P.l1}: g`, a wait for ever before a committed dead end; 9 `sup{b == 5}: a`, a clock that grows
// only while the quick resets go on, each under a time unit; 10 `sup{P2.l1}: P0.x0`, bounded at 8 by
// a time lock beside processes looping with resets; 11 `sup{C.z == 3}: B.x` and 12 `sup{C.z == 3}: a`,
// a wait for ever before a ring that meets the condition at a small value; 13 `sup: P0.x0` and 14
// `sup: P1.x0` beside four looping processes, a wait for ever in a location without invariant while
// another process loops with resets; 15 `sup: Obs.y`, bounded at 903 by a time lock after 300 resets;
// 16 `sup{C.l1}: Obs.y`, the same count, then 906; 17 `sup: Obs.y`, bounded at 2004 by a count to 1000
// beside two processes looping with resets; 18 `sup{P1.x0 == 3 && P0.l2}: P2.x1`, 19
// `sup{P2.l1 && P2.x0 <= 1}: P0.x1` and 20 `sup{P1.l2 && P1.x0 <= 6}: P0.x1`, clocks that grow while
// others go round cycles that meet the condition; 21 `sup: P2.x0`, bounded at 14 in a model whose
// graph of maximal constants is large unless clocks no location reads again are freed; 22 `sup: P.x`
// and 23 `sup: x`, clocks assigned themselves beside a loop that resets another; 24 `sup: Obs.y`,
// beside a dynamic template never spawned; 25 `sup: xs[i]`, an array element by a variable index; 26
// `sup: P0.x1` beside clocks that stop; 27 `sup{g == 2}: g`, a bound the condition sets, and 28
// `sup: g`, one that every location's invariant sets, each reached at once in a model whose plain
// search is long.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/benchmark_models.h"
#include "support/server_request.h"

namespace {

struct SupremumCase {
    const char* model;
    const char* query;
    const char* answer;
};

const SupremumCase supremumCases[] = {
    {"clock_growing_through_resets_of_another.xml", "sup: y", "y < inf"},
    {"clock_bounded_by_a_counted_loop.xml", "sup: y", "y <= 2002"},
    {"clock_bounded_on_many_paths.xml", "sup{P.B}: y", "y <= 2002"},
    {"fischer_mutual_exclusion.xml", "sup: P(1).x", "P[1].x < inf"},
    {"clock_growing_beside_another_never_reset.xml", "sup: x", "x < inf"},
    {"over_approximation_spurious_goals_hide_a_reachable_one.xml", "sup: P3.x0", "P3.x0 < inf"},
    {"over_approximation_refinement_that_never_ended.xml", "sup: P1.x0", "P1.x0 < inf"},
    {"clock_growing_beside_quick_resets.xml", "sup{b == 5}: g", "g < inf"},
    {"clock_growing_before_a_committed_dead_end.xml", "sup{P.l1}: g", "g < inf"},
    {"clock_growing_beside_quick_resets.xml", "sup{b == 5}: a", "a < inf"},
    {"clock_bounded_by_a_time_lock_beside_resets.xml", "sup{P2.l1}: P0.x0", "P0.x0 <= 8"},
    {"clock_growing_before_a_ring_reaches_a_value.xml", "sup{C.z == 3}: B.x", "B.x < inf"},
    {"clock_growing_before_a_ring_reaches_a_value.xml", "sup{C.z == 3}: a", "a < inf"},
    {"clock_beside_four_looping_processes.xml", "sup: P0.x0", "P0.x0 < inf"},
    {"clock_beside_four_looping_processes.xml", "sup: P1.x0", "P1.x0 < inf"},
    {"clock_bounded_after_300_resets.xml", "sup: Obs.y", "Obs.y <= 903"},
    {"clock_bounded_after_a_count.xml", "sup{C.l1}: Obs.y", "Obs.y <= 906"},
    {"clock_bounded_beside_two_loopers.xml", "sup: Obs.y", "Obs.y <= 2004"},
    {"clock_growing_where_another_meets_an_equality.xml", "sup{P1.x0 == 3 && P0.l2}: P2.x1", "P2.x1 < inf"},
    {"clock_growing_in_a_wait_beside_a_loop.xml", "sup{P2.l1 && P2.x0 <= 1}: P0.x1", "P0.x1 < inf"},
    {"clock_growing_beside_a_round_of_four_units.xml", "sup{P1.l2 && P1.x0 <= 6}: P0.x1", "P0.x1 < inf"},
    {"clock_bounded_in_a_large_zone_graph.xml", "sup: P2.x0", "P2.x0 < 14"},
    {"clock_self_assigned_on_a_loop.xml", "sup: P.x", "P.x < inf"},
    {"clock_self_assigned_beside_a_reset.xml", "sup: x", "x < inf"},
    {"clock_growing_beside_a_template_never_spawned.xml", "sup: Obs.y", "Obs.y < inf"},
    {"clock_array_element_growing_by_a_variable_index.xml", "sup: xs[i]", "xs[i] < inf"},
    {"clock_bounded_beside_stopped_clocks.xml", "sup: P0.x1", "P0.x1 < 9"},
    {"time_bounded_beside_broadcasts_and_clock_copies.xml", "sup{g == 2}: g", "g <= 2"},
    {"time_bounded_beside_broadcasts_and_clock_copies.xml", "sup: g", "g <= 8"},
};

std::string testModelText(const std::string& name) {
    std::ifstream file(std::string(KALVEX_TEST_MODELS) + "/" + name);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void measure(benchmark::State& state, const char* query, const char* answer) {
    const SupremumCase& test = supremumCases[state.range(0)];
    const std::string model = testModelText(test.model);
    if (model.empty()) {
        state.SkipWithError("the model cannot be read");
        return;
    }
    const std::string request = "newXMLSystem3\n" + model + "\n.\nmodelCheck\n" + query + "\n.\n";
    double seconds = 0;
    // The first request of the process also pays for touching fresh memory: not counted.
    std::string reply = runServerRequest(request, seconds);
    for (auto _ : state)
        reply = runServerRequest(request, seconds);
    // The reply writes every '.' of a text twice.
    std::string escaped;
    for (const char* c = answer; *c != '\0'; ++c)
        escaped += *c == '.' ? std::string("..") : std::string(1, *c);
    if (reply.find(escaped) == std::string::npos) state.SkipWithError("the answer is not the expected one");
    state.counters["CPU ms"] = seconds * 1000;
    state.counters["peak MiB"] = static_cast<double>(peakKilobytes()) / 1024.0;
}

void BM_SupremumThroughServer(benchmark::State& state) {
    const SupremumCase& test = supremumCases[state.range(0)];
    measure(state, test.query, test.answer);
}

void BM_EmptyGoalThroughServer(benchmark::State& state) {
    measure(state, "E<> false", "\nF\n");
}

}  // namespace

BENCHMARK(BM_SupremumThroughServer)->DenseRange(0, 28)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EmptyGoalThroughServer)->DenseRange(0, 28)->Unit(benchmark::kMillisecond)->Iterations(1);
