/*
 * Writes and edits the byte code. Each append stores a dispatch word and its operands, with one
 * source span per word, adds the instruction's pushes to totals that size the two stacks, then
 * lets the folder work on the tail. The folding window holds instruction start addresses in
 * ascending order. The dispatch table starts zeroed, so setHandlerTable has to run before the
 * first append.
 */
#include "compiler/program.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "foundation/base/exceptions.h"

namespace {

// Read once at start-up: the folder stays off for the whole process, whatever the value.
const bool optimiserEnabled = std::getenv("KALVEX_DISABLE_OPTIMISER") == nullptr;

// Indexed by opcode number, so the order has to follow the enumeration. Too few strings would
// still compile and leave null pointers at the end.
constexpr const char* names[opcodeCount] = {
    "push",
    "load",
    "loadN",
    "lid",
    "plus",
    "minus",
    "mult",
    "div",
    "mod",
    "band",
    "bor",
    "bxor",
    "blsh",
    "brsh",
    "and",
    "xor",
    "lt",
    "le",
    "eq",
    "min",
    "max",
    "store",
    "storeN",
    "storeI",
    "storeIPop",
    "assignN",
    "increment",
    "compareN",
    "uminus",
    "not",
    "copy",
    "pop",
    "swap",
    "clockLoad",
    "clockStore",
    "clockLoadN",
    "clockStoreN",
    "clockCopy",
    "clockCopyN",
    "cexpr",
    "cexpri",
    "array",
    "jmp",
    "jmpz",
    "halt",
    "call",
    "return",
    "assert",
    "doublePush",
    "doubleStore",
    "doublePlus",
    "doubleMinus",
    "doubleMul",
    "doubleDiv",
    "doubleNeg",
    "doubleLoad",
    "int2Double",
    "doubleRet",
    "rational2Double",
    "doubleCos",
    "doubleSin",
    "doubleExp",
    "doubleLn",
    "doubleLog",
    "doubleSqrt",
    "doubleRandom",
    "opSpawn",
    "opExit",
    "opNumOf",
    "opDynamicEval",
    "opDynProcessIndex",
    "doublePow",
    "doubleInt",
    "doubleFAbs",
    "doubleCeil",
    "doubleFloor",
    "doubleEQ",
    "doubleLT",
    "doubleLE",
    "doubleMin",
    "doubleMax",
    "doubleLoadN",
    "doubleStoreN",
    "doubleAssignN",
    "nop",
};

bool isValid(Opcode opcode) noexcept {
    return static_cast<uint32_t>(opcode) < opcodeCount;
}

// How far an instruction can raise the value stack and the double stack, pops not counted.
struct Growth {
    size_t values = 0;
    size_t doubles = 0;
};

// Opcodes without a case count as zero; as runs do not test the stack bounds, a new opcode that
// pushes has to be added here. Example: loadN with operand 5 counts five values, doubleLoadN with
// 5 five doubles.
Growth growthOf(Opcode opcode, const int32_t* operands) {
    // A negative count becomes zero instead of wrapping to a huge size. For push, the first
    // operand is no count and this number goes unused.
    const size_t count = operands != nullptr && operands[0] > 0 ? static_cast<size_t>(operands[0]) : 0;
    switch (opcode) {
        case Opcode::Push:
        case Opcode::Lid:
        case Opcode::StoreI:
        case Opcode::Copy:
        case Opcode::ClockExprImmediate:
        case Opcode::Call:
        case Opcode::DoubleEqual:
        case Opcode::DoubleLess:
        case Opcode::DoubleLessEqual:
            return {1, 0};
        case Opcode::LoadN:
            return {count, 0};
        case Opcode::ClockLoad:
        case Opcode::DoublePush:
        case Opcode::DoubleLoad:
        case Opcode::IntToDouble:
        case Opcode::RationalToDouble:
            return {0, 1};
        case Opcode::ClockLoadN:
        case Opcode::DoubleLoadN:
            return {0, count};
        default:
            return {};
    }
}

}  // namespace

