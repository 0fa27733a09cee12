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

    // UndefinedRangeException "getRange: <text>" for kinds without a rule.
    Ardun::bounds_t getRange(const Ardun::expression_t& expression);
    // UndefinedRangeException "ExpressionAnalyser::getRange(type_t): <type>" for types without a range.
    Ardun::bounds_t getRange(const Ardun::type_t& type);
    // Adds the places the expression may designate.
    void collectPossibleIndex(const Ardun::expression_t& expression, PossibleCells& cells);
    // The place when the expression designates exactly one.
    std::optional<PossibleCell> singlePossibleIndex(const Ardun::expression_t& expression);
    // Adds the cells the expression may read.
    void collectReads(const Ardun::expression_t& expression, CellSet& reads);
    // Adds the cells the expression writes on every evaluation.
    void collectWrites(const Ardun::expression_t& expression, CellSet& writes);

  private:
    Symbol* frame = nullptr;
    Compiler* compiler;
};

using ExpressionAnalyserHandle = base::Handle<ExpressionAnalyser>;

#endif
