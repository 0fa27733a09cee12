// The elements of the compiled network and the visitor over them.
//
// A System owns processes, and each process its locations and edges. A walk started at the System
// reports, for each static process in index order, all its locations, then all its edges, then the
// process itself; the System comes last. Processes spawned at run time are not visited. Visitors
// reach elements through plain pointers and never take a reference.
#ifndef KALVEX_RUNTIME_MODEL_ELEMENT_H
#define KALVEX_RUNTIME_MODEL_ELEMENT_H

class System;
class Process;
class Location;
class Edge;

class ModelVisitor {
  public:
    virtual ~ModelVisitor() = default;

    virtual void visitSystem(System*) {}
    virtual void visitProcess(Process*) {}
    virtual void visitLocation(Location*) {}
    virtual void visitEdge(Edge*) {}
};

class ModelElement {
  public:
    virtual ~ModelElement() = default;

    virtual void accept(ModelVisitor& visitor) = 0;
};

#endif
