// Whether a step chosen on a concrete state is one that a search offers there: the stages that list the
// transitions of a state (the transition stage and the copy stage, which under priorities is the
// priority stage) decide which edges fire together, what a committed location allows and which
// transitions priorities block, so a step and the listing of its state cannot disagree.
#ifndef KALVEX_SERVER_CONCRETE_OFFERED_STEP_H
#define KALVEX_SERVER_CONCRETE_OFFERED_STEP_H

class ConcreteState;
class Edge;
class ModelChecker;

// `step`: interned, null-terminated, the sender first. True when one offered transition has exactly
// the step's edges, or for a broadcast the step's sender and its receivers among those offered (which
// receivers must take part is told apart), and the priority stage's condition for it holds on the
// state at no delay. The empty step is always offered. The state is not changed.
bool isStepOffered(ModelChecker& checker, ConcreteState& state, const Edge* const* step);

#endif
