// The byte-code machine: a direct-threaded interpreter over the code of a Program.
//
// Each dispatch word is the offset of its handler from the first handler's label, so dispatch is one
// load and one indirect jump. The top of the value stack lives in a local and `sp` points to the slot
// it would occupy; the array holds everything below it. The double stack is `dp`, one past its top.
// Integer arithmetic wraps (it is done in unsigned). Every index that comes from the stack is checked
// before it reaches a vector; a run that fails leaves the assignments it made and the Program as it
// was. Runs nest only through a spawn or an evaluation of a spawned process's expression, and a nested
// run starts above the waiting run's top, whose code and stacks may have moved when it resumes.
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "compiler/constant_state.h"
#include "compiler/program.h"
#include "foundation/base/exceptions.h"
#include "foundation/dbm/raw_bound.h"
#include "runtime/concrete_state.h"
#include "runtime/process.h"
#include "runtime/process_spawner.h"
#include "runtime/public_state.h"
#include "runtime/runtime_errors.h"
#include "runtime/system.h"
#include "runtime/variables.h"

namespace {

// Cannot be taken for a real frame, which is a stack index of at least 1. Every run starts with
// it, so a Return cannot unwind into the calls of a waiting run.
constexpr int32_t noFrame = -1;
// The machine epsilon of doubles: divisors this close to 0 count as 0.
constexpr double divisionEpsilon = 2.220446049250313e-16;
// DoubleLog divides by this to turn a natural logarithm into a decimal one: ln 1000 = 6.908 gives
// 3.
constexpr double naturalLogOfTen = 2.302585092994046;

// Kept out of line so that the code that builds and throws the exception is not repeated in every
// handler that can fail.
[[noreturn]] __attribute__((noinline)) void fail(const char* message, const Program::Position& position) {
    throw CannotEvaluateExpression(message, position.first, position.second);
}

// Brings an unsigned result back to the signed range modulo 2^32: 2147483647 + 1 becomes
// -2147483648.
inline int32_t wrap(uint32_t value) noexcept {
    return static_cast<int32_t>(value);
}

// Cells are numbered through the static variables first and then the extended ones: with 10
// statics, index 12 is extended cell 2. A negative index arrives here as a huge unsigned one and
// so gives null like any other index past the end.
inline Variable* findCell(const System& system, uint32_t index) noexcept {
    const std::vector<VariableHandle>& statics = system.getStaticVariables();
    if (index < statics.size()) return statics[index].get();
    const std::vector<VariableHandle>& extended = system.getExtendedVariables();
    const size_t position = index - statics.size();
    return position < extended.size() ? extended[position].get() : nullptr;
}

// The cast makes a negative clock larger than any count, so one comparison checks both ends of the
// range.
inline bool isClock(const System& system, int32_t clock) noexcept {
    return static_cast<uint32_t>(clock) <
           system.getClockIndices().size() + system.getExtendedClockIndices().size();
}

// Numbers processes as findCell numbers cells, the static ones before the extended ones, and gives
// null outside both.
Process* findProcess(const System& system, int32_t index) noexcept {
    const std::vector<ProcessHandle>& statics = system.getStaticProcesses();
    const size_t position = static_cast<uint32_t>(index);
    if (position < statics.size()) return statics[position].get();
    const std::vector<ProcessHandle>& extended = system.getExtendedProcesses();
    return position - statics.size() < extended.size() ? extended[position - statics.size()].get() : nullptr;
}

// The live instances of dynamic template `number` in the state: a template this run has not spawned
// yet has no record and no live instance. Null for a number that is no template's.
const SpawnRecord* findSpawnRecord(const System& system, const ConcreteState& state,
                                   int32_t number) noexcept {
    // Static because its address is returned: the caller reads a live count from it as from a real
    // record.
    static const SpawnRecord noInstances{};
    const std::vector<SpawnRecord>* records = state.getSpawnRecords();
    const auto position = static_cast<uint32_t>(number);
    if (records != nullptr && position < records->size()) return &(*records)[position];
    // The state's list of records can be absent or shorter than the list of templates, so the
    // system decides whether the number names a template at all.
    return position < system.getDynamicTemplates().size() ? &noInstances : nullptr;
}

// a raised to the integer n by squaring, over the bits of |n| as an unsigned number.
double integerPower(double base, int32_t n) noexcept {
    // Negated as unsigned, since the magnitude of the smallest int32_t, 2147483648, does not fit
    // in an int32_t.
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    double result = 1.0;
    // square runs through base, base², base⁴ and so on, and each set bit of the exponent
    // multiplies its power in. For n = 5 (binary 101) the result is base * base⁴. For n = 0 the
    // loop does not run and the result is 1, whatever the base.
    for (double square = base; magnitude != 0; magnitude >>= 1, square *= square) {
        if ((magnitude & 1u) != 0) result *= square;
    }
    return n < 0 ? 1.0 / result : result;
}

}  // namespace

// Places the floor of nested runs above the waiting run's live stack part, and back afterwards.
class Program::NestedRun {
  public:
    // valueTop is the slot of the waiting run's top value, which the handler must have reserved,
    // so the nested floor is one above it. doubleTop already points one past the last double and
    // is taken as it is.
    NestedRun(Program& program, int32_t valueTop, int32_t doubleTop)
        : program(program), savedValueBase(program.valueBase), savedDoubleBase(program.doubleBase) {
        program.valueBase = valueTop + 1;
        program.doubleBase = doubleTop;
    }
    // Runs during unwinding too, so a nested run that throws leaves the bases as they were.
    ~NestedRun() {
        program.valueBase = savedValueBase;
        program.doubleBase = savedDoubleBase;
    }
    // A copy would put the bases back a second time, at the wrong moment.
    NestedRun(const NestedRun&) = delete;
    NestedRun& operator=(const NestedRun&) = delete;

