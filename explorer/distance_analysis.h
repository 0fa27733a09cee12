// A static estimate of how far each edge of the network is from making a goal true.
//
// The analysis ignores data values and clocks. It links the edges of the model's own processes
// through their processes (an edge needs the edges that lead into its source), through variables (an
// edge needs the edges of other processes that write what it reads) and through channels (an edge
// needs its synchronisation partners), and first finds the locations an abstract forward search can
// reach. For a goal it starts from the edges that make the goal's variables change (entering a goal
// location, or writing a goal variable) with distance 1 and walks those links backwards, adding a
// weight per link: another edge of the same process, or the help of another process. The results are
// left in the edges' and locations' distance fields. Processes spawned at run time are not analysed.
//
// The weights come from the environment (KALVEX_DIST_EDGE, KALVEX_DIST_PROC, KALVEX_DIST_PROCL,
// KALVEX_DIST_PROCE, KALVEX_DIST_CLOCKS), read when an analysis is made.
#ifndef KALVEX_EXPLORER_DISTANCE_ANALYSIS_H
#define KALVEX_EXPLORER_DISTANCE_ANALYSIS_H

#include <cstdint>
#include <iosfwd>
#include <utility>
#include <vector>

#include "runtime/expression.h"
#include "runtime/system.h"

class Edge;

// A decimal integer setting from the environment, read as strtol reads it (leading blanks and a sign,
// up to the first other character; text without digits gives 0), or the fallback when the variable is
// not set. SystemException "Error reading "NAME" variable" for a value outside the 32-bit range, and
// for a negative value where only non-negative ones are allowed.
int32_t readDistanceSetting(const char* name, int32_t fallback, bool allowNegative);

class DistanceAnalysis {
  public:
    // The distance of an edge or location that cannot help reach the goal.
    static constexpr int32_t infinite = 2147483647;

    // Reads the weights, builds the variable and channel maps and marks the reachable locations.
    explicit DistanceAnalysis(System& system);
    DistanceAnalysis(const DistanceAnalysis&) = delete;
    DistanceAnalysis& operator=(const DistanceAnalysis&) = delete;

    // Computes every edge and location distance for the goal; true when some edge leads to it (a
    // seed was found).
    bool setGoal(Expression* goal);
    // The graph of processes, variables and channels as a Graphviz digraph.
    void writeDot(std::ostream& out) const;

    // The source location is reachable and every synchronisation it needs has a reachable partner.
    bool isEnabled(const Edge& edge) const;
    // Gives the edge distance `distance` unless it has a smaller one, and carries the improvement back
    // to the edges it needs.
    void propagate(Edge* edge, int32_t distance);

    // Sum of distances that saturates below infinite and keeps infinite.
    static int32_t add(int32_t a, int32_t b) noexcept;

  private:
    using EdgeList = std::vector<Edge*>;

    void addExpression(Edge* edge, Expression* expression);
    void markReachableLocations();
    // The penalty of needing another process's help for an edge of `process`.
    int32_t processPenalty(int32_t distance, const Process& process) const noexcept;
    bool isAnalysed(int32_t variable) const noexcept;
    const EdgeList& writersOf(int32_t variable) const;
    // The edges that a new distance of `edge` carries to, with their distances.
    void collectNeeds(const Edge& edge, int32_t distance);

    System& system;
    std::vector<Process*> processes;
    // Per variable index (static variables only), and per channel number.
    std::vector<EdgeList> writers;
    std::vector<EdgeList> readers;
    std::vector<EdgeList> senders;
    std::vector<EdgeList> receivers;
    std::vector<bool> clockVariables;
    int32_t edgeDistance;
    int32_t processDistance;
    int32_t processLDistance;
    int32_t processEDistance;
    bool analyseClocks;
    // The calls still to make of the propagations in progress, innermost last (propagation keeps its
    // own stack, so a long chain of edges cannot exhaust the thread's).
    std::vector<std::pair<Edge*, int32_t>> pendingCalls;
};

#endif
