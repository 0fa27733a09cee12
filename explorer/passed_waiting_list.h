// The memory of a symbolic search: a passed and waiting list.
//
// Its sink side takes every successor that survived the chain, drops it when stored states already
// cover it, and otherwise stores it as waiting and hands it on to the goal stage. Its source side
// gives the search loop the next waiting state in the order of the search strategy, as a reference
// that the loop copies into a state of its own and then releases: the state becomes passed, or is
// forgotten. The kinds differ in what they store (every DBM, one convex hull per discrete state, or
// passed states as bits of a hash table); all keep their states in the shared store (CSS).
#ifndef KALVEX_EXPLORER_PASSED_WAITING_LIST_H
#define KALVEX_EXPLORER_PASSED_WAITING_LIST_H

#include <cstdint>
#include <memory>

#include "foundation/base/object.h"
#include "foundation/pipeline/connectable_collection.h"
#include "foundation/pipeline/stage.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"

// A stored state handed out by a list; valid until the list's next get.
class SymbolicStateReference : public base::Object {
  public:
    // Copies the stored state, its store flag and trace index included, into the given state.
    virtual void getState(SymbolicState& state) = 0;
    // Ends the reference: discard forgets the state, otherwise it becomes passed.
    virtual void release(bool discard) = 0;
};

class PassedWaitingList : public pipeline::Generator<Successor>,
                          public pipeline::Buffer<Successor, SymbolicStateReference*> {
  public:
    // A new source over every state the list holds, or null when the list cannot enumerate them.
    virtual std::unique_ptr<pipeline::Source<SymbolicStateReference*>> enumerate() { return nullptr; }
    // Forgets every state of this list; the discrete states kept exactly stay so.
    virtual void clear() {}
    // Passed and waiting states stored (the buffer's size counts the waiting ones).
    virtual int32_t storedCount() const { return 0; }
    // Stores the discrete state of the given state exactly (every DBM) from now on, in place of an
    // approximation; it applies to states put from then on, so the caller clears the list and
    // searches again. False when the discrete state is kept exactly already or the list cannot.
    virtual bool keepExact(const SymbolicState&) { return false; }
};

// A list whose member stages receive its configuration, start and finish.
class CompoundPassedWaitingList : public PassedWaitingList {
  public:
    void setProperty(const char* key, void* value) override { members.setProperty(key, value); }
    void start() override { members.start(); }
    void finish() override { members.finish(); }

  protected:
    pipeline::ConnectableCollection members;
};

// The factories of the list kinds: by representation 0 and 1, 3 and 2.
std::unique_ptr<PassedWaitingList> createCSSPassedWaitingList();
std::unique_ptr<PassedWaitingList> createCHPassedWaitingList();
std::unique_ptr<PassedWaitingList> createCSSBitStateHashingPassedWaitingList();

#endif
