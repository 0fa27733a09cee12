// What the compiler knows of an expression without running it: the interval of integer values it can
// take, the cells it may designate, the cells it may read and the cells it writes on every evaluation.
//
// Names are resolved through the layout tree in the analyser's frame, which the compiler keeps equal
// to its own current frame, so the analysis sees the cells, parameters and bound arguments of the
// compiled model.
#ifndef KALVEX_COMPILER_EXPRESSION_ANALYSER_H
#define KALVEX_COMPILER_EXPRESSION_ANALYSER_H

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "foundation/base/object.h"
#include "language/model/expression.h"
#include "language/model/symbols.h"
#include "language/model/type.h"
#include "runtime/expression.h"

class Compiler;
class Symbol;

// An expression or type that has no defined range.
class UndefinedRangeException : public std::logic_error {
  public:
    explicit UndefinedRangeException(const std::string& message) : std::logic_error(message) {}
};

// One place an lvalue may designate: a layout node and the absolute cell where that instance of it
// starts; its cells are base .. base + node->size - 1.
struct PossibleCell {
    Symbol* node;
    uint32_t base;

    // By the node's creation order, then by base, so sets iterate the same way in every run.
    bool operator<(const PossibleCell& other) const;
    bool operator==(const PossibleCell& other) const { return node == other.node && base == other.base; }
};

using PossibleCells = std::set<PossibleCell>;
using CellSet = Expression::IndexSet;

class ExpressionAnalyser : public base::Object {
  public:
    // The compiler is not owned; the frame starts empty.
    explicit ExpressionAnalyser(Compiler* compiler);

    void setFrame(Symbol* newFrame) noexcept { frame = newFrame; }
    Symbol* getFrame() const noexcept { return frame; }

    // Every value the machine can compute for the expression lies in the range. An expression that
    // has no rule of its own (numOf, a floating-point value) gets the whole 32-bit range. Failures to
    // evaluate the bounds of a declared range propagate.
    Ardun::bounds_t getRange(const Ardun::expression_t& expression);
    // UndefinedRangeException "ExpressionAnalyser::getRange(type_t): <type>" for types without a range.
    Ardun::bounds_t getRange(const Ardun::type_t& type);
    // The range an lvalue can hold by its declaration, its bound argument or its constant cells.
    Ardun::bounds_t getDeclaredRange(const Ardun::expression_t& expression);
    // Interval arithmetic of one operator over the ranges of its operands; UndefinedRangeException
    // "rangeOfBinary: <left> <right>" for an operator without a rule.
    Ardun::bounds_t rangeOfBinary(const Ardun::expression_t& left, Ardun::nodekind_t op,
                                  const Ardun::expression_t& right);
    // The node an lvalue designates, null when none; TypeException "$Invalid_type <text>" for a field
    // of an expression that designates no node.
    Symbol* resolveSymbol(const Ardun::expression_t& expression);
    // Adds the places the expression may designate; Bug "Expression not supported (<kind>)" for kinds
    // that are no values of the model, "Not Implemented: ..." for a reference that is no parameter.
    void collectPossibleIndex(const Ardun::expression_t& expression, PossibleCells& cells);
    // The place when the expression designates exactly one.
    std::optional<PossibleCell> singlePossibleIndex(const Ardun::expression_t& expression);
    // Adds the cells the expression may read; the expression goes to standard error before Bug
    // "Expression not supported (<kind>)".
    void collectReads(const Ardun::expression_t& expression, CellSet& reads);
    // Adds the cells the expression writes on every evaluation.
    void collectWrites(const Ardun::expression_t& expression, CellSet& writes);

  private:
    // The range by the expression's own rule; UndefinedRangeException "getRange: <text>" for kinds
    // without one.
    Ardun::bounds_t rangeOf(const Ardun::expression_t& expression);
    Ardun::bounds_t rangeOfSum(const Ardun::expression_t& sum);
    // The value an assignment leaves in its target.
    Ardun::bounds_t assignedRange(const Ardun::expression_t& target, Ardun::bounds_t value);
    // The values of the constant cells the expression designates; none when one of them is not a
    // constant of the System.
    std::optional<Ardun::bounds_t> rangeOfConstantCells(const Ardun::expression_t& expression);
    // The place of a node found at base, a reference parameter standing for its argument's places.
    void addDesignated(Symbol* node, uint32_t base, PossibleCells& cells);
    // Every cell of every place the expression designates.
    void collectCells(const Ardun::expression_t& expression, CellSet& cells);
    // What reading the operand's value reads: its own reads and its cells.
    void collectValueReads(const Ardun::expression_t& operand, CellSet& reads);
    // The arguments' values and every read of the called function's body.
    void collectCallReads(const Ardun::expression_t& call, CellSet& reads);

    Symbol* frame = nullptr;
    Compiler* compiler;
};

using ExpressionAnalyserHandle = base::Handle<ExpressionAnalyser>;

#endif