  private:
    Program& program;
    int32_t savedValueBase;
    int32_t savedDoubleBase;
};

// The unsigned comparison also turns away negative addresses. That matters because run() takes a
// negative start as the request to publish its handler table.
int32_t Program::execute(PublicState& state, int32_t start) {
    if (static_cast<uint32_t>(start) >= code.size()) throw Bug("No code at the start address");
    return run(&state, start);
}

// Interprets the code from start until Halt and returns the index of the value stack slot that
// holds the result; doubleTop tells the height of the double stack. With a negative start it
// executes nothing and only hands the handler offsets to setHandlerTable. Labels can be named only
// inside their own function, so both jobs have to live here.
int32_t Program::run(PublicState* statePointer, int32_t start) {
#define KALVEX_OFFSET(label) \
    static_cast<int32_t>(static_cast<const char*>(&&label) - static_cast<const char*>(&&Push))
    // The position in this table is the opcode's number, as the loop below shows, so the entries
    // must stay in the order of the opcodes. A swapped pair would send both instructions to each
    // other's handler.
    static const int32_t handlerOffsets[opcodeCount] = {
        KALVEX_OFFSET(Push),
        KALVEX_OFFSET(Load),
        KALVEX_OFFSET(LoadN),
        KALVEX_OFFSET(Lid),
        KALVEX_OFFSET(Plus),
        KALVEX_OFFSET(Minus),
        KALVEX_OFFSET(Mult),
        KALVEX_OFFSET(Div),
        KALVEX_OFFSET(Mod),
        KALVEX_OFFSET(BitAnd),
        KALVEX_OFFSET(BitOr),
        KALVEX_OFFSET(BitXor),
        KALVEX_OFFSET(ShiftLeft),
        KALVEX_OFFSET(ShiftRight),
        KALVEX_OFFSET(And),
        KALVEX_OFFSET(Xor),
        KALVEX_OFFSET(Less),
        KALVEX_OFFSET(LessEqual),
        KALVEX_OFFSET(Equal),
        KALVEX_OFFSET(Min),
        KALVEX_OFFSET(Max),
        KALVEX_OFFSET(Store),
        KALVEX_OFFSET(StoreN),
        KALVEX_OFFSET(StoreI),
        KALVEX_OFFSET(StoreIPop),
        KALVEX_OFFSET(AssignN),
        KALVEX_OFFSET(Increment),
        KALVEX_OFFSET(CompareN),
        KALVEX_OFFSET(UnaryMinus),
        KALVEX_OFFSET(Not),
        KALVEX_OFFSET(Copy),
        KALVEX_OFFSET(Pop),
        KALVEX_OFFSET(Swap),
        KALVEX_OFFSET(ClockLoad),
        KALVEX_OFFSET(ClockStore),
        KALVEX_OFFSET(ClockLoadN),
        KALVEX_OFFSET(ClockStoreN),
        KALVEX_OFFSET(ClockCopy),
        KALVEX_OFFSET(ClockCopyN),
        KALVEX_OFFSET(ClockExpr),
        KALVEX_OFFSET(ClockExprImmediate),
        KALVEX_OFFSET(Array),
        KALVEX_OFFSET(Jump),
        KALVEX_OFFSET(JumpIfZero),
        KALVEX_OFFSET(Halt),
        KALVEX_OFFSET(Call),
        KALVEX_OFFSET(Return),
        KALVEX_OFFSET(Assert),
        KALVEX_OFFSET(DoublePush),
        KALVEX_OFFSET(DoubleStore),
        KALVEX_OFFSET(DoublePlus),
        KALVEX_OFFSET(DoubleMinus),
        KALVEX_OFFSET(DoubleMul),
        KALVEX_OFFSET(DoubleDiv),
        KALVEX_OFFSET(DoubleNeg),
        KALVEX_OFFSET(DoubleLoad),
        KALVEX_OFFSET(IntToDouble),
        KALVEX_OFFSET(DoubleReturn),
        KALVEX_OFFSET(RationalToDouble),
        KALVEX_OFFSET(DoubleCos),
        KALVEX_OFFSET(DoubleSin),
        KALVEX_OFFSET(DoubleExp),
        KALVEX_OFFSET(DoubleLn),
        KALVEX_OFFSET(DoubleLog),
        KALVEX_OFFSET(DoubleSqrt),
        KALVEX_OFFSET(DoubleRandom),
        KALVEX_OFFSET(Spawn),
        KALVEX_OFFSET(Exit),
        KALVEX_OFFSET(NumOf),
        KALVEX_OFFSET(DynamicEval),
        KALVEX_OFFSET(DynProcessIndex),
        KALVEX_OFFSET(DoublePow),
        KALVEX_OFFSET(DoubleInt),
        KALVEX_OFFSET(DoubleFAbs),
        KALVEX_OFFSET(DoubleCeil),
        KALVEX_OFFSET(DoubleFloor),
        KALVEX_OFFSET(DoubleEqual),
        KALVEX_OFFSET(DoubleLess),
        KALVEX_OFFSET(DoubleLessEqual),
        KALVEX_OFFSET(DoubleMin),
        KALVEX_OFFSET(DoubleMax),
        KALVEX_OFFSET(DoubleLoadN),
        KALVEX_OFFSET(DoubleStoreN),
        KALVEX_OFFSET(DoubleAssignN),
        KALVEX_OFFSET(Nop),
    };
#undef KALVEX_OFFSET
    // Returns before the state is dereferenced, so the pointer may be null in this mode.
    if (start < 0) {
        uint32_t words[opcodeCount];
        for (uint32_t opcode = 0; opcode < opcodeCount; ++opcode)
            words[opcode] = static_cast<uint32_t>(handlerOffsets[opcode]);
        setHandlerTable(words);
        return 0;
    }

    PublicState& state = *statePointer;
    const System& network = *system;
    const char* const dispatchBase = static_cast<const char*>(&&Push);
    // The code and both stacks are reached through local pointers. They go stale when a nested run
    // makes the storage grow, so whatever has to survive one is saved as an offset.
    const uint32_t* codeBase = code.data();
    const uint32_t* pc = codeBase + start;
    int32_t* values = valueStack.get();
    // The run begins with a placeholder 0 in top, which belongs to slot valueBase. The first push
    // spills it there, so a program that pushes one value and halts returns valueBase + 1.
    int32_t* sp = values + valueBase;
    int32_t top = 0;
    double* doubles = doubleStack.get();
    double* dp = doubles + doubleBase;
    int32_t frame = noFrame;

// The offset is read as signed because a handler may lie before the label Push in memory.
#define KALVEX_DISPATCH() goto* const_cast<char*>(dispatchBase + static_cast<int32_t>(*pc))
#define KALVEX_NEXT(words) \
    do {                   \
        pc += (words);     \
        KALVEX_DISPATCH(); \
    } while (0)
// Looks up the source position by the current instruction, so pc has to stay on the instruction's
// first word until everything that can fail is done. The handlers therefore read operands as pc[n]
// and move pc last.
#define KALVEX_FAIL(message) fail(message, positions[static_cast<size_t>(pc - codeBase)])
// The value is computed before the old top is spilled, so it may itself be top, as in Copy. Room
// is only asserted, so the stack must be large enough before the run starts; the slot at sp must
// exist too, because Halt writes to it.
#define KALVEX_PUSH(value)                                        \
    do {                                                          \
        const int32_t pushed = (value);                           \
        *sp = top;                                                \
        ++sp;                                                     \
        top = pushed;                                             \
        assert(static_cast<size_t>(sp - values) < valueCapacity); \
    } while (0)
#define KALVEX_POP() (top = *--sp)
// dp points one past the last double, so unlike sp it may equal the capacity.
#define KALVEX_PUSH_DOUBLE(value)                                    \
    do {                                                             \
        *dp++ = (value);                                             \
        assert(static_cast<size_t>(dp - doubles) <= doubleCapacity); \
    } while (0)
// Declares the name in the surrounding block and then tests it. These are two statements, so the
// macro cannot be the unbraced body of an if or a loop.
#define KALVEX_CELL(name, index)                                            \
    Variable* const name = findCell(network, static_cast<uint32_t>(index)); \
    if (name == nullptr) KALVEX_FAIL("Index out of range")
#define KALVEX_CHECK_CLOCK(clock) \
    if (!isClock(network, clock)) KALVEX_FAIL("Index out of range")
// A symbolic state stands for a whole set of clock valuations, so it has no single number to load
// or store.
#define KALVEX_NEEDS_CLOCK_VALUES() \
    if (state.asSymbolic() != nullptr) KALVEX_FAIL("This expression needs a concrete state")
// A refused value ends the run, but cells already written by the same instruction or earlier ones
// keep their new values.
#define KALVEX_SET(variable, value) \
    if (!(variable)->setValue(state, value)) KALVEX_FAIL("Assignment is out of range")
#define KALVEX_INT_OPERAND(n) static_cast<int32_t>(pc[n])
// A negative count becomes 0, so the loops over cells do nothing and the stack pointers never move
// the wrong way.
#define KALVEX_COUNT_OPERAND() (static_cast<int32_t>(pc[1]) > 0 ? static_cast<int32_t>(pc[1]) : 0)
// The right operand is on top and the left one below it: pushing 7, then 2, then Minus gives 7 - 2
// = 5.
#define KALVEX_BINARY(expression) \
    do {                          \
        const int32_t b = top;    \
        const int32_t a = *--sp;  \
        top = (expression);       \
    } while (0)
// Here too the right operand y is on top; the result overwrites x in place.
#define KALVEX_DOUBLE_BINARY(expression) \
    do {                                 \
        const double y = *--dp;          \
        const double x = dp[-1];         \
        dp[-1] = (expression);           \
    } while (0)

    // Compile-time evaluation runs on a state without values; reaching for one is the model's fault,
    // reported at the instruction that did.
    try {
        KALVEX_DISPATCH();

    Push:
        KALVEX_PUSH(KALVEX_INT_OPERAND(1));
        KALVEX_NEXT(2);
    Load : {
        KALVEX_CELL(variable, top);
        top = variable->getValue(state);
        KALVEX_NEXT(1);
    }
    // Replaces the index of the first cell by the contents of count cells, the last one on top.
    // With first cell 10 and count 3 it pushes cells 10, 11 and 12, the order in which StoreN
    // expects them.
    LoadN : {
        const int32_t count = KALVEX_COUNT_OPERAND();
        const uint32_t first = static_cast<uint32_t>(top);
        KALVEX_POP();
        for (int32_t k = 0; k < count; ++k) {
            KALVEX_CELL(variable, first + static_cast<uint32_t>(k));
            KALVEX_PUSH(variable->getValue(state));
        }
        KALVEX_NEXT(2);
    }
    // Takes the cell index from the code instead of the stack, which does the work of a Push and a
    // Load in one dispatch.
    Lid : {
        KALVEX_CELL(variable, pc[1]);
        KALVEX_PUSH(variable->getValue(state));
        KALVEX_NEXT(2);
    }
    Plus:
        KALVEX_BINARY(wrap(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)));
        KALVEX_NEXT(1);
    Minus:
        KALVEX_BINARY(wrap(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)));
        KALVEX_NEXT(1);
    Mult:
        KALVEX_BINARY(wrap(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)));
        KALVEX_NEXT(1);
    Div:
        if (top == 0) KALVEX_FAIL("Division by zero");
        // The one quotient that does not fit wraps to itself.
        KALVEX_BINARY(b == -1 ? wrap(0u - static_cast<uint32_t>(a)) : a / b);
        KALVEX_NEXT(1);
    Mod:
        if (top == 0) KALVEX_FAIL("Division by zero");
        // The remainder by -1 is 0 for every a. It is not computed, because the smallest int32_t %
        // -1 overflows in C++ and can trap.
        KALVEX_BINARY(b == -1 ? 0 : a % b);
        KALVEX_NEXT(1);
    BitAnd:
        KALVEX_BINARY(a & b);
        KALVEX_NEXT(1);
    BitOr:
        KALVEX_BINARY(a | b);
        KALVEX_NEXT(1);
    BitXor:
        KALVEX_BINARY(a ^ b);
        KALVEX_NEXT(1);
    ShiftLeft:
        if (top < 0) KALVEX_FAIL("Left shift count is negative");
        // Only the low five bits of the count are used, so shifting by 33 shifts by 1. In C++ a
        // shift by 32 or more is undefined.
        KALVEX_BINARY(wrap(static_cast<uint32_t>(a) << (b & 31)));
        KALVEX_NEXT(1);
    ShiftRight:
        if (top < 0) KALVEX_FAIL("Right shift count is negative");
        // The sign is kept: -8 shifted right by 1 gives -4.
        KALVEX_BINARY(a >> (b & 31));
        KALVEX_NEXT(1);
    And:
        // Both operands have been evaluated by now; skipping the second one takes a JumpIfZero in
        // the code.
        KALVEX_BINARY(a != 0 && b != 0);
        KALVEX_NEXT(1);
    Xor:
        KALVEX_BINARY((a != 0) != (b != 0));
        KALVEX_NEXT(1);
    Less:
        KALVEX_BINARY(a < b);
        KALVEX_NEXT(1);
    LessEqual:
        KALVEX_BINARY(a <= b);
        KALVEX_NEXT(1);
    Equal:
        KALVEX_BINARY(a == b);
        KALVEX_NEXT(1);
    Min:
        KALVEX_BINARY(a <= b ? a : b);
        KALVEX_NEXT(1);
    Max:
        KALVEX_BINARY(a >= b ? a : b);
        KALVEX_NEXT(1);
    // The value lies above the index of its target cell. The index stays on the stack afterwards,
    // as it does after the other storing instructions except StoreIPop, and code that has no use
    // for it must pop it.
    Store : {
        const int32_t value = top;
        KALVEX_POP();
        KALVEX_CELL(variable, top);
        KALVEX_SET(variable, value);
        KALVEX_NEXT(1);
    }
    // Expects the index of the first target cell with count values above it. Spilling top first
    // puts all the values in the array: with count 3 and sp at slot 8 they are in slots 6 to 8 and
    // the index is in slot 5, where sp ends. With count 0 the index is the spilled top itself.
    StoreN : {
        const int32_t count = KALVEX_COUNT_OPERAND();
        *sp = top;
        const int32_t* stored = sp - count + 1;
        const uint32_t first = static_cast<uint32_t>(stored[-1]);
        for (int32_t k = 0; k < count; ++k) {
            KALVEX_CELL(variable, first + static_cast<uint32_t>(k));
            KALVEX_SET(variable, stored[k]);
        }
        sp -= count;
        top = *sp;
        KALVEX_NEXT(2);
    }
    // The cell and the value are both operands in the code. The cell index is pushed only after
    // the store, to leave the same stack as Store.
    StoreI : {
        KALVEX_CELL(variable, pc[1]);
        KALVEX_SET(variable, KALVEX_INT_OPERAND(2));
        KALVEX_PUSH(KALVEX_INT_OPERAND(1));
        KALVEX_NEXT(3);
    }
    // StoreI without the push, for an assignment whose result nobody uses; the stack is left as it
    // was.
    StoreIPop : {
        KALVEX_CELL(variable, pc[1]);
        KALVEX_SET(variable, KALVEX_INT_OPERAND(2));
        KALVEX_NEXT(3);
    }
    // The source index is on top and the target index below it. Cells are copied one by one in
    // ascending order, so a value out of the target's range leaves the earlier cells copied.
    AssignN : {
        const int32_t count = KALVEX_COUNT_OPERAND();
        const uint32_t source = static_cast<uint32_t>(top);
        KALVEX_POP();
        const uint32_t target = static_cast<uint32_t>(top);
        for (int32_t k = 0; k < count; ++k) {
            KALVEX_CELL(from, source + static_cast<uint32_t>(k));
            KALVEX_CELL(to, target + static_cast<uint32_t>(k));
            KALVEX_SET(to, from->getValue(state));
        }
        KALVEX_NEXT(2);
    }
    // The amount lies above the cell index, which stays as the result.
    Increment : {
        const int32_t delta = top;
        KALVEX_POP();
        KALVEX_CELL(variable, top);
        if (!variable->increment(state, delta)) KALVEX_FAIL("Assignment is out of range");
        KALVEX_NEXT(1);
    }
    // Stops at the first difference, so later cells are neither read nor checked for a valid
    // index. A count of 0 compares as equal.
    CompareN : {
        const int32_t count = KALVEX_COUNT_OPERAND();
        const uint32_t right = static_cast<uint32_t>(top);
        KALVEX_POP();
        const uint32_t left = static_cast<uint32_t>(top);
        int32_t equal = 1;
        for (int32_t k = 0; k < count && equal != 0; ++k) {
            KALVEX_CELL(rightCell, right + static_cast<uint32_t>(k));
            const int32_t rightValue = rightCell->getValue(state);
            KALVEX_CELL(leftCell, left + static_cast<uint32_t>(k));
            equal = rightValue == leftCell->getValue(state);
        }
        top = equal;
        KALVEX_NEXT(2);
    }
    UnaryMinus:
        // The smallest int32_t has no positive counterpart and wraps to itself.
        top = wrap(0u - static_cast<uint32_t>(top));
        KALVEX_NEXT(1);
    Not:
        top = top == 0;
        KALVEX_NEXT(1);
    Copy:
        KALVEX_PUSH(top);
        KALVEX_NEXT(1);
    Pop:
        KALVEX_POP();
        KALVEX_NEXT(1);
    Swap : {
        const int32_t below = sp[-1];
        sp[-1] = top;
        top = below;
        KALVEX_NEXT(1);
    }
    // The value on top is the clock's number itself, while ClockStore finds the index of a cell
    // that contains the number. The number leaves the value stack and the clock's value goes to
    // the double stack.
    ClockLoad : {
        KALVEX_NEEDS_CLOCK_VALUES();
        const int32_t clock = top;
        KALVEX_CHECK_CLOCK(clock);
        KALVEX_POP();
        double value = 0;
        state.getClockValue(clock, value);
        KALVEX_PUSH_DOUBLE(value);
        KALVEX_NEXT(1);
    }
    // Goes through the cell to find the clock, takes the new value from the double stack and
    // leaves the cell index in place.
    ClockStore : {
        KALVEX_NEEDS_CLOCK_VALUES();
        KALVEX_CELL(variable, top);
        const int32_t clock = variable->getValue(state);
        KALVEX_CHECK_CLOCK(clock);
        state.setClockValue(clock, *--dp);
        KALVEX_NEXT(1);
    }
    // Loads clocks with consecutive numbers, starting from the one on top, and checks each number
    // on its own.
    ClockLoadN : {
        KALVEX_NEEDS_CLOCK_VALUES();
        const int32_t count = KALVEX_COUNT_OPERAND();
        const int32_t first = top;
        KALVEX_POP();
        for (int32_t k = 0; k < count; ++k) {
            const int32_t clock = wrap(static_cast<uint32_t>(first) + static_cast<uint32_t>(k));
            KALVEX_CHECK_CLOCK(clock);
            double value = 0;
            state.getClockValue(clock, value);
            KALVEX_PUSH_DOUBLE(value);
        }
        KALVEX_NEXT(2);
    }
    // The cells are consecutive, but the clocks they name need not be.
    ClockStoreN : {
        KALVEX_NEEDS_CLOCK_VALUES();
        const int32_t count = KALVEX_COUNT_OPERAND();
        const uint32_t first = static_cast<uint32_t>(top);
        // Lowered before the loop, so that dp[0] is the double pushed first and belongs to the
        // first cell.
        dp -= count;
        for (int32_t k = 0; k < count; ++k) {
            KALVEX_CELL(variable, first + static_cast<uint32_t>(k));
            const int32_t clock = variable->getValue(state);
            KALVEX_CHECK_CLOCK(clock);
            state.setClockValue(clock, dp[k]);
        }
        KALVEX_NEXT(2);
    }
    // The source on top is a clock number, while the target below it is a cell that contains one.
    // No concrete state is demanded here: the copy is left to the state, whichever kind it is.
    ClockCopy : {
        const int32_t source = top;
        KALVEX_POP();
        KALVEX_CELL(variable, top);
        const int32_t target = variable->getValue(state);
        KALVEX_CHECK_CLOCK(target);
        KALVEX_CHECK_CLOCK(source);
        state.copyClock(target, source);
        KALVEX_NEXT(1);
    }
    // Both operands are the first of count cells that contain clock numbers, so unlike in
    // ClockCopy the source is looked up through a cell too.
    ClockCopyN : {
        const int32_t count = KALVEX_COUNT_OPERAND();
        const uint32_t source = static_cast<uint32_t>(top);
        KALVEX_POP();
        const uint32_t target = static_cast<uint32_t>(top);
        for (int32_t k = 0; k < count; ++k) {
            KALVEX_CELL(to, target + static_cast<uint32_t>(k));
            KALVEX_CELL(from, source + static_cast<uint32_t>(k));
            const int32_t toClock = to->getValue(state);
            const int32_t fromClock = from->getValue(state);
            KALVEX_CHECK_CLOCK(toClock);
            KALVEX_CHECK_CLOCK(fromClock);
            state.copyClock(toClock, fromClock);
        }
        KALVEX_NEXT(2);
    }
    // Tests the difference of clocks i and j against a bound. The stack has i, j and the bound
    // from bottom to top, and the operand is the flag that makeBound combines with the bound.
    ClockExpr : {
        const int32_t bound = top;
        const int32_t j = sp[-1];
        const int32_t i = sp[-2];
        KALVEX_CHECK_CLOCK(i);
        KALVEX_CHECK_CLOCK(j);
        // The zone kernels only take bounds whose raw form stays below infinity.
        if (!dbm::isRepresentableValue(bound)) KALVEX_FAIL("$Out_of_range_clock_constraint");
        // Three values give way to one: sp moves down by two and the result takes the place of the
        // third in top.
        sp -= 2;
        top = state.satisfies(i, j, dbm::makeBound(bound, pc[1] != 0));
        KALVEX_NEXT(2);
    }
    // For a constraint known when the code was written: the third operand goes to the state as it
    // is, so it must already be in the raw form that makeBound returns.
    ClockExprImmediate:
        KALVEX_CHECK_CLOCK(KALVEX_INT_OPERAND(1));
        KALVEX_CHECK_CLOCK(KALVEX_INT_OPERAND(2));
        KALVEX_PUSH(state.satisfies(KALVEX_INT_OPERAND(1), KALVEX_INT_OPERAND(2), KALVEX_INT_OPERAND(3)));
        KALVEX_NEXT(4);
    // Turns a base cell and an index into the cell of the element. The first operand is the length
    // and the second the cells per element: base 20, index 2 and size 3 give 20 + 2 * 3 = 26. The
    // results can be chained for nested arrays.
    Array : {
        const int32_t index = top;
        if (index < 0 || index >= KALVEX_INT_OPERAND(1)) KALVEX_FAIL("Index out of range");
        KALVEX_POP();
        top = wrap(static_cast<uint32_t>(top) + static_cast<uint32_t>(index) * pc[2]);
        KALVEX_NEXT(3);
    }
    // Jump targets count words from the start of the code, not from the jump.
    Jump:
        pc = codeBase + pc[1];
        KALVEX_DISPATCH();
    JumpIfZero : {
        const int32_t condition = top;
        // The condition is consumed on both paths, so the stack has the same height at the target
        // and at the next instruction.
        KALVEX_POP();
        if (condition == 0) {
            pc = codeBase + pc[1];
            KALVEX_DISPATCH();
        }
        KALVEX_NEXT(2);
    }
    // Until now the result existed only in the local top; the spill puts it where the caller can
    // find it by the returned index.
    Halt:
        *sp = top;
        doubleTop = static_cast<int32_t>(dp - doubles);
        return static_cast<int32_t>(sp - values);
    // The cell on top contains the function's address. If its index is in slot 5, the return
    // address takes over slot 5, the caller's frame goes above it, and frame becomes 6.
    Call : {
        KALVEX_CELL(function, top);
        const int32_t address = function->getValue(state);
        if (static_cast<uint32_t>(address) >= code.size()) KALVEX_FAIL("Index out of range");
        // Call is one word long, so the next word is where the caller goes on. Kept as an offset,
        // it stays valid if the code moves.
        top = static_cast<int32_t>(pc + 1 - codeBase);
        KALVEX_PUSH(frame);
        frame = static_cast<int32_t>(sp - values);
        pc = codeBase + address;
        KALVEX_DISPATCH();
    }
    // Undoes Call and drops whatever the function left above its frame. With frame 6 it reads the
    // return address from slot 5, puts sp on slot 4 and makes the value there the top again, so
    // the function's cell index is gone as well.
    Return : {
        if (frame == noFrame) throw Bug("Return without a call");
        *sp = top;
        // The spill just before matters when the function left nothing on the stack: the caller's
        // frame is then still in top only, and values[frame] would be out of date.
        const int32_t returnAddress = values[frame - 1];
        sp = values + frame - 2;
        top = *sp;
        // Overwritten last, because the steps above still need the frame of the function that is
        // ending.
        frame = values[frame];
        pc = codeBase + returnAddress;
        KALVEX_DISPATCH();
    }
    Assert:
        if (top == 0) KALVEX_FAIL("Assertion failure");
        KALVEX_POP();
        KALVEX_NEXT(1);
    DoublePush:
        // A double takes two code words, so the next instruction is three words on.
        KALVEX_PUSH_DOUBLE(wordsToDouble(pc[1], pc[2]));
        KALVEX_NEXT(3);
    // Takes the value from the double stack and leaves the cell index on the value stack.
    DoubleStore : {
        KALVEX_CELL(variable, top);
        variable->setDoubleValue(state, *--dp);
        KALVEX_NEXT(1);
    }
    DoublePlus:
        KALVEX_DOUBLE_BINARY(x + y);
        KALVEX_NEXT(1);
    DoubleMinus:
        KALVEX_DOUBLE_BINARY(x - y);
        KALVEX_NEXT(1);
    DoubleMul:
        KALVEX_DOUBLE_BINARY(x * y);
        KALVEX_NEXT(1);
    DoubleDiv:
        // Tested on both sides of 0, so a divisor of 1e-16 fails although it is not exactly 0.
        if (dp[-1] >= -divisionEpsilon && dp[-1] <= divisionEpsilon) KALVEX_FAIL("Division by zero");
        KALVEX_DOUBLE_BINARY(x / y);
        KALVEX_NEXT(1);
    DoubleNeg:
        dp[-1] = -dp[-1];
        KALVEX_NEXT(1);
    DoubleLoad : {
        KALVEX_CELL(variable, top);
        KALVEX_POP();
        KALVEX_PUSH_DOUBLE(variable->getDoubleValue(state));
        KALVEX_NEXT(1);
    }
    IntToDouble:
        KALVEX_PUSH_DOUBLE(static_cast<double>(top));
        KALVEX_POP();
        KALVEX_NEXT(1);
    // Halt can only point to an integer, so a double result is handed over through the state. The
    // run goes on after this and still needs its Halt.
    DoubleReturn:
        state.resultSlot = *--dp;
        KALVEX_NEXT(1);
    // Takes the numerator from below the denominator and removes both integers. They are converted
    // before the division, so 1 and 3 give 0.333 and not 0.
    RationalToDouble : {
        if (top == 0) KALVEX_FAIL("Division by zero");
        const double denominator = top;
        const double numerator = sp[-1];
        sp -= 1;
        KALVEX_POP();
        KALVEX_PUSH_DOUBLE(numerator / denominator);
        KALVEX_NEXT(1);
    }
    DoubleCos:
        dp[-1] = std::cos(dp[-1]);
        KALVEX_NEXT(1);
    DoubleSin:
        dp[-1] = std::sin(dp[-1]);
        KALVEX_NEXT(1);
    DoubleExp:
        dp[-1] = std::exp(dp[-1]);
        KALVEX_NEXT(1);
    DoubleLn:
        if (dp[-1] <= 0) KALVEX_FAIL("Log of non-positive number");
        dp[-1] = std::log(dp[-1]);
        KALVEX_NEXT(1);
    DoubleLog:
        if (dp[-1] <= 0) KALVEX_FAIL("Log of non-positive number");
        dp[-1] = std::log(dp[-1]) / naturalLogOfTen;
        KALVEX_NEXT(1);
    DoubleSqrt:
        if (dp[-1] < 0) KALVEX_FAIL("Sqrt of negative number");
        dp[-1] = std::sqrt(dp[-1]);
        KALVEX_NEXT(1);
    // Scales the operand by a uniform draw. Each execution moves the generator on, so the results
    // depend on the order in which the draws are made.
    DoubleRandom:
        dp[-1] *= random.uniform01();
        KALVEX_NEXT(1);
    // Expects the template's arguments with its number above them. The spawn may run byte code
    // itself, so this run puts its position and stack heights into offsets and picks them up again
    // afterwards.
    Spawn : {
        ConcreteState* concrete = state.asConcrete();
        if (concrete == nullptr) KALVEX_FAIL("This expression needs a concrete state");
        if (spawner == nullptr) throw Bug("No spawner for this code");
        const int32_t dynamicTemplate = top;
        const std::vector<System::DynamicTemplate>& templates = network.getDynamicTemplates();
        if (dynamicTemplate < 0 || static_cast<size_t>(dynamicTemplate) >= templates.size())
            KALVEX_FAIL("Index out of range");
        const int32_t count = templates[static_cast<size_t>(dynamicTemplate)].parameterCount;
        // Slot valueBase belongs to the placeholder, so the first argument has to lie above it.
        if (sp - count <= values + valueBase) throw Bug("Too few spawn arguments on the stack");
        // Spawn has no operands, so the run goes on at the next word.
        const ptrdiff_t resume = pc + 1 - codeBase;
        // The spawn's value takes the place of its operands.
        const ptrdiff_t valueTop = sp - count - values;
        const ptrdiff_t doubleCount = dp - doubles;
        {
            // Scoped so that the list is freed before the dispatch jumps away: a computed jump runs no
            // destructors.
            const std::vector<int32_t> arguments(sp - count, sp);
            // A spawn is an expression whose value is 0. It goes into the slot of the first
            // argument, the highest one that the nested run leaves alone: with two arguments in
            // slots 7 and 8, the 0 is in slot 7 and the nested run starts at 8.
            top = 0;
            values[valueTop] = top;
            NestedRun nested(*this, static_cast<int32_t>(valueTop), static_cast<int32_t>(doubleCount));
            system->spawn(dynamicTemplate, arguments, *spawner, *concrete);
        }
        // The spawn may have compiled code and grown the stacks.
        codeBase = code.data();
        pc = codeBase + resume;
        values = valueStack.get();
        sp = values + valueTop;
        doubles = doubleStack.get();
        dp = doubles + doubleCount;
        KALVEX_DISPATCH();
    }
    // The index is checked before the state is asked about the process, since isLive is meant for
    // a number that names one. The value of exit() is 0.
    Exit : {
        ConcreteState* concrete = state.asConcrete();
        if (concrete == nullptr) KALVEX_FAIL("This expression needs a concrete state");
        if (findProcess(network, top) == nullptr) KALVEX_FAIL("Index out of range");
        // An update may call exit() more than once; the process ended at the first.
        if (!concrete->isLive(top)) KALVEX_FAIL("exit() of a process that has already ended");
        concrete->removeProcess(top);
        top = 0;
        KALVEX_NEXT(1);
    }
    // Replaces a template's number by the count of its live instances in this state, which is 0
    // for a template the run has not spawned yet.
    NumOf : {
        ConcreteState* concrete = state.asConcrete();
        if (concrete == nullptr) KALVEX_FAIL("This expression needs a concrete state");
        const SpawnRecord* record = findSpawnRecord(network, *concrete, top);
        if (record == nullptr) KALVEX_FAIL("Index out of range");
        top = record->liveCount;
        KALVEX_NEXT(1);
    }
    // Evaluates one of a process's spawnExpressions: the process index is on top and the
    // expression's number below it. The result takes the place of both.
    DynamicEval : {
        Process* process = findProcess(network, top);
        if (process == nullptr) KALVEX_FAIL("Index out of range");
        const uint32_t member = static_cast<uint32_t>(sp[-1]);
        if (member >= process->spawnExpressions.size()) KALVEX_FAIL("Index out of range");
        Expression& expression = *process->spawnExpressions[member];
        sp -= 1;
        *sp = top;
        // The slot written just before becomes the waiting run's top, so the nested run starts
        // above it and leaves the rest of the stack intact.
        const ptrdiff_t valueTop = sp - values;
        const ptrdiff_t doubleCount = dp - doubles;
        int32_t result;
        {
            NestedRun nested(*this, static_cast<int32_t>(valueTop), static_cast<int32_t>(doubleCount));
            result = expression.evaluate(state);
        }
        // The evaluation may have made the stacks grow, so the pointers are rebuilt from the saved
        // offsets before the result is put in top.
        values = valueStack.get();
        sp = values + valueTop;
        doubles = doubleStack.get();
        dp = doubles + doubleCount;
        top = result;
        KALVEX_NEXT(1);
    }
    // Gives the process index of a template's live instance: the template's number is on top and
    // the instance's position below it.
    DynProcessIndex : {
        ConcreteState* concrete = state.asConcrete();
        if (concrete == nullptr) KALVEX_FAIL("This expression needs a concrete state");
        const SpawnRecord* found = findSpawnRecord(network, *concrete, top);
        if (found == nullptr) KALVEX_FAIL("Index out of range");
        const SpawnRecord& record = *found;
        const uint32_t instance = static_cast<uint32_t>(sp[-1]);
        sp -= 1;
        // A position past the live ones gives -1 instead of an error: with two live instances, 0
        // and 1 give a process and 2 gives -1. A negative position becomes a huge unsigned one and
        // gives -1 as well.
        top = instance < static_cast<uint32_t>(record.liveCount) && instance < record.activeIndices.size()
                  ? record.activeIndices[instance]
                  : -1;
        KALVEX_NEXT(1);
    }
    DoublePow:
        // The base is below the exponent. A negative base has a real power only for a whole
        // exponent: -2 to the 3 gives -8, while -8 to the 0.5 ends the run here instead of giving
        // a NaN.
        if (dp[-2] < 0 && std::trunc(dp[-1]) != dp[-1]) KALVEX_FAIL("Bad values for pow");
        KALVEX_DOUBLE_BINARY(std::pow(x, y));
        KALVEX_NEXT(1);
    // Raises the double on top to the integer on the value stack, which it pops. A base of 0 with
    // a negative exponent gives an infinity and not an error.
    DoubleInt:
        dp[-1] = integerPower(dp[-1], top);
        KALVEX_POP();
        KALVEX_NEXT(1);
    DoubleFAbs:
        dp[-1] = std::fabs(dp[-1]);
        KALVEX_NEXT(1);
    DoubleCeil:
        dp[-1] = std::ceil(dp[-1]);
        KALVEX_NEXT(1);
    DoubleFloor:
        dp[-1] = std::floor(dp[-1]);
        KALVEX_NEXT(1);
    // The comparisons of doubles take both operands off the double stack and push 0 or 1 on the
    // value stack. The operands can still be read at dp[0] and dp[1], since nothing has been
    // pushed over them. Equality is exact, without a tolerance.
    DoubleEqual:
        dp -= 2;
        KALVEX_PUSH(dp[0] == dp[1]);
        KALVEX_NEXT(1);
    DoubleLess:
        dp -= 2;
        KALVEX_PUSH(dp[0] < dp[1]);
        KALVEX_NEXT(1);
    DoubleLessEqual:
        dp -= 2;
        KALVEX_PUSH(dp[0] <= dp[1]);
        KALVEX_NEXT(1);
    // A comparison with a NaN is false, so if either operand is one, both DoubleMin and DoubleMax
    // give x, the operand pushed first.
    DoubleMin:
        KALVEX_DOUBLE_BINARY(y < x ? y : x);
        KALVEX_NEXT(1);
    DoubleMax:
        KALVEX_DOUBLE_BINARY(x < y ? y : x);
        KALVEX_NEXT(1);
    // Works as LoadN, except that the index leaves the value stack and the contents go to the
    // double stack.
    DoubleLoadN : {
        const int32_t count = KALVEX_COUNT_OPERAND();
        const uint32_t first = static_cast<uint32_t>(top);
        KALVEX_POP();
        for (int32_t k = 0; k < count; ++k) {
            KALVEX_CELL(variable, first + static_cast<uint32_t>(k));
            KALVEX_PUSH_DOUBLE(variable->getDoubleValue(state));
        }
        KALVEX_NEXT(2);
    }
    // The doubles were pushed in cell order, so dp drops by count first and dp[k] then belongs to
    // cell first + k. The index of the first cell stays on the value stack.
    DoubleStoreN : {
        const int32_t count = KALVEX_COUNT_OPERAND();
        const uint32_t first = static_cast<uint32_t>(top);
        dp -= count;
        for (int32_t k = 0; k < count; ++k) {
            KALVEX_CELL(variable, first + static_cast<uint32_t>(k));
            variable->setDoubleValue(state, dp[k]);
        }
        KALVEX_NEXT(2);
    }
    // Copies from cell to cell without using the double stack. The source index is popped and the
    // target index stays, as in AssignN.
    DoubleAssignN : {
        const int32_t count = KALVEX_COUNT_OPERAND();
        const uint32_t source = static_cast<uint32_t>(top);
        KALVEX_POP();
        const uint32_t target = static_cast<uint32_t>(top);
        for (int32_t k = 0; k < count; ++k) {
            KALVEX_CELL(from, source + static_cast<uint32_t>(k));
            KALVEX_CELL(to, target + static_cast<uint32_t>(k));
            to->setDoubleValue(state, from->getDoubleValue(state));
        }
        KALVEX_NEXT(2);
    }
    Nop:
        KALVEX_NEXT(1);
    } catch (const StateNeededAtCompileTime& access) {
        // pc is still on the instruction that reached for the missing state, because handlers
        // advance it only when they are done.
        fail(access.what(), positions[static_cast<size_t>(pc - codeBase)]);
    }

#undef KALVEX_DISPATCH
#undef KALVEX_NEXT
#undef KALVEX_FAIL
#undef KALVEX_PUSH
#undef KALVEX_POP
#undef KALVEX_PUSH_DOUBLE
#undef KALVEX_CELL
#undef KALVEX_CHECK_CLOCK
#undef KALVEX_NEEDS_CLOCK_VALUES
#undef KALVEX_SET
#undef KALVEX_INT_OPERAND
#undef KALVEX_COUNT_OPERAND
#undef KALVEX_BINARY
#undef KALVEX_DOUBLE_BINARY
}
