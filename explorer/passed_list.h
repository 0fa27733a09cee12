// Passed lists: the passed half of a search without the waiting half, for the depth-first checkers.
//
// As a stage, a passed list drops every successor that the states stored in it cover (and passes the
// rest on with only the uncovered DBMs); its owner stores states with insert when they leave its
// search path. The kinds follow the state representation: every DBM in the shared store (0 and 1),
// one bit per DBM (2), one convex hull per discrete state (3). Nodes of these lists are never held
// by an order, so they are freed as soon as they are removed.
#ifndef KALVEX_EXPLORER_PASSED_LIST_H
#define KALVEX_EXPLORER_PASSED_LIST_H

#include <cstdint>
#include <memory>
#include <vector>

#include "explorer/bit_table.h"
#include "explorer/css.h"
#include "foundation/pipeline/stage.h"
#include "runtime/successor.h"
#include "runtime/symbolic_state.h"

class PassedList : public pipeline::AbstractFilter<Successor, Successor> {
  public:
    // Forgets every state stored in this list.
    virtual void clear() = 0;
    // Stores the state; the caller keeps it, unchanged.
    virtual void insert(const SymbolicState& state) = 0;

  protected:
    // The next stage's answer, or the state given back when there is no next stage.
    bool passOn(Successor* successor);
};

class BitStatePassedList : public PassedList {
  public:
    void setProperty(const char* key, void* value) override;
    void start() override;
    bool put(Successor* successor) override;
    void clear() override { table.clear(); }
    void insert(const SymbolicState& state) override;

    int32_t getBits() const noexcept { return table.getBits(); }

  private:
    uint32_t seedOf(const SymbolicState& state);

    BitTable table;
    std::vector<int32_t> locationNumbers;
};

class CSSPassedList : public PassedList {
  public:
    CSSPassedList() = default;
    ~CSSPassedList() override;

    void setProperty(const char* key, void* value) override;
    bool put(Successor* successor) override;
    void clear() override;
    void insert(const SymbolicState& state) override;

    int32_t getColour() const noexcept { return colour; }

  protected:
    CSSHandle store;
    ColourSet colours;
    int32_t colour = 0;
};

class CHPassedList : public CSSPassedList {
  public:
    bool put(Successor* successor) override;
    void insert(const SymbolicState& state) override;
};

std::unique_ptr<PassedList> createCSSPassedList();
std::unique_ptr<PassedList> createBitStatePassedList();
std::unique_ptr<PassedList> createCHPassedList();

#endif
