// Transitions as null-terminated arrays of edges, and the process-wide pool that interns them.
//
// A transition is named by the edges that take part in it (one edge, a send and a receive, or a
// broadcast sender with its receivers), in the order the engine collected them. Every array that is
// stored is interned first, so a stored transition costs one pointer and two transitions compare by
// pointer. The pool only grows until `clear`, which the model checker calls when it drops its model;
// no canonical array survives that. The pool's order depends on edge addresses, but nothing a client
// sees depends on that order.
#ifndef KALVEX_RUNTIME_EDGE_ARRAY_H
#define KALVEX_RUNTIME_EDGE_ARRAY_H

#include <cstdint>
#include <iosfwd>

class Edge;

class EdgeArray {
  public:
    EdgeArray() = delete;

    // Words including the terminator.
    static int32_t size(const Edge* const* array) noexcept;
    // The same pointer, or the same edges in the same order up to the terminator.
    static bool equals(const Edge* const* a, const Edge* const* b) noexcept;
    // Every edge controllable; true for the empty array.
    static bool isControllable(const Edge* const* array) noexcept;
    // One line per edge.
    static void print(std::ostream& out, const Edge* const* array);
};

class EdgeArrayPool {
  public:
    EdgeArrayPool() = delete;

    // The canonical copy of an array equal to `array`, made on first sight.
    static Edge* const* intern(const Edge* const* array);
    // Frees every canonical array.
    static void clear();
    // The number of canonical arrays.
    static size_t size();
};

#endif
