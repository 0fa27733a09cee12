// The cells an expression may designate, the cells it may read and the cells it certainly writes.
//
// A variable reference designates cells; it reads them only where an enclosing expression takes its
// value, so the read set of x alone is empty and that of x + 0 holds x. Array indices designate the
// elements their value range reaches inside the array. Writes are those that happen on every
// evaluation to a single designated target: what a skipped operand or an untaken branch writes is
// left out.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <optional>

#include <boost/format.hpp>

#include "compiler/compiler.h"
#include "compiler/expression_analyser.h"
#include "compiler/symbol.h"
#include "foundation/base/exceptions.h"
#include "language/model/declarations.h"
#include "language/model/statement.h"
#include "language/model/statement_visitor.h"

using Ardun::bounds_t;
using Ardun::expression_t;
using Ardun::nodekind_t;

namespace {

// Both ends are included, and the test relies on the order in which the kinds are declared. A kind
// added inside one of the ranges used below silently takes on that range's treatment.
bool within(nodekind_t kind, nodekind_t first, nodekind_t last) {
    return kind >= first && kind <= last;
}

Bug unsupported(nodekind_t kind) {
    return Bug(boost::format("Expression not supported (%1%)") % static_cast<int32_t>(kind));
}

// A designated cell stands for its whole symbol, so a record or array contributes each slot it
// occupies: base 10 and size 3 add 10, 11 and 12.
void addCells(const PossibleCell& cell, CellSet& cells) {
    for (int32_t k = 0; k < cell.node->size; ++k)
        cells.insert(static_cast<int32_t>(cell.base) + k);
}

}  // namespace

// Hands every expression of a function body to collectReads.
class FunctionAnalyserRead : public Ardun::ExpressionVisitor {
  public:
    FunctionAnalyserRead(ExpressionAnalyser& analyser, CellSet& reads) : analyser(analyser), reads(reads) {}
    void visitExpression(expression_t expression) override { analyser.collectReads(expression, reads); }

  private:
    ExpressionAnalyser& analyser;
    CellSet& reads;
};

