// Formulas of metric interval temporal logic, as the statistical checker reads them on random runs.
//
// A formula is a small tree of counted nodes. The compiler builds it once per query from the parsed
// property; checking a run rewrites it step by step into new trees and never changes a node the
// compiler made (an instantiated quantifier, made by the rewriting, is the one node that is updated
// afterwards, in place). Every node is also a run-time Expression so that formulas travel where
// expressions do; as an expression it evaluates to 0 and does nothing.
//
// A quantifier over the live instances of a dynamic template starts uninstantiated (its body and
// template number describe it); the first rewriting on a state replaces it by an instantiated node
// that holds the rewritten body per live instance, with the process number its variable took.
#ifndef KALVEX_COMPILER_MITL_FORMULA_H
#define KALVEX_COMPILER_MITL_FORMULA_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "foundation/base/hash_table.h"
#include "language/model/expression.h"
#include "runtime/expression.h"
#include "runtime/variables.h"

using VariableHandle = base::Handle<Variable>;

class MitlExpr;
class MitlTrue;
class MitlFalse;
class MitlAtom;
class MitlBinary;
class MitlConj;
class MitlDisj;
class MitlNext;
class MitlUntil;
class MitlRelease;
class MitlExists;
class MitlForall;

using MitlHandle = base::Handle<MitlExpr>;

// One operation per formula class; the rewriting of runs implements it.
class MitlVisitor {
  public:
    virtual void visitConj(base::Handle<MitlConj> node) = 0;
    virtual void visitDisj(base::Handle<MitlDisj> node) = 0;
    virtual void visitUntil(base::Handle<MitlUntil> node) = 0;
    virtual void visitRelease(base::Handle<MitlRelease> node) = 0;
    virtual void visitAtom(base::Handle<MitlAtom> node) = 0;
    virtual void visitNext(base::Handle<MitlNext> node) = 0;
    virtual void visitTrue(base::Handle<MitlTrue> node) = 0;
    virtual void visitFalse(base::Handle<MitlFalse> node) = 0;
    virtual void visitExists(base::Handle<MitlExists> node) = 0;
    virtual void visitForall(base::Handle<MitlForall> node) = 0;

  protected:
    ~MitlVisitor() = default;
};

class MitlExpr : public Expression {
  public:
    // The expression side has no meaning for a formula.
    void accept(ExpressionVisitor&) override {}
    ExpressionHandle negate() override { return ExpressionHandle(this); }
    int32_t evaluate(PublicState&) override { return 0; }

    // The compiled expressions of the atoms reachable without entering a quantifier, left first.
    virtual void collectAtoms(std::vector<ExpressionHandle>& atoms) const;
    virtual bool isTrue() const { return false; }
    virtual bool isFalse() const { return false; }
    virtual void accept(MitlVisitor& visitor) = 0;
    // Some next operator outside the quantifiers.
    virtual bool hasNext() const { return false; }
    // The node as a conjunction or disjunction (`conjunction` says which), else null: the rewriting
    // asks for every node of every step, where a cast costs more than the rest of its work.
    virtual MitlBinary* asJunction(bool&) { return nullptr; }
    // Bug: the read set of a formula is never asked for.
    [[noreturn]] const IndexSet& getReads() const;
    virtual void print(std::ostream& out) const = 0;

  protected:
    MitlExpr() noexcept : Expression(false, false) {}
    MitlExpr(bool trivial, bool convex) noexcept : Expression(trivial, convex) {}
};

std::ostream& operator<<(std::ostream& out, const MitlExpr& formula);

class MitlTrue : public MitlExpr {
  public:
    MitlTrue() noexcept : MitlExpr(true, false) {}

    bool isTrue() const override { return true; }
    void accept(MitlVisitor& visitor) override;
    void print(std::ostream& out) const override;
};

class MitlFalse : public MitlExpr {
  public:
    MitlFalse() noexcept : MitlExpr(true, false) {}

    bool isFalse() const override { return true; }
    void accept(MitlVisitor& visitor) override;
    void print(std::ostream& out) const override;
};

// A state predicate; the source expression is kept for the text.
class MitlAtom : public MitlExpr {
  public:
    MitlAtom(ExpressionHandle expression, Ardun::expression_t source);

    void collectAtoms(std::vector<ExpressionHandle>& atoms) const override;
    void accept(MitlVisitor& visitor) override;
    void print(std::ostream& out) const override;
    const ExpressionHandle& getExpression() const noexcept { return expression; }
    const Ardun::expression_t& getSource() const noexcept { return source; }

  private:
    ExpressionHandle expression;
    // Released before the compiled expression.
    Ardun::expression_t source;
};

// The two sides of a binary node; the right one is released first. The rewriting of runs lists the
// nodes it makes in a table that finds them by their structure; such a node leaves that table when it
// is destroyed.
class MitlBinary : public MitlExpr {
  public:
    // The node's entry in such a table: the chain link, the node, the table and the kind of structure
    // the table gave it.
    struct Listing : base::HashNode {
        MitlBinary* node;
        base::HashTable* table;
        uint32_t kind;
    };

    MitlBinary(const MitlBinary&) = delete;
    MitlBinary& operator=(const MitlBinary&) = delete;
    ~MitlBinary() override;

    void collectAtoms(std::vector<ExpressionHandle>& atoms) const override;
    bool hasNext() const override { return left->hasNext() || right->hasNext(); }
    const MitlHandle& getLeft() const noexcept { return left; }
    const MitlHandle& getRight() const noexcept { return right; }
    // Lists the node in `table` under `hash`, as a structure of `kind`.
    void enterTable(base::HashTable& table, uint32_t hash, uint32_t kind);
    // The table is going away before the node.
    void leaveTable() noexcept { listing.table = nullptr; }

