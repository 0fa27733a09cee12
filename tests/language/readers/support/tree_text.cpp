/*
 * Turns expression and type trees into one-line text by walking them recursively. Both treeText
 * overloads start with the kind's name from a table and append the children in parentheses, while
 * identifiers and constants print directly as name or value. The type overload also prints the
 * bounds of a range and puts labels before children. Nothing is cached or changed, so the same
 * tree gives the same text, and tests can compare trees as strings.
 */
#include "support/tree_text.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace Ardun::testing {

namespace {

// Indexed by kind number.
const char* const kindNames[] = {
    "ADD",
    "SUBTRACT",
    "MULTIPLY",
    "DIVIDE",
    "MODULO",
    "BIT_AND",
    "BIT_OR",
    "BIT_XOR",
    "SHIFT_LEFT",
    "SHIFT_RIGHT",
    "AND",
    "OR",
    "XOR",
    "MIN",
    "MAX",
    "RATE",
    "FRACTION",
    "LESS",
    "LESS_EQUAL",
    "EQUAL",
    "NOT_EQUAL",
    "GREATER_EQUAL",
    "GREATER",
    "SIMULATION_LE",
    "SIMULATION_GE",
    "REFINEMENT_LE",
    "REFINEMENT_GE",
    "PROCESS_PARALLEL",
    "PROCESS_AND",
    "PROCESS_BACKSLASH",
    "NOT",
    "FORALL",
    "EXISTS",
    "SUM",
    "COS",
    "SIN",
    "LOG",
    "EXP",
    "SQRT",
    "RANDOM",
    "FABS",
    "LN",
    "POW",
    "CEIL",
    "FLOOR",
    "ASSIGN",
    "ASSIGN_ADD",
    "ASSIGN_SUBTRACT",
    "ASSIGN_DIVIDE",
    "ASSIGN_MODULO",
    "ASSIGN_MULTIPLY",
    "ASSIGN_AND",
    "ASSIGN_OR",
    "ASSIGN_XOR",
    "ASSIGN_SHIFT_LEFT",
    "ASSIGN_SHIFT_RIGHT",
    "EF",
    "EG",
    "AF",
    "AG",
    "LEADS_TO",
    "A_UNTIL",
    "A_WEAK_UNTIL",
    "AG_STAR",
    "EF_STAR",
    "AG_AND_AF",
    "CONTROL_UNARY",
    "PROBA_BOX_CMP",
    "PROBA_DIAMOND_CMP",
    "PROBA_BOX_EST",
    "PROBA_DIAMOND_EST",
    "PROBA_COMPARE",
    "PROBA_EXPECTED",
    "SIMULATE",
    "SIMULATE_FILTERED",
    "BOX",
    "DIAMOND",
    "CONTROL",
    "CONTROL_BINARY",
    "CONTROL_PAIR",
    "EF_CONTROL",
    "CONTROL_T_BOUNDED2",
    "CONTROL_T_BOUNDED",
    "CONTROL_T",
    "CONSISTENCY",
    "PROCESS_CHANNELS",
    "IMPLEMENTATION",
    "SPECIFICATION",
    "PROCESS_PLUS",
    "SUP",
    "INF",
    "SCENARIO",
    "SCENARIO_OBSERVER",
    "IDENTIFIER",
    "CONSTANT",
    "ARRAY_INDEX",
    "POST_INCREMENT",
    "PRE_INCREMENT",
    "POST_DECREMENT",
    "PRE_DECREMENT",
    "NEGATE",
    "LIST",
    "DOT",
    "INLINE_IF",
    "COMMA",
    "SYNC",
    "DEADLOCK",
    "CALL",
    "UNKNOWN",
    "VOID_TYPE",
    "CLOCK",
    "INT",
    "DOUBLE",
    "BOOL",
    "SCALAR",
    "LOCATION",
    "CHANNEL",
    "COST",
    "INVARIANT",
    "INVARIANT_WR",
    "GUARD",
    "DIFF",
    "CONSTRAINT",
    "FORMULA",
    "BRANCHPOINT",
    "PROBABILITY",
    "TIGRAPH",
    "INSTANCE_LINE",
    "MESSAGE",
    "CONDITION",
    "UPDATE",
    "RANGE",
    "LABEL",
    "RECORD",
    "REF",
    "URGENT",
    "COMMITTED",
    "BROADCAST",
    "TYPEDEF",
    "PROCESS",
    "PROCESS_SET",
    "INSTANCE",
    "META",
    "FUNCTION",
    "LSC_INSTANCE",
    "MITL_FORMULA",
    "MITL_RELEASE",
    "MITL_UNTIL",
    "MITL_AND",
    "MITL_OR",
    "MITL_NEXT",
    "MITL_ATOM",
    "MITL_EXISTS_DYNAMIC",
    "MITL_FORALL_DYNAMIC",
    "SPAWN",
    "EXIT",
    "NUMOF",
    "FORALL_DYNAMIC",
    "EXISTS_DYNAMIC",
    "SUM_DYNAMIC",
    "FOREACH_DYNAMIC",
    "PROCESS_MEMBER",
    "PROCESSVAR",
};

// labelled("P", "INT") gives "P=INT"; with an empty label the text stays "INT", without a stray
// equals sign.
std::string labelled(const std::string& label, const std::string& text) {
    return label.empty() ? text : label + "=" + text;
}

}  // namespace