// Adds to the set without clearing it, so the recursive calls and both branches of a conditional
// can gather into one result. A kind without a rule throws, because a silently missed cell would
// make the sets built on this one incomplete.
void ExpressionAnalyser::collectPossibleIndex(const expression_t& expression, PossibleCells& cells) {
    if (expression.empty()) return;
    const nodekind_t kind = expression.getKind();
    // Values that designate no cell.
    if (within(kind, Ardun::ADD, Ardun::GREATER) || within(kind, Ardun::NOT, Ardun::FLOOR) ||
        within(kind, Ardun::EF, Ardun::LEADS_TO) || within(kind, Ardun::SPAWN, Ardun::SUM_DYNAMIC)) {
        return;
    }
    switch (kind) {
        case Ardun::SCENARIO:
        case Ardun::CONSTANT:
        case Ardun::POST_INCREMENT:
        case Ardun::POST_DECREMENT:
        case Ardun::NEGATE:
        case Ardun::LIST:
        case Ardun::SYNC:
        case Ardun::DEADLOCK:
        case Ardun::CALL:
        case Ardun::PROCESS_MEMBER:
            return;
        case Ardun::IDENTIFIER: {
            const Ardun::ident_t symbol = expression.getSymbol();
            if (symbol == Ardun::ident_t()) return;
            // The name is looked up from the analyser's current frame, so setFrame has to match
            // the place the expression comes from. A name that resolves to nothing designates
            // nothing.
            if (Symbol* node = frame->resolve(symbol))
                addDesignated(node, static_cast<uint32_t>(node->getOffset()), cells);
            return;
        }
        case Ardun::ARRAY_INDEX: {
            const bounds_t indices = getRange(expression[1]);
            PossibleCells arrays;
            collectPossibleIndex(expression[0], arrays);
            for (const PossibleCell& array : arrays) {
                // The array's first child describes its elements. One symbol serves them all, and
                // the entries differ in their base alone.
                Symbol* element = array.node->getFirstChild();
                if (element == nullptr) continue;
                // The index range is clipped to the declared bounds. For an array over 1 to 4 at
                // base 20 with elements of size 2, an index range of 0 to 2 leaves 1 and 2, hence
                // the bases 20 and 22. If the two ranges do not meet, first exceeds last and
                // nothing is added.
                const int64_t first = std::max(array.node->lower, indices.lower);
                const int64_t last = std::min(array.node->upper, indices.upper);
                for (int64_t index = first; index <= last; ++index) {
                    const int64_t offset = (index - array.node->lower) * element->size;
                    cells.insert({element, static_cast<uint32_t>(array.base + offset)});
                }
            }
            return;
        }
        // The prefix forms still designate their operand, whereas the postfix forms, which yield
        // the old value, are among the kinds above that designate no cell.
        case Ardun::PRE_INCREMENT:
        case Ardun::PRE_DECREMENT:
            collectPossibleIndex(expression[0], cells);
            return;
        case Ardun::DOT: {
            PossibleCells records;
            collectPossibleIndex(expression[0], records);
            for (const PossibleCell& record : records) {
                // Field offsets are relative to the record, so a record at base 8 with a field at
                // offset 3 gives 11. Going through addDesignated lets a field that is itself a
                // reference be followed or refused there.
                if (Symbol* field = record.node->findChild(expression.getIndex())) {
                    addDesignated(field, record.base + static_cast<uint32_t>(field->offset), cells);
                }
            }
            return;
        }
        case Ardun::INLINE_IF:
            // Which branch is taken is unknown here, so the cells of both are possible. The
            // condition designates nothing in the result.
            collectPossibleIndex(expression[1], cells);
            collectPossibleIndex(expression[2], cells);
            return;
        case Ardun::COMMA:
            collectPossibleIndex(expression[1], cells);
            return;
        default:
            if (within(kind, Ardun::ASSIGN, Ardun::ASSIGN_SHIFT_RIGHT)) {
                collectPossibleIndex(expression[0], cells);
                return;
            }
            throw unsupported(kind);
    }
}

// Turns a resolved symbol into cells. For a reference the given base is ignored, since the storage
// belongs to the argument; the recursion also follows a reference that was passed on from another
// reference.
void ExpressionAnalyser::addDesignated(Symbol* node, uint32_t base, PossibleCells& cells) {
    if (!node->isReference) {
        cells.insert({node, base});
        return;
    }
    // A reference parameter designates what its argument designates.
    if (!node->isParameter) {
        throw Bug(boost::format("Not Implemented: %1%") %
                  "void ExpressionAnalyser::collectPossibleIndex(Ardun::expression_t, "
                  "std::set<boost::tuples::tuple<Symbol*, unsigned int> >&)");
    }
    // Of a spawned process, the place of this argument only: the channels an edge synchronises on,
    // which decide how the edge is wired, would differ for another.
    if (node->followsArguments) compiler->noteArgumentValuesUsed();
    collectPossibleIndex(node->value, cells);
}

// Gives a result when exactly one symbol at one base is possible. With i ranging over 0 to 3, a[i]
// has four candidates and yields nothing, while a[2] yields its element. A whole array named
// directly also counts as one, however many slots it spans.
std::optional<PossibleCell> ExpressionAnalyser::singlePossibleIndex(const expression_t& expression) {
    PossibleCells cells;
    collectPossibleIndex(expression, cells);
    if (cells.size() != 1) return std::nullopt;
    return *cells.begin();
}

void ExpressionAnalyser::collectCells(const expression_t& expression, CellSet& cells) {
    PossibleCells designated;
    collectPossibleIndex(expression, designated);
    for (const PossibleCell& cell : designated)
        addCells(cell, cells);
}

// Separates finding an operand from using its value. For a[i], collectReads adds the cell of i,
// and collectCells then adds the elements that i may select.
void ExpressionAnalyser::collectValueReads(const expression_t& operand, CellSet& reads) {
    collectReads(operand, reads);
    collectCells(operand, reads);
}

