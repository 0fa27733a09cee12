// Compile-time evaluation: values the compiler needs before exploration starts (bounds, ranges,
// initial values, select values, channel numbers) are computed by compiling the expression as
// temporary code at the end of the Program and running it on a state that holds no values. The code,
// and the variables compiling it created (result cells and temporaries of calls), are cut back
// afterwards, also when the evaluation fails, so the Program stays as it was.
#include <string>

#include "compiler/compiler.h"
#include "compiler/constant_state.h"
#include "compiler/expression_utilities.h"
#include "foundation/base/exceptions.h"
#include "language/model/template.h"
#include "runtime/variables.h"

using namespace Ardun;

namespace {

// Position for the expressions that defaultInitialiser makes up, since no source text stands
// behind them.
const position_t noSource;

// Temporary code and the variables made for it, cut back when the evaluation is over. Only cells
// added on the way are removed: the extended part of a System that spawned processes stays as it is
// when an evaluation adds nothing to it.
class TemporaryEvaluation {
  public:
    // Calls beginTemporary(), so the object has to exist before the first temporary instruction is
    // appended. Both variable counts are taken at the same moment and serve as the marks to cut
    // back to.
    TemporaryEvaluation(Program& program, System& system)
        : program(program),
          system(system),
          start(program.beginTemporary()),
          staticCount(system.getStaticVariables().size()),
          extendedCount(system.getExtendedVariables().size()) {}
    // Also runs while an exception from compiling or executing unwinds the stack, which is how a
    // failed evaluation gets cut back. The code goes in every case, the variables only while
    // `keepVariables` is false.
    ~TemporaryEvaluation() {
        program.endTemporary(start);
        if (keepVariables) return;
        if (system.getStaticVariables().size() > staticCount) {
            system.truncateVariables(static_cast<int32_t>(staticCount));
        } else if (system.getExtendedVariables().size() > extendedCount) {
            // The count to keep spans both groups: with 10 static and 4 extended cells at the
            // start, an evaluation that adds 2 extended ones cuts back to 14.
            system.truncateVariables(static_cast<int32_t>(staticCount + extendedCount));
        }
    }
    // A copy would have a destructor of its own and cut the same code and variables a second time.
    TemporaryEvaluation(const TemporaryEvaluation&) = delete;
    TemporaryEvaluation& operator=(const TemporaryEvaluation&) = delete;

    // Runs the code appended since the start; the value-stack index of the result.
    int32_t run() {
        ConstantState noValues;
        return program.execute(noValues, start);
    }

    // Set by evaluateInitialiser when the result is an address: it may be that of a cell created
    // while compiling the expression, so the cells have to outlive the evaluation. The code is cut
    // regardless.
    bool keepVariables = false;

  private:
    Program& program;
    System& system;
    int32_t start;
    size_t staticCount;
    size_t extendedCount;
};

}  // namespace

// Returns the integer that the expression leaves on top of the value stack. A non-null symbol from
// compileExpression means that an address was left instead, so LoadN is appended to replace it by
// the value stored there. The folder often shortens this code before it runs: Push k; LoadN 1
// becomes Load, then Lid k, and for a static constant a Push of its value.
int32_t Compiler::evaluateConstant(const expression_t& expression) {
    // The value is compiled into a spawned process for good.
    if (dynamicMode && readsArguments(expression)) argumentValuesUsed = true;
    const position_t& position = expression.getPosition();
    TemporaryEvaluation evaluation(*program, *system);
    if (Symbol* lvalue = compileExpression(expression)) {
        program->append(position.start, position.end, Opcode::LoadN, {lvalue->size});
    }
    program->append(position.start, position.end, Opcode::Halt);
    return program->getValue(evaluation.run());
}

// Appends the results to `ints` and `doubles`. Returns true only if a location was asked for and
// the expression compiled to one; the address is then the integer result. If a location was asked
// for but the expression has only a value, the lists hold that value and the caller has to find
// cells for it, as prepareInitialValues does.
bool Compiler::evaluateInitialiser(const expression_t& expression, std::vector<int32_t>& ints,
                                   std::vector<double>& doubles, bool asLocation) {
    TemporaryEvaluation evaluation(*program, *system);
    const int32_t start = program->currentAddress();
    bool compiledAsLocation = false;
    if (asLocation) {
        const position_t& position = expression.getPosition();
        compiledAsLocation = compileExpression(expression) != nullptr;
        // Decided only after compiling has succeeded, so an error while compiling still removes
        // the cells added up to then.
        evaluation.keepVariables = compiledAsLocation;
        program->append(position.start, position.end, Opcode::Halt);
    } else {
        compileInitialValues(expression);
    }
    runForValues(start, ints, doubles);
    return compiledAsLocation;
}

// Integers and doubles are left on separate stacks, and the choice here decides on which one the
// result ends up. The Halt is included, so a caller adds none.
void Compiler::compileInitialValues(const expression_t& expression) {
    const position_t& position = expression.getPosition();
    if (isRealValued(expression)) {
        compileDoubleValue(expression, true);
    } else {
        compileRValue(expression);
    }
    program->append(position.start, position.end, Opcode::Halt);
}

