// The `deadlock` predicate and its negation as run-time expressions.
//
// Evaluated on a symbolic state, `DeadlockExpr` narrows the zone to its deadlocked part, the valuations
// from which no transition can be taken now or after any delay, and answers whether that part is
// non-empty. `NotDeadlockExpr` narrows the zone to the rest. Both run a DeadlockHelper built once, in
// the constructor, from the stages of the given configuration, and reuse it for every evaluation.
#ifndef KALVEX_RUNTIME_DEADLOCK_EXPRESSIONS_H
#define KALVEX_RUNTIME_DEADLOCK_EXPRESSIONS_H

#include <cstdint>

#include "foundation/dbm/federation.h"
#include "foundation/pipeline/connectable_collection.h"
#include "runtime/expression.h"
#include "runtime/filter_configuration.h"
#include "runtime/system.h"

class DeadlockHelper;

// What both predicates share: the helper chain, with a sink that hands each enabled zone to
// `takeEnabledZone`, and the working zone that collects the answer.
class DeadlockPredicate : public Expression {
  public:
    ~DeadlockPredicate() override;

    FilterConfiguration& getConfiguration() const noexcept { return configuration; }
    System* getSystem() const noexcept { return system.get(); }

  protected:
    // The configuration is not owned and must outlive the expression.
    DeadlockPredicate(FilterConfiguration& configuration, System* system, uint32_t workingDimension,
                      bool searchStates);

    // The symbolic form of the state; Bug for a state without one.
    static SymbolicState& symbolicFormOf(PublicState& state, const char* expression);
    // Runs the helper on the state; on the states of a search, with the clock that measures a trace's
    // time free and time passing again. The zone is the state's own again afterwards.
    void examine(SymbolicState& state);
    // False stops the helper: later transitions are not examined.
    virtual bool takeEnabledZone(const dbm::fed_t& enabled) = 0;

    FilterConfiguration& configuration;
    SystemHandle system;
    // Evaluated on the states of a search, which a fastest search may have cut in time; otherwise on
    // states taken as they are (a client's).
    const bool searchStates;
    dbm::fed_t working;
    DeadlockHelper* helper;

  private:
    // Destroyed before the System is let go, so the stages give their states back to a live System.
    pipeline::ConnectableCollection collection;
};

class DeadlockExpr : public DeadlockPredicate {
  public:
    DeadlockExpr(FilterConfiguration& configuration, System* system, bool searchStates = false);

    void accept(ExpressionVisitor& visitor) override;
    // A NotDeadlockExpr on the same configuration and System.
    ExpressionHandle negate() override;
    // The zone becomes its deadlocked part; 1 when that is non-empty.
    int32_t evaluate(PublicState& state) override;
    // Always Bug: the predicate has no normal form.
    void normalise();

  private:
    // Removes the zone; stops once nothing is left.
    bool takeEnabledZone(const dbm::fed_t& enabled) override;

    // The working zone between evaluations, shared rather than made anew each time.
    const dbm::fed_t resting{1};
};

class NotDeadlockExpr : public DeadlockPredicate {
  public:
    NotDeadlockExpr(FilterConfiguration& configuration, System* system, bool searchStates = false);

    void accept(ExpressionVisitor& visitor) override;
    // A DeadlockExpr on the same configuration and System.
    ExpressionHandle negate() override;
    // The zone becomes the part from which some transition can be taken; 1 when that is non-empty.
    int32_t evaluate(PublicState& state) override;
    // Always Bug: the predicate has no normal form.
    void normalise();

  private:
    // Adds the zone; every transition is examined.
    bool takeEnabledZone(const dbm::fed_t& enabled) override;
};

#endif