void ExpressionAnalyser::collectReads(const expression_t& expression, CellSet& reads) {
    if (expression.empty()) return;
    const nodekind_t kind = expression.getKind();
    // RATE lies within this range but has a single operand, so it must be kept out and left to the
    // switch; otherwise expression[1] would be accessed.
    if (within(kind, Ardun::ADD, Ardun::GREATER) && kind != Ardun::RATE) {
        collectValueReads(expression[0], reads);
        collectValueReads(expression[1], reads);
        return;
    }
    // The built-in functions read the values of their arguments.
    if (within(kind, Ardun::COS, Ardun::FLOOR)) {
        for (uint32_t i = 0; i < expression.getSize(); ++i)
            collectValueReads(expression[i], reads);
        return;
    }
    if (within(kind, Ardun::SPAWN, Ardun::SUM_DYNAMIC)) return;
    if (within(kind, Ardun::ASSIGN, Ardun::ASSIGN_SHIFT_RIGHT)) {
        // The left side is located but its old value is not used: a[i] = x reads i and x, but not
        // the elements of a.
        collectReads(expression[0], reads);
        // A compound assignment reads the value it combines with.
        if (kind != Ardun::ASSIGN) collectCells(expression[0], reads);
        collectValueReads(expression[1], reads);
        return;
    }
    switch (kind) {
        case Ardun::RATE:
        case Ardun::NOT:
        case Ardun::NEGATE:
        case Ardun::PRE_INCREMENT:
        case Ardun::POST_INCREMENT:
        case Ardun::PRE_DECREMENT:
        case Ardun::POST_DECREMENT:
            collectValueReads(expression[0], reads);
            return;
        case Ardun::FORALL:
        case Ardun::EXISTS:
        case Ardun::SUM:
            collectReads(expression[1], reads);
            return;
        case Ardun::IDENTIFIER:
        case Ardun::CONSTANT:
        case Ardun::PROCESS_MEMBER:
            return;
        case Ardun::ARRAY_INDEX:
            collectReads(expression[0], reads);
            // The index value is needed to pick the element, so it counts as read even when the
            // element itself is merely designated.
            collectValueReads(expression[1], reads);
            return;
        case Ardun::LIST:
            for (uint32_t i = 0; i < expression.getSize(); ++i)
                collectValueReads(expression[i], reads);
            return;
        case Ardun::DOT:
        case Ardun::SYNC:
            collectReads(expression[0], reads);
            return;
        case Ardun::INLINE_IF:
            // The condition's value is used at once. The branches contribute just their inner
            // reads, because the result still designates a cell; a caller that needs its value
            // adds both branches through collectCells.
            collectValueReads(expression[0], reads);
            collectReads(expression[1], reads);
            collectReads(expression[2], reads);
            return;
        case Ardun::COMMA:
            collectReads(expression[0], reads);
            collectReads(expression[1], reads);
            return;
        case Ardun::CALL:
            collectCallReads(expression, reads);
            return;
        default:
            // The exception carries just the number of the kind, so the expression is printed
            // first to show which one failed.
            std::cerr << expression << std::endl;
            throw unsupported(kind);
    }
}

void ExpressionAnalyser::collectCallReads(const expression_t& call, CellSet& reads) {
    // Element 0 is the function itself, so the arguments start at 1. An argument bound to a
    // reference parameter is counted as read too.
    for (uint32_t i = 1; i < call.getSize(); ++i)
        collectValueReads(call[i], reads);
    if (call[0].getKind() == Ardun::DOT) return;
    Symbol* function = resolveSymbol(call[0]);
    // The type test must come before the cast below, which is valid only if data belongs to a
    // function.
    if (function == nullptr || function->data == nullptr || !function->type.is(Ardun::FUNCTION)) return;
    Ardun::BlockStatement* body = static_cast<Ardun::function_t*>(function->data)->body.get();
    if (body == nullptr) return;
    // The body's names resolve in the function's own frame.
    ExpressionAnalyser calleeAnalyser(compiler);
    // A second analyser is used so that this one keeps its frame, in which the caller still
    // resolves the rest of its expression. Both analysers add to the same read set.
    calleeAnalyser.setFrame(function);
    FunctionAnalyserRead visitor(calleeAnalyser, reads);
    body->accept(&visitor);
}