const char* opcodeName(Opcode opcode) {
    if (!isValid(opcode)) throw Bug("Unsupported operation");
    return names[static_cast<uint32_t>(opcode)];
}

Program::Program(System* system)
    : system(system),
      valueStack(new int32_t[initialValueCapacity]()),
      doubleStack(new double[initialDoubleCapacity]()) {
    code.reserve(initialCodeReserve);
    positions.reserve(initialCodeReserve);
    run(nullptr, -1);
}

Program::~Program() = default;

// An opcode that takes operands but has no case here yields 0, and append then refuses it with a
// Bug.
uint32_t Program::operandCount(Opcode opcode) {
    switch (opcode) {
        case Opcode::Push:
        case Opcode::LoadN:
        case Opcode::Lid:
        case Opcode::StoreN:
        case Opcode::AssignN:
        case Opcode::CompareN:
        case Opcode::ClockLoadN:
        case Opcode::ClockStoreN:
        case Opcode::ClockCopyN:
        case Opcode::ClockExpr:
        case Opcode::Jump:
        case Opcode::JumpIfZero:
        case Opcode::DoubleLoadN:
        case Opcode::DoubleStoreN:
        case Opcode::DoubleAssignN:
            return 1;
        case Opcode::StoreI:
        case Opcode::StoreIPop:
        case Opcode::Array:
        case Opcode::DoublePush:
            return 2;
        case Opcode::ClockExprImmediate:
            return 3;
        default:
            if (!isValid(opcode)) throw Bug("Unsupported operation");
            return 0;
    }
}

bool Program::isOptimiserEnabled() noexcept {
    return optimiserEnabled;
}

// Copies the bits unchanged. Example: 1.0 is 0x3FF0000000000000, which gives low 0 and high
// 0x3FF00000 (1072693248).
std::pair<int32_t, int32_t> Program::doubleWords(double value) noexcept {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    return {static_cast<int32_t>(static_cast<uint32_t>(bits)),
            static_cast<int32_t>(static_cast<uint32_t>(bits >> 32))};
}

double Program::wordsToDouble(uint32_t low, uint32_t high) noexcept {
    // The high word is widened first, as shifting 32 bits by 32 is undefined. The low word has to
    // be unsigned: sign extension would fill the high half with ones.
    return std::bit_cast<double>(static_cast<uint64_t>(high) << 32 | low);
}

double Program::doubleOperandAt(int32_t address) const {
    const size_t at = static_cast<size_t>(address);
    return wordsToDouble(code[at + 1], code[at + 2]);
}

void Program::setHandlerTable(const uint32_t* words) {
    std::copy(words, words + opcodeCount, handlers);
    opcodes.clear();
    for (uint32_t opcode = 0; opcode < opcodeCount; ++opcode) {
        // Two opcodes sharing a word could not be told apart by the printers and the folder.
        if (!opcodes.emplace(handlers[opcode], static_cast<Opcode>(opcode)).second)
            throw Bug("Two opcodes share a dispatch word");
    }
}

void Program::append(int32_t start, int32_t end, Opcode opcode, std::span<const int32_t> operands) {
    if (operands.size() != operandCount(opcode)) throw Bug("Wrong number of operands");
    appendWords({start, end}, opcode, operands.data(), static_cast<uint32_t>(operands.size()));
    // Nothing appended later may be folded together with a halt or return; the instructions before
    // it had their turn at their own appends.
    if (opcode == Opcode::Halt || opcode == Opcode::Return) {
        window.clear();
        return;
    }
    if (optimiserEnabled) optimise();
}