std::string kindName(nodekind_t kind) {
    // A number outside the table prints as itself, for example "kind500", instead of reading past
    // the array.
    if (kind < 0 || static_cast<std::size_t>(kind) >= std::size(kindNames))
        return "kind" + std::to_string(kind);
    return kindNames[kind];
}

std::string treeText(const expression_t& expression) {
    // Empty children go through here too, so a missing operand keeps its place as "-" and the
    // later ones don't shift.
    if (expression.empty()) return "-";
    switch (expression.getKind()) {
        case IDENTIFIER: {
            ident_t symbol = expression.getSymbol();
            // A default ident_t means that no symbol is attached, so it is tested before the name
            // is read.
            return symbol == ident_t() ? "?" : symbol.getName();
        }
        case CONSTANT:
            // The kind is CONSTANT for both sorts of number; only the type tells which getter
            // fits.
            if (expression.getType().is(DOUBLE)) {
                char text[32];
                // %g keeps six significant digits and drops trailing zeros, so 2.0 prints as "2",
                // just like the integer 2. Its longest results fit easily in 32 characters.
                std::snprintf(text, sizeof text, "%g", expression.getDoubleValue());
                return text;
            }
            return std::to_string(expression.getValue());
        default:
            break;
    }
    std::string text = kindName(expression.getKind());
    // The index is not among the children, so without it two different fields of the same record
    // would print alike.
    if (expression.getKind() == DOT) text += "#" + std::to_string(expression.getIndex());
    if (expression.getSize() == 0) return text;
    text += "(";
    for (uint32_t i = 0; i < expression.getSize(); ++i) {
        if (i > 0) text += ", ";
        text += treeText(expression[i]);
    }
    return text + ")";
}

std::string treeText(const type_t& type) {
    if (type == type_t()) return "-";
    std::string text = kindName(type.getKind());
    // The bounds come from getRange and not from the child list, so a range has to be handled
    // before the general loop.
    if (type.getKind() == RANGE) {
        auto [lower, upper] = type.getRange();
        return text + "(" + treeText(type.get(0)) + ", " + treeText(lower) + ", " + treeText(upper) + ")";
    }
    // Simple types end here and print without parentheses, as "INT" and not "INT()".
    if (type.size() == 0) return text;
    text += "(";
    for (uint32_t i = 0; i < type.size(); ++i) {
        if (i > 0) text += ", ";
        text += labelled(type.getLabel(i), treeText(type.get(i)));
    }
    return text + ")";
}

}  // namespace Ardun::testing