// Both floors are read before the run, so that what lies above them afterwards is the result. The
// stacks are counted differently: integers go from valueFloor + 1 up to and including `top`,
// doubles from doubleFloor up to but excluding getDoubleTop(). With a value floor of -1 and a top
// of 2, the integers at 0, 1 and 2 are taken.
void Compiler::runForValues(int32_t start, std::vector<int32_t>& ints, std::vector<double>& doubles) {
    const int32_t valueFloor = program->getValueFloor();
    const int32_t doubleFloor = program->getDoubleFloor();
    ConstantState noValues;
    const int32_t top = program->execute(noValues, start);
    for (int32_t i = valueFloor + 1; i <= top; ++i)
        ints.push_back(program->getValue(i));
    const double* results = program->getDoubles();
    doubles.insert(doubles.end(), results + doubleFloor, results + program->getDoubleTop());
}

// Builds the initialiser for a symbol that has none by following its type: records and arrays
// become nested lists, in field and index order, down to single numbers.
expression_t Compiler::defaultInitialiser(Symbol* symbol) {
    const type_t& type = symbol->type;
    if (type.is(INT) || type.is(SCALAR)) {
        const auto [lowerBound, upperBound] = type.getRange();
        if (lowerBound.empty()) return expression_t::createConstant(0, noSource);
        const int32_t lower = evaluateConstant(lowerBound);
        const int32_t upper = evaluateConstant(upperBound);
        // Zero if the range admits it, otherwise the lower bound: [-2,5] starts at 0, [3,7] at 3
        // and [-7,-3] at -7.
        return expression_t::createConstant(lower <= 0 && 0 <= upper ? 0 : lower, noSource);
    }
    if (type.is(RECORD)) {
        std::vector<expression_t> fields;
        for (Symbol* field = symbol->getFirstChild(); field != nullptr; field = field->getNextSibling()) {
            fields.push_back(defaultInitialiser(field));
        }
        return expression_t::createNary(LIST, fields, noSource);
    }
    if (type.is(ARRAY_INDEX)) {
        const expression_t element = defaultInitialiser(symbol->getFirstChild());
        // Widened to 64 bits before subtracting, since bounds far apart overflow 32 bits. An upper
        // bound below the lower one gives an empty list. The element's initialiser is built once
        // and repeated.
        const int64_t count = static_cast<int64_t>(symbol->upper) - symbol->lower + 1;
        return expression_t::createNary(LIST, std::vector<expression_t>(count > 0 ? count : 0, element),
                                        noSource);
    }
    if (type.is(DOUBLE) || type.is(CLOCK)) return expression_t::createDouble(0.0, noSource);
    return expression_t::createConstant(0, noSource);
}

// Evaluates the symbol's initialiser, or the default one, into the queues that setInitialValues
// fills. The floating-point flag is saved first and put back last, so that neither the temporary
// code nor the constant cells made here leave a change in it.
void Compiler::prepareInitialValues(Symbol* symbol, bool extended) {
    const bool usedFloatingPoint = system->usesFloatingPoint;
    const expression_t initialiser = symbol->value.empty() ? defaultInitialiser(symbol) : symbol->value;
    const position_t& position = initialiser.getPosition();
    std::vector<int32_t> ints;
    std::vector<double> doubles;
    const bool isLocation = evaluateInitialiser(initialiser, ints, doubles, symbol->isReference);
    if (symbol->isReference && !isLocation) {
        // A reference bound to a value refers to constant cells made to hold it.
        int32_t firstCell = -1;
        // Integers get their cells before doubles, and the reference ends up holding the index of
        // the first cell made: for the values 4, 5 and 6 with the first cell at 20, `ints` becomes
        // just 20.
        for (int32_t value : ints) {
            const Variable* cell = system->addConstant(value, extended);
            if (firstCell < 0) firstCell = static_cast<int32_t>(cell->getIndex());
        }
        for (double value : doubles) {
            const Variable* cell = system->addConstantFP(value, extended);
            if (firstCell < 0) firstCell = static_cast<int32_t>(cell->getIndex());
        }
        ints.assign(1, firstCell);
        doubles.clear();
    }
    setInitialValues(ints, doubles, position);
    system->usesFloatingPoint = usedFloatingPoint;
}

// Drops what was left of earlier values and rewinds both read positions. Each value carries the
// span of the whole initialiser.
void Compiler::setInitialValues(const std::vector<int32_t>& ints, const std::vector<double>& doubles,
                                const position_t& span) {
    intInitialValues.clear();
    doubleInitialValues.clear();
    for (int32_t value : ints)
        intInitialValues.push_back({value, span.start, span.end});
    for (double value : doubles)
        doubleInitialValues.push_back({value, span.start, span.end});
    nextIntInitial = 0;
    nextDoubleInitial = 0;
}