void Program::appendWords(const Position& position, Opcode opcode, const int32_t* operands, uint32_t count) {
    // Taken before the words are pushed, so it is the dispatch word's address. A doublePush at 10
    // fills 10 to 12; the next instruction starts at 13.
    window.push_back(codeSize());
    positions.push_back(position);
    code.push_back(word(opcode));
    for (uint32_t operand = 0; operand < count; ++operand) {
        positions.push_back(position);
        code.push_back(static_cast<uint32_t>(operands[operand]));
    }
    const Growth growth = growthOf(opcode, count > 0 ? operands : nullptr);
    valuePushes += growth.values;
    doublePushes += growth.doubles;
    growStacks();
}

void Program::growStacks() {
    // Doubling the need keeps reallocation rare: 1025 pushes against 1024 cells give 2050. The
    // contents are copied because a run may be waiting while a spawn compiles code. Growing the
    // double stack invalidates pointers from getDoubles.
    if (valuePushes > valueCapacity) {
        const size_t capacity = 2 * valuePushes;
        std::unique_ptr<int32_t[]> grown(new int32_t[capacity]());
        std::copy(valueStack.get(), valueStack.get() + valueCapacity, grown.get());
        valueStack = std::move(grown);
        valueCapacity = capacity;
    }
    if (doublePushes > doubleCapacity) {
        const size_t capacity = 2 * doublePushes;
        std::unique_ptr<double[]> grown(new double[capacity]());
        std::copy(doubleStack.get(), doubleStack.get() + doubleCapacity, grown.get());
        doubleStack = std::move(grown);
        doubleCapacity = capacity;
    }
}

// Not a plain getter: a fold merging instructions on both sides of a kept jump target would leave
// that target wrong. Use codeSize where just the size is needed.
int32_t Program::currentAddress() {
    window.clear();
    return codeSize();
}

// The address has to start an instruction: an operand that happens to equal a dispatch word would
// be read as an opcode.
Opcode Program::opcodeAt(int32_t address) const {
    const auto found = opcodes.find(code.at(static_cast<size_t>(address)));
    if (found == opcodes.end()) throw Bug("Unsupported operation");
    return found->second;
}

void Program::patch(int32_t address, int32_t value) {
    code.at(static_cast<size_t>(address)) = static_cast<uint32_t>(value);
}

// Changes the dispatch word alone: the operand words after it have to suit the new opcode, and the
// push totals stay as they are.
void Program::patchOpcode(int32_t address, Opcode opcode) {
    if (!isValid(opcode)) throw Bug("Unsupported operation");
    code.at(static_cast<size_t>(address)) = word(opcode);
}

int32_t Program::reserve(int32_t start, int32_t end, int32_t count) {
    const int32_t first = currentAddress();
    // append would run the folder over these nops before they are patched.
    for (int32_t nop = 0; nop < count; ++nop)
        appendWords({start, end}, Opcode::Nop, nullptr, 0);
    window.clear();
    return first;
}

void Program::truncate(int32_t address) {
    const size_t size = static_cast<size_t>(address);
    if (size < code.size()) {
        code.resize(size);
        positions.resize(size);
    }
    // The window is sorted, so a binary search finds the cut: 10, 13, 15 truncated at 13 keeps 10.
    // The push totals are not lowered.
    window.erase(std::lower_bound(window.begin(), window.end(), address), window.end());
}

int32_t Program::beginTemporary() {
    // Kept on a stack, so temporary stretches can nest and have to end innermost first.
    suspendedTails.push_back({std::move(window), valuePushes, doublePushes});
    window.clear();
    return codeSize();
}

// Expects the address the matching beginTemporary returned. The window put aside still fits,
// because folding could not reach below that address.
void Program::endTemporary(int32_t address) {
    truncate(address);
    if (suspendedTails.empty()) throw Bug("No temporary code to end");
    SuspendedTail& suspended = suspendedTails.back();
    window = std::move(suspended.window);
    valuePushes = suspended.valuePushes;
    doublePushes = suspended.doublePushes;
    suspendedTails.pop_back();
}