// Errs in the opposite direction to collectReads: that one gathers what may be read, this one what
// is sure to be written. A cell missing from the result may therefore still be written.
void ExpressionAnalyser::collectWrites(const expression_t& expression, CellSet& writes) {
    if (expression.empty()) return;
    const nodekind_t kind = expression.getKind();
    // Kinds between SHIFT_RIGHT and LESS are left to the switch, where each gets its own rule on
    // which operands are certain to be evaluated.
    if (within(kind, Ardun::ADD, Ardun::SHIFT_RIGHT) || within(kind, Ardun::LESS, Ardun::GREATER)) {
        collectWrites(expression[0], writes);
        collectWrites(expression[1], writes);
        return;
    }
    if (within(kind, Ardun::COS, Ardun::FLOOR) || within(kind, Ardun::SPAWN, Ardun::SUM_DYNAMIC)) return;
    if (within(kind, Ardun::ASSIGN, Ardun::ASSIGN_SHIFT_RIGHT)) {
        collectWrites(expression[0], writes);
        collectWrites(expression[1], writes);
        // With i ranging over 0 to 3, a[i] = 1 records no element, since none is certain.
        // Assigning a whole array records all its slots.
        if (const std::optional<PossibleCell> target = singlePossibleIndex(expression[0]))
            addCells(*target, writes);
        return;
    }
    switch (kind) {
        case Ardun::MIN:
        case Ardun::MAX:
        case Ardun::FRACTION:
        case Ardun::ARRAY_INDEX:
        case Ardun::COMMA:
            collectWrites(expression[0], writes);
            collectWrites(expression[1], writes);
            return;
        // The second operand of && and || may be skipped.
        case Ardun::AND:
        case Ardun::OR:
        case Ardun::XOR:
        case Ardun::RATE:
        case Ardun::NOT:
        case Ardun::NEGATE:
        case Ardun::DOT:
        case Ardun::SYNC:
            collectWrites(expression[0], writes);
            return;
        case Ardun::FORALL:
        case Ardun::EXISTS:
        case Ardun::SUM:
            collectWrites(expression[1], writes);
            return;
        case Ardun::IDENTIFIER:
        case Ardun::CONSTANT:
        // Unlike collectReads, this does not enter the called function: neither its body nor the
        // call's arguments add writes.
        case Ardun::CALL:
        case Ardun::PROCESS_MEMBER:
            return;
        case Ardun::PRE_INCREMENT:
        case Ardun::POST_INCREMENT:
        case Ardun::PRE_DECREMENT:
        case Ardun::POST_DECREMENT:
            collectWrites(expression[0], writes);
            if (const std::optional<PossibleCell> target = singlePossibleIndex(expression[0]))
                addCells(*target, writes);
            return;
        case Ardun::INLINE_IF: {
            collectWrites(expression[0], writes);
            // The branches need sets of their own, because intersecting with writes directly would
            // mix in cells recorded earlier. For c ? (x = 1, y = 1) : (x = 2) the first set holds
            // x and y, the second x, and x alone is kept. The intersection relies on both sets
            // iterating in ascending order.
            CellSet thenWrites;
            CellSet elseWrites;
            collectWrites(expression[1], thenWrites);
            collectWrites(expression[2], elseWrites);
            std::set_intersection(thenWrites.begin(), thenWrites.end(), elseWrites.begin(), elseWrites.end(),
                                  std::inserter(writes, writes.end()));
            return;
        }
        case Ardun::LIST:
            // Every element of an initialiser list is evaluated.
            for (uint32_t i = 0; i < expression.getSize(); ++i)
                collectWrites(expression[i], writes);
            return;
        default:
            throw unsupported(kind);
    }
}