  protected:
    MitlBinary(MitlHandle left, MitlHandle right);

    MitlHandle left;
    MitlHandle right;

  private:
    Listing listing;
};

class MitlConj : public MitlBinary {
  public:
    MitlConj(MitlHandle left, MitlHandle right) : MitlBinary(std::move(left), std::move(right)) {}

    MitlBinary* asJunction(bool& conjunction) override {
        conjunction = true;
        return this;
    }

    void accept(MitlVisitor& visitor) override;
    void print(std::ostream& out) const override;
};

class MitlDisj : public MitlBinary {
  public:
    MitlDisj(MitlHandle left, MitlHandle right) : MitlBinary(std::move(left), std::move(right)) {}

    MitlBinary* asJunction(bool& conjunction) override {
        conjunction = false;
        return this;
    }

    void accept(MitlVisitor& visitor) override;
    void print(std::ostream& out) const override;
};

// The operand must hold from the next state of the run on.
class MitlNext : public MitlExpr {
  public:
    explicit MitlNext(MitlHandle operand);

    void collectAtoms(std::vector<ExpressionHandle>& atoms) const override;
    bool hasNext() const override { return true; }
    void accept(MitlVisitor& visitor) override;
    void print(std::ostream& out) const override;
    const MitlHandle& getOperand() const noexcept { return operand; }

  private:
    MitlHandle operand;
};

// A time window [lower, upper]. As the compiler builds it, it is measured from the instant at which
// the formula is first read; the rewriting anchors it there, and an anchored window holds times of the
// run, which later steps compare with the times the run enters its states. Bounds are never shifted
// by delays, so they gather no rounding along a run.
class MitlBounded : public MitlBinary {
  public:
    double getLower() const noexcept { return lower; }
    double getUpper() const noexcept { return upper; }
    bool isAnchored() const noexcept { return anchored; }

  protected:
    MitlBounded(MitlHandle left, MitlHandle right, double lower, double upper, bool anchored)
        : MitlBinary(std::move(left), std::move(right)), lower(lower), upper(upper), anchored(anchored) {}
    void printWith(std::ostream& out, char operation) const;

    double lower;
    double upper;
    bool anchored;
};

// Left holds until right holds at a time within the window.
class MitlUntil : public MitlBounded {
  public:
    MitlUntil(MitlHandle left, MitlHandle right, double lower, double upper, bool anchored = false)
        : MitlBounded(std::move(left), std::move(right), lower, upper, anchored) {}

    void accept(MitlVisitor& visitor) override;
    void print(std::ostream& out) const override;
};

// Right holds throughout the window unless left has released it before.
class MitlRelease : public MitlBounded {
  public:
    MitlRelease(MitlHandle left, MitlHandle right, double lower, double upper, bool anchored = false)
        : MitlBounded(std::move(left), std::move(right), lower, upper, anchored) {}

    void accept(MitlVisitor& visitor) override;
    void print(std::ostream& out) const override;
};

// The body over the live instances of one dynamic template; the variable stands for the bound process
// in the body's atoms. Quantifiers hide their atoms and next operators from the queries above.
class MitlQuantifier : public MitlExpr {
  public:
    // Appends the rewritten body for the instance whose process number is `value`.
    void addInstance(int32_t value, MitlHandle instance);
    // The first rewriting instantiates the node even when no instance is added to it.
    void markInstantiated() noexcept { instantiated = true; }
    // Later rewritings update an instantiated node in place: it sits in one place of one formula.
    void replaceInstance(size_t position, MitlHandle instance);
    // Removes the instances at the given ascending positions, keeping the order of the rest.
    void removeInstances(const std::vector<size_t>& positions);
    bool isInstantiated() const noexcept { return instantiated; }
    Variable* getVariable() const noexcept { return variable.get(); }
    const MitlHandle& getBody() const noexcept { return body; }
    int32_t getTemplateNumber() const noexcept { return templateNumber; }
    const std::vector<MitlHandle>& getInstances() const noexcept { return instances; }
    const std::vector<int32_t>& getInstanceValues() const noexcept { return instanceValues; }

  protected:
    MitlQuantifier(VariableHandle variable, MitlHandle body, int32_t templateNumber);
    void printWith(std::ostream& out, const char* separator) const;

    // Released in reverse: the instances, the body, then the variable.
    bool instantiated = false;
    VariableHandle variable;
    MitlHandle body;
    int32_t templateNumber;
    std::vector<MitlHandle> instances;
    std::vector<int32_t> instanceValues;
};

class MitlExists : public MitlQuantifier {
  public:
    MitlExists(VariableHandle variable, MitlHandle body, int32_t templateNumber)
        : MitlQuantifier(std::move(variable), std::move(body), templateNumber) {}

    // Instantiated, and no instance is left to make it true.
    bool isFalse() const override { return instantiated && instances.empty(); }
    void accept(MitlVisitor& visitor) override;
    void print(std::ostream& out) const override;
};

class MitlForall : public MitlQuantifier {
  public:
    MitlForall(VariableHandle variable, MitlHandle body, int32_t templateNumber)
        : MitlQuantifier(std::move(variable), std::move(body), templateNumber) {}

    // Instantiated, and no instance is left to make it false.
    bool isTrue() const override { return instantiated && instances.empty(); }
    void accept(MitlVisitor& visitor) override;
    void print(std::ostream& out) const override;
};

#endif