// Returns one copy of the edge per combination of select values, with the values substituted into
// its guard, sync, assign and prob. An edge without selects comes back alone; a single empty range
// leaves no combination and so no edge.
std::vector<edge_t> Compiler::expandSelect(const edge_t& edge) {
    const uint32_t count = edge.select.getSize();
    if (count == 0) return {edge};
    std::vector<int32_t> lower(count);
    std::vector<int32_t> upper(count);
    for (uint32_t i = 0; i < count; ++i) {
        const auto [lowerBound, upperBound] = edge.select[i].getType().getRange();
        lower[i] = evaluateConstant(lowerBound);
        upper[i] = evaluateConstant(upperBound);
        if (upper[i] < lower[i]) return {};
    }
    // The product saturates instead of wrapping, so a huge expansion cannot look small to
    // claimExpansion, which is asked before the first copy is made.
    uint64_t combinations = 1;
    for (uint32_t i = 0; i < count; ++i)
        combinations = saturatedProduct(combinations, valueCount(lower[i], upper[i]));
    claimExpansion(combinations, elementBytes::edgeCopy, rangesSpan(edge.select), selectNames(edge));
    std::vector<edge_t> copies;
    std::vector<int32_t> values = lower;
    while (true) {
        edge_t& copy = copies.emplace_back(edge);
        copy.selectValues.clear();
        for (uint32_t i = 0; i < count; ++i) {
            const ident_t& selected = edge.select[i];
            copy.guard = substituteSymbol(copy.guard, selected, values[i]);
            copy.sync = substituteSymbol(copy.sync, selected, values[i]);
            copy.assign = substituteSymbol(copy.assign, selected, values[i]);
            copy.prob = substituteSymbol(copy.prob, selected, values[i]);
            copy.selectValues.push_back(values[i]);
        }
        // An odometer whose first digit moves fastest.
        uint32_t digit = 0;
        // Ranges [0,1] and [5,6] give (0,5), (1,5), (0,6), (1,6). A digit is compared with its
        // upper bound before it is raised, so a bound at the largest 32-bit value does not
        // overflow. Once every digit has wrapped, the last combination has been copied.
        while (digit < count && values[digit] == upper[digit]) {
            values[digit] = lower[digit];
            ++digit;
        }
        if (digit == count) return copies;
        ++values[digit];
    }
}

// The name is rebuilt from the evaluated parameters, as in `P(1,2)` without spaces, and has to
// equal a static process's name exactly. A declaration that matches none is skipped before its
// channels are evaluated.
void Compiler::applyIODeclarations(const std::list<ioDecl_t>& declarations) {
    for (const ioDecl_t& declaration : declarations) {
        std::string name = declaration.instanceName;
        if (!declaration.param.empty()) {
            name += '(';
            for (size_t i = 0; i < declaration.param.size(); ++i) {
                if (i > 0) name += ',';
                name += std::to_string(evaluateConstant(declaration.param[i]));
            }
            name += ')';
        }
        Process* process = nullptr;
        for (const ProcessHandle& candidate : system->getStaticProcesses()) {
            if (candidate->name == name) {
                process = candidate.get();
                break;
            }
        }
        if (process == nullptr) continue;
        for (const expression_t& channel : declaration.inputs)
            process->addInputChannel(evaluateConstant(channel));
        for (const expression_t& channel : declaration.outputs)
            process->addOutputChannel(evaluateConstant(channel));
        for (const expression_t& channel : declaration.csp)
            process->addCspChannel(evaluateConstant(channel));
    }
}

namespace {

// `channels` keeps order and repeats, while `named` is a set indexed by number that grows on
// demand. The sign is checked first because a negative number cast to size_t would ask for an
// enormous vector.
void nameChannel(int32_t number, std::vector<int32_t>& channels, std::vector<bool>& named) {
    if (number < 0) throw Bug("Negative channel number");
    if (named.size() <= static_cast<size_t>(number)) named.resize(static_cast<size_t>(number) + 1, false);
    named[static_cast<size_t>(number)] = true;
    channels.push_back(number);
}

}  // namespace

void Compiler::collectPriorityChannels(const expression_t& channel, std::vector<int32_t>& channels,
                                       std::vector<bool>& named) {
    if (channel.empty()) {
        nameChannel(0, channels, named);
        return;
    }
    std::vector<int32_t> ints;
    std::vector<double> doubles;
    evaluateInitialiser(channel, ints, doubles, false);
    if (ints.empty()) throw Bug("A priority entry without a channel number");
    // Only the first number is taken from the evaluation; the walk over the type counts on from
    // it. A two-by-three array starting at 4 names 4, 5, 6 for its first row and 7, 8, 9 for its
    // second.
    int32_t number = ints.front();
    // Arrays of channels stand for consecutive numbers, in index order.
    auto walk = [&](const auto& self, const type_t& type) -> void {
        if (type.is(ARRAY_INDEX)) {
            const auto [lowerBound, upperBound] = type.getArraySize().getRange();
            const int32_t lower = evaluateConstant(lowerBound);
            const int32_t upper = evaluateConstant(upperBound);
            const type_t element = type.getSub();
            // The 64-bit counter lets the loop end even if the upper bound is the largest 32-bit
            // value.
            for (int64_t i = lower; i <= upper; ++i)
                self(self, element);
        } else if (type.is(CHANNEL)) {
            nameChannel(number++, channels, named);
        }
    };
    walk(walk, channel.getType());
}
