// The one numbering of expression kinds and type kinds of the front end. The numbers are part of the
// system's behaviour: they appear in texts such as "type(N)" and other subsystems pass kinds by number,
// so every enumerator keeps its explicit value.
#ifndef KALVEX_LANGUAGE_MODEL_NODE_KINDS_H
#define KALVEX_LANGUAGE_MODEL_NODE_KINDS_H

#include <cstdint>

namespace Ardun {

enum nodekind_t : int32_t {
    // Binary arithmetic, bit and logic operators, minimum and maximum
    ADD = 0,
    SUBTRACT = 1,
    MULTIPLY = 2,
    DIVIDE = 3,
    MODULO = 4,
    BIT_AND = 5,
    BIT_OR = 6,
    BIT_XOR = 7,
    SHIFT_LEFT = 8,
    SHIFT_RIGHT = 9,
    AND = 10,
    OR = 11,
    XOR = 12,
    MIN = 13,
    MAX = 14,

    // Clock rate and fraction (also type kinds)
    RATE = 15,
    FRACTION = 16,

    // Comparisons
    LESS = 17,
    LESS_EQUAL = 18,
    EQUAL = 19,
    NOT_EQUAL = 20,
    GREATER_EQUAL = 21,
    GREATER = 22,

    // Simulation and refinement checks, process compositions
    SIMULATION_LE = 23,
    SIMULATION_GE = 24,
    REFINEMENT_LE = 25,
    REFINEMENT_GE = 26,
    PROCESS_PARALLEL = 27,
    PROCESS_AND = 28,
    PROCESS_BACKSLASH = 29,

    // Negation, quantifiers and built-in functions
    NOT = 30,
    FORALL = 31,
    EXISTS = 32,
    SUM = 33,
    COS = 34,
    SIN = 35,
    LOG = 36,
    EXP = 37,
    SQRT = 38,
    RANDOM = 39,
    FABS = 40,
    LN = 41,
    POW = 42,
    CEIL = 43,
    FLOOR = 44,

    // Assignments
    ASSIGN = 45,
    ASSIGN_ADD = 46,
    ASSIGN_SUBTRACT = 47,
    ASSIGN_DIVIDE = 48,
    ASSIGN_MODULO = 49,
    ASSIGN_MULTIPLY = 50,
    ASSIGN_AND = 51,
    ASSIGN_OR = 52,
    ASSIGN_XOR = 53,
    ASSIGN_SHIFT_LEFT = 54,
    ASSIGN_SHIFT_RIGHT = 55,

    // Symbolic queries
    EF = 56,
    EG = 57,
    AF = 58,
    AG = 59,
    LEADS_TO = 60,
    A_UNTIL = 61,
    A_WEAK_UNTIL = 62,
    AG_STAR = 63,
    EF_STAR = 64,
    AG_AND_AF = 65,

    // Probability, expectation, simulation and controller-synthesis queries
    CONTROL_UNARY = 66,
    PROBA_BOX_CMP = 67,
    PROBA_DIAMOND_CMP = 68,
    PROBA_BOX_EST = 69,
    PROBA_DIAMOND_EST = 70,
    PROBA_COMPARE = 71,
    PROBA_EXPECTED = 72,
    SIMULATE = 73,
    SIMULATE_FILTERED = 74,
    BOX = 75,
    DIAMOND = 76,
    CONTROL = 77,
    CONTROL_BINARY = 78,
    CONTROL_PAIR = 79,
    EF_CONTROL = 80,
    CONTROL_T_BOUNDED2 = 81,
    CONTROL_T_BOUNDED = 82,
    CONTROL_T = 83,
    CONSISTENCY = 84,
    PROCESS_CHANNELS = 85,
    IMPLEMENTATION = 86,
    SPECIFICATION = 87,
    PROCESS_PLUS = 88,

    // Supremum, infimum and scenarios
    SUP = 89,
    INF = 90,
    SCENARIO = 91,
    SCENARIO_OBSERVER = 92,

    // Leaves and the remaining expression forms; CONSTANT and ARRAY_INDEX are also the const prefix and the
    // array type
    IDENTIFIER = 93,
    CONSTANT = 94,
    ARRAY_INDEX = 95,
    POST_INCREMENT = 96,
    PRE_INCREMENT = 97,
    POST_DECREMENT = 98,
    PRE_DECREMENT = 99,
    NEGATE = 100,
    LIST = 101,
    DOT = 102,
    INLINE_IF = 103,
    COMMA = 104,
    SYNC = 105,
    DEADLOCK = 106,
    CALL = 107,

    // Type kinds
    UNKNOWN = 108,
    VOID_TYPE = 109,
    CLOCK = 110,
    INT = 111,
    DOUBLE = 112,
    BOOL = 113,
    SCALAR = 114,
    LOCATION = 115,
    CHANNEL = 116,
    COST = 117,
    INVARIANT = 118,
    INVARIANT_WR = 119,
    GUARD = 120,
    DIFF = 121,
    CONSTRAINT = 122,
    FORMULA = 123,
    BRANCHPOINT = 124,
    PROBABILITY = 125,
    TIGRAPH = 126,
    INSTANCE_LINE = 127,
    MESSAGE = 128,
    CONDITION = 129,
    UPDATE = 130,
    RANGE = 131,
    LABEL = 132,
    RECORD = 133,
    REF = 134,
    URGENT = 135,
    COMMITTED = 136,
    BROADCAST = 137,
    TYPEDEF = 138,
    PROCESS = 139,
    PROCESS_SET = 140,
    INSTANCE = 141,
    META = 142,
    FUNCTION = 143,
    LSC_INSTANCE = 144,

    // MITL formulas
    MITL_FORMULA = 145,
    MITL_RELEASE = 146,
    MITL_UNTIL = 147,
    MITL_AND = 148,
    MITL_OR = 149,
    MITL_NEXT = 150,
    MITL_ATOM = 151,

    // Dynamic processes
    MITL_EXISTS_DYNAMIC = 152,
    MITL_FORALL_DYNAMIC = 153,
    SPAWN = 154,
    EXIT = 155,
    NUMOF = 156,
    FORALL_DYNAMIC = 157,
    EXISTS_DYNAMIC = 158,
    SUM_DYNAMIC = 159,
    FOREACH_DYNAMIC = 160,
    PROCESS_MEMBER = 161,

    // Type of a dynamic process variable
    PROCESSVAR = 162,

    // Names under which the type checker and the query grammar know some of the kinds above.
    PMAX = CONTROL_UNARY,
    CONTROL_SMC = CONTROL_BINARY,
    VOID = VOID_TYPE,
    INVARIANT_WITH_RATE = INVARIANT_WR,
    STRUCT = RECORD,
};

}  // namespace Ardun

#endif
