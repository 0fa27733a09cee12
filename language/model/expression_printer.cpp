// Printing expressions back as model and query text. Operators are spaced, and parentheses are added
// only where a child binds more loosely than its parent requires; query forms keep their keywords.
#include "language/model/expression.h"

#include "language/model/expression_node.h"

#include <cstdio>
#include <stdexcept>

namespace Ardun {

// A larger number binds tighter. The printer only compares a child's number with its parent's, so
// the gaps mean nothing and a new level may be put between two others. The literals 100 and 15 in
// appendTo repeat the levels of ARRAY_INDEX, DOT and INLINE_IF and must change together with this
// table.
int32_t expression_t::getPrecedence(nodekind_t kind) {
    switch (kind) {
        case IDENTIFIER:
        case CONSTANT:
        case DEADLOCK:
        case CALL:
            return 110;

        case RATE:
        case COS:
        case SIN:
        case LOG:
        case EXP:
        case SQRT:
        case RANDOM:
        case FABS:
        case LN:
        case POW:
        case CEIL:
        case FLOOR:
        case ARRAY_INDEX:
        case POST_INCREMENT:
        case PRE_INCREMENT:
        case POST_DECREMENT:
        case PRE_DECREMENT:
        case DOT:
            return 100;

        case NOT:
        case NEGATE:
            return 90;

        case MULTIPLY:
        case DIVIDE:
        case MODULO:
            return 80;

        case ADD:
        case SUBTRACT:
            return 70;

        case SHIFT_LEFT:
        case SHIFT_RIGHT:
        case PROCESS_CHANNELS:
            return 60;

        // Between the shifts and the comparisons: a minimum compared with c prints as a <? b < c,
        // since 55 is not below 50, while a comparison inside a minimum gets parentheses, since 50
        // is below 55.
        case MIN:
        case MAX:
            return 55;

        case LESS:
        case LESS_EQUAL:
        case GREATER_EQUAL:
        case GREATER:
        case SIMULATION_LE:
        case SIMULATION_GE:
        case REFINEMENT_LE:
        case REFINEMENT_GE:
        case SIMULATE:
        case SIMULATE_FILTERED:
            return 50;

        case EQUAL:
        case NOT_EQUAL:
            return 40;

        // The bitwise operators bind more loosely than equality, as in C. A BIT_AND on the left of
        // EQUAL has 37 against 40 and prints as (a & b) == c; without the parentheses the text
        // would group as a & (b == c).
        case BIT_AND:
            return 37;
        case BIT_XOR:
            return 35;
        case BIT_OR:
            return 30;
        case AND:
            return 25;
        case OR:
            return 22;
        case XOR:
            return 20;
        case INLINE_IF:
            return 15;
        case FRACTION:
            return 14;

        case ASSIGN:
        case ASSIGN_ADD:
        case ASSIGN_SUBTRACT:
        case ASSIGN_DIVIDE:
        case ASSIGN_MODULO:
        case ASSIGN_MULTIPLY:
        case ASSIGN_AND:
        case ASSIGN_OR:
        case ASSIGN_XOR:
        case ASSIGN_SHIFT_LEFT:
        case ASSIGN_SHIFT_RIGHT:
            return 10;

        // A quantifier prints its body without parentheses, so the body runs as far right as it
        // can. The low level makes an operator put the whole quantifier in parentheses: on the
        // left of AND, 8 is below 25, which gives (forall (i:T) p) && q.
        case FORALL:
        case EXISTS:
        case SUM:
            return 8;

        case PROCESS_PARALLEL:
        case PROCESS_AND:
        case PROCESS_BACKSLASH:
        case A_UNTIL:
        case A_WEAK_UNTIL:
        case AG_AND_AF:
        case CONSISTENCY:
        case IMPLEMENTATION:
        case SPECIFICATION:
        case PROCESS_PLUS:
            return 7;

        case EF:
        case EG:
        case AF:
        case AG:
        case AG_STAR:
        case EF_STAR:
        case PMAX:
            return 6;

        case LEADS_TO:
        case SCENARIO:
        case SCENARIO_OBSERVER:
            return 5;

        case COMMA:
            return 4;

        case PROBA_BOX_CMP:
        case PROBA_DIAMOND_CMP:
        case PROBA_BOX_EST:
        case PROBA_DIAMOND_EST:
        case PROBA_COMPARE:
        case PROBA_EXPECTED:
        case CONTROL:
        case CONTROL_PAIR:
        case EF_CONTROL:
        case CONTROL_T_BOUNDED2:
        case CONTROL_T_BOUNDED:
        case CONTROL_T:
        case SUP:
        case INF:
            return 3;

        case SYNC:
            return 0;

        // Below every other level, so a parent that compares precedences puts these forms in
        // parentheses. They are listed rather than left to the default because appendTo asks for
        // the precedence of each node it prints, even where no parent compares it.
        case LIST:
        case MITL_FORMULA:
        case MITL_RELEASE:
        case MITL_UNTIL:
        case MITL_AND:
        case MITL_OR:
        case MITL_NEXT:
        case MITL_ATOM:
        case MITL_EXISTS_DYNAMIC:
        case MITL_FORALL_DYNAMIC:
        case SPAWN:
        case EXIT:
        case NUMOF:
        case FORALL_DYNAMIC:
        case EXISTS_DYNAMIC:
        case SUM_DYNAMIC:
        case FOREACH_DYNAMIC:
        case PROCESS_MEMBER:
        case PROCESSVAR:
            return -1;

        // A kind without an entry cannot be printed at all, not even as an operand that needs no
        // parentheses. A new kind therefore needs a level here as well as its text in appendTo.
        default:
            throw std::runtime_error("Strange expression");
    }
}

int32_t expression_t::getPrecedence() const {
    return getPrecedence(getKind());
}

// An empty handle gives an empty string. Only the root is tested for that; appendTo goes down to
// the children without asking. All nodes append to the one string, and the recursion goes as deep
// as the tree is high. If a node cannot be printed, the exception leaves this function and the
// partial text is dropped.
std::string expression_t::toString(bool oldSyntax) const {
    std::string text;
    if (!empty()) appendTo(oldSyntax, text);
    return text;
}

namespace {

// Null means that the kind is not printed as left operand, operator, right operand, and appendTo
// then tries the other forms. Two-operand kinds with a layout of their own, such as XOR, POW and
// COMMA, must stay out of this table, because a text found here is used before the switch is
// reached.
const char* binaryOperatorText(nodekind_t kind, bool oldSyntax) {
    switch (kind) {
        case ADD:
            return " + ";
        case SUBTRACT:
            return " - ";
        case MULTIPLY:
            return " * ";
        case DIVIDE:
            return " / ";
        case MODULO:
            return " % ";
        case BIT_AND:
            return " & ";
        case BIT_OR:
            return " | ";
        case BIT_XOR:
            return " ^ ";
        case SHIFT_LEFT:
            return " << ";
        case SHIFT_RIGHT:
            return " >> ";
        case AND:
            return " && ";
        case OR:
            return " || ";
        case MIN:
            return " <? ";
        case MAX:
            return " >? ";
        case FRACTION:
            return " : ";
        case LESS:
            return " < ";
        case LESS_EQUAL:
            return " <= ";
        case EQUAL:
            return " == ";
        case NOT_EQUAL:
            return " != ";
        case GREATER_EQUAL:
            return " >= ";
        case GREATER:
            return " > ";
        case PROCESS_BACKSLASH:
            return " \\ ";
        case ASSIGN:
            // The one text that depends on oldSyntax; the flag is handed down the tree for the
            // sake of this line.
            return oldSyntax ? " := " : " = ";
        case ASSIGN_ADD:
            return " += ";
        case ASSIGN_SUBTRACT:
            return " -= ";
        case ASSIGN_DIVIDE:
            return " /= ";
        case ASSIGN_MODULO:
            return " %= ";
        case ASSIGN_MULTIPLY:
            return " *= ";
        case ASSIGN_AND:
            return " &= ";
        case ASSIGN_OR:
            return " |= ";
        case ASSIGN_XOR:
            return " ^= ";
        case ASSIGN_SHIFT_LEFT:
            return " <<= ";
        case ASSIGN_SHIFT_RIGHT:
            return " >>= ";
        default:
            return nullptr;
    }
}

// The name carries its opening parenthesis; appendTo adds child 0 and the closing one. Only
// one-argument functions belong here, since further children would be dropped; that is why POW has
// its own case in the switch.
const char* functionName(nodekind_t kind) {
    switch (kind) {
        case COS:
            return "cos(";
        case SIN:
            return "sin(";
        case LOG:
            return "log(";
        case EXP:
            return "exp(";
        case SQRT:
            return "sqrt(";
        case RANDOM:
            return "random(";
        case FABS:
            return "fabs(";
        case LN:
            return "ln(";
        case CEIL:
            return "ceil(";
        case FLOOR:
            return "floor(";
        default:
            return nullptr;
    }
}

// "%f" into 64 bytes: six decimals, a longer text cut to 63 characters.
void appendFixed(std::string& text, double value) {
    char buffer[64];
    // snprintf terminates the text within the buffer even when it has to cut it, so the append
    // below stops in time. A value of 0.95 becomes 0.950000, and one too small for six decimals
    // becomes 0.000000.
    std::snprintf(buffer, sizeof buffer, "%f", value);
    text += buffer;
}

// The path of a probability query: box or diamond, written as the query language writes it.
const char* pathText(bool box) {
    return box ? "[] " : "<> ";
}

// The kind is tested first, so the value is asked only of a constant. Any value other than zero
// counts as true.
bool isTrueConstant(const expression_t& expression) {
    return expression.getKind() == CONSTANT && expression.getValue() != 0;
}

}  // namespace

// Writes what stands before the bound in a query; the caller appends the bound itself. A constant
// 0 gives #<=, any other constant gives <= alone, and an expression such as x gives x<=.
void expression_t::appendBoundPrefix(std::string& text, const expression_t& boundKind) {
    if (boundKind.getKind() == CONSTANT) {
        if (boundKind.getValue() == 0) text += '#';
    } else {
        boundKind.appendTo(false, text);
    }
    text += "<=";
}

// Tries three forms in turn: binary operators, one-argument functions, then a layout for each
// remaining kind. A node does not know its parent, so the parent decides whether a child needs
// parentheses, by comparing the two precedences before it prints the child. Layouts that enclose a
// child in brackets or keywords mostly print it without that test.
void expression_t::appendTo(bool oldSyntax, std::string& text) const {
    // Read before anything is appended, so a kind missing from the table throws before this node
    // adds any text.
    const int32_t precedence = getPrecedence();
    const nodekind_t kind = getKind();

    const auto child = [&](uint32_t index) { (*this)[index].appendTo(oldSyntax, text); };
    // The caller passes the result of its own comparison, because the test differs by position:
    // some operands need parentheses at equal precedence and others do not.
    const auto childInParentheses = [&](uint32_t index, bool parenthesise) {
        if (parenthesise) text += '(';
        child(index);
        if (parenthesise) text += ')';
    };
    const auto childPrecedence = [&](uint32_t index) { return (*this)[index].getPrecedence(); };
    // Joins the children in [first, last) with the separator.
    const auto children = [&](uint32_t first, uint32_t last, const char* separator) {
        // The separator goes before each child but the first, and an empty range adds nothing.
        for (uint32_t i = first; i < last; ++i) {
            if (i > first) text += separator;
            child(i);
        }
    };

    if (const char* operatorText = binaryOperatorText(kind, oldSyntax)) {
        // The left operand gets parentheses only if it binds more loosely, the right one also at
        // equal precedence, which keeps the grouping of the tree. With SUBTRACT at 70, a tree for
        // (a - b) - c prints as a - b - c, while a - (b - c) keeps its parentheses because 70 <=
        // 70. The same test keeps them in a + (b + c).
        childInParentheses(0, childPrecedence(0) < precedence);
        text += operatorText;
        childInParentheses(1, childPrecedence(1) <= precedence);
        return;
    }
    if (const char* name = functionName(kind)) {
        text += name;
        child(0);
        text += ')';
        return;
    }

    switch (kind) {
        case XOR:
            // Both operands are enclosed whatever they are, so no precedence is compared here. The
            // level of XOR matters only when it is an operand itself: under AND, 20 is below 25
            // and the result is ((a) xor (b)) && c.
            text += '(';
            child(0);
            text += ") xor (";
            child(1);
            text += ')';
            break;
        case RATE:
            child(0);
            text += '\'';
            break;
        case NOT:
            text += '!';
            // The test is strict, so a NOT inside a NOT prints as !!a, while !(a && b) keeps its
            // parentheses because 25 is below 90.
            childInParentheses(0, childPrecedence(0) < precedence);
            break;
        case NEGATE:
            text += '-';
            childInParentheses(0, childPrecedence(0) < precedence);
            break;
        case PRE_INCREMENT:
            text += "++";
            childInParentheses(0, childPrecedence(0) < precedence);
            break;
        case PRE_DECREMENT:
            text += "--";
            childInParentheses(0, childPrecedence(0) < precedence);
            break;
        case POST_INCREMENT:
            childInParentheses(0, childPrecedence(0) < precedence);
            text += "++";
            break;
        case POST_DECREMENT:
            childInParentheses(0, childPrecedence(0) < precedence);
            text += "--";
            break;
        case FORALL:
        case EXISTS:
        case SUM: {
            text += kind == FORALL ? "forall (" : kind == EXISTS ? "exists (" : "sum (";
            // Child 0 is read for its symbol and is not printed as an expression, because the text
            // needs the type of the variable too, as in forall (i:T) p.
            const ident_t variable = (*this)[0].getSymbol();
            // cloneIntoScopes can leave the variable without a symbol when neither scope has its
            // name. The parentheses then stay empty and the body is still printed.
            if (variable != ident_t()) {
                text += variable.getName();
                text += ':';
                text += variable.getType().toString();
            }
            text += ") ";
            child(1);
            break;
        }
        case POW:
            text += "pow(";
            child(0);
            text += ',';
            child(1);
            text += ')';
            break;
        case EF:
            text += "E<> ";
            child(0);
            break;
        case EG:
            text += "E[] ";
            child(0);
            break;
        case AF:
            text += "A<> ";
            child(0);
            break;
        case AG:
            text += "A[] ";
            child(0);
            break;
        case AG_STAR:
            text += "A[]* ";
            child(0);
            break;
        case EF_STAR:
            text += "E<>* ";
            child(0);
            break;
        case PMAX:
            text += "Pmax ";
            child(0);
            break;
        case LEADS_TO:
        case SCENARIO_OBSERVER:
            child(0);
            text += " --> ";
            child(1);
            break;
        case A_UNTIL:
        case A_WEAK_UNTIL:
            text += "A[";
            child(0);
            text += kind == A_UNTIL ? " U " : " W ";
            child(1);
            text += "] ";
            break;
        case AG_AND_AF:
            text += "A[] ((";
            child(0);
            text += ") and A<> ";
            child(1);
            text += ") ";
            break;
        // The children are the bound kind, the bound, the property and the probability. With a
        // constant 1, the bound 100, p and 0.95, the diamond form prints Pr[<=100](<> p) >=
        // 0.950000.
        case PROBA_BOX_CMP:
        case PROBA_DIAMOND_CMP:
            text += "Pr[";
            appendBoundPrefix(text, (*this)[0]);
            child(1);
            text += "](";
            text += pathText(kind == PROBA_BOX_CMP);
            child(2);
            text += ") >= ";
            appendFixed(text, (*this)[3].getDoubleValue());
            break;
        // The order differs from the comparison above: child 1 is the condition, and the bound and
        // the property follow as children 2 and 3. The box form does not print the condition. With
        // the condition p and the property q, the diamond form prints Pr[<=100](p U q) ?.
        case PROBA_BOX_EST:
        case PROBA_DIAMOND_EST:
            text += "Pr[";
            appendBoundPrefix(text, (*this)[0]);
            child(2);
            text += "](";
            // The until form keeps its left operand in the condition; without one it is the constant true.
            if (kind == PROBA_DIAMOND_EST && !isTrueConstant((*this)[1])) {
                child(1);
                text += " U ";
            } else {
                text += pathText(kind == PROBA_BOX_EST);
            }
            child(3);
            text += ") ?";
            break;
        case PROBA_COMPARE:
            // The children form two groups of four, starting at 0 and 4: bound kind, bound, path
            // and property. Each group prints one Pr[...](...) term.
            for (uint32_t first : {0u, 4u}) {
                if (first > 0) text += " >= ";
                text += "Pr[";
                appendBoundPrefix(text, (*this)[first]);
                child(first + 1);
                text += "](";
                // The path child carries a node kind as its integer value, so the value is
                // compared with BOX, not the child's own kind. The child itself is not printed.
                text += pathText((*this)[first + 2].node->value == BOX);
                child(first + 3);
                text += ')';
            }
            break;
        // Child 4 selects the word and is printed before child 3: zero gives min, anything else
        // max. An example is E[<=100; 50] (max: x), where 100 is child 1, 50 is child 2 and x is
        // child 3.
        case PROBA_EXPECTED:
            text += "E[";
            appendBoundPrefix(text, (*this)[0]);
            child(1);
            text += "; ";
            child(2);
            text += "] (";
            text += (*this)[4].getValue() == 0 ? "min: " : "max: ";
            child(3);
            text += ')';
            break;
        // The children are the number before the x, the bound kind, the bound, and from index 3
        // the recorded expressions. A filtered node with 7 children has its recorded end at 5, so
        // 3 and 4 are recorded, 5 is the filter and 6 the limit. The subtraction is unsigned and
        // would wrap for a filtered node with fewer than two children.
        case SIMULATE:
        case SIMULATE_FILTERED: {
            // A filtered simulation ends in the filter predicate and the limit on accepted runs.
            const uint32_t recordedEnd = kind == SIMULATE ? getSize() : getSize() - 2;
            text += "simulate[";
            child(0);
            text += "x ";
            appendBoundPrefix(text, (*this)[1]);
            child(2);
            text += "]{";
            children(3, recordedEnd, ", ");
            text += '}';
            if (kind == SIMULATE_FILTERED) {
                text += " : ";
                // The limit is stored after the filter but printed before it, and zero leaves it
                // out: a limit of 3 gives {a, b} : 3 : p, a limit of 0 gives {a, b} : p.
                if ((*this)[recordedEnd + 1].getValue() != 0) {
                    child(recordedEnd + 1);
                    text += " : ";
                }
                child(recordedEnd);
            }
            break;
        }
        case CONTROL:
            text += "control: ";
            child(0);
            break;
        case EF_CONTROL:
            text += "E<> control: ";
            child(0);
            break;
        case CONTROL_PAIR:
            text += "{ ";
            child(0);
            text += "} control: ";
            child(1);
            break;
        // The three forms differ in how many bounds stand in the parentheses: two here, then one,
        // then none with no parentheses at all. The goal is the last child, so its index moves
        // from 2 to 1 to 0.
        case CONTROL_T_BOUNDED2:
            text += "control_t*(";
            child(0);
            text += ',';
            child(1);
            text += "): ";
            child(2);
            break;
        case CONTROL_T_BOUNDED:
            text += "control_t*(";
            child(0);
            text += "): ";
            child(1);
            break;
        case CONTROL_T:
            text += "control_t*: ";
            child(0);
            break;
        case CONSISTENCY: {
            text += "consistency: ";
            child(0);
            const expression_t& property = (*this)[1];
            // A property that is A[] over the constant 1 is left out, so the text is just
            // consistency: S. The order of the tests matters: property[0] is looked at only once
            // the kind is known to be AG, and its value only once it is known to be a constant.
            const bool trivial =
                property.getKind() == AG && property[0].getKind() == CONSTANT && property[0].getValue() == 1;
            if (!trivial) {
                text += " : ";
                child(1);
            }
            break;
        }
        case PROCESS_CHANNELS:
            text += '{';
            child(0);
            text += "}{";
            child(1);
            text += '}';
            break;
        case IMPLEMENTATION:
            text += "implementation: ";
            child(0);
            break;
        case SPECIFICATION:
            text += "specification: ";
            child(0);
            break;
        // In this form and in SIMULATION_GE the braces enclose the greater side, so they move from
        // child 1 to child 0 when the comparison turns round.
        case SIMULATION_LE:
            text += "simulation: ";
            child(0);
            text += " <= {";
            child(1);
            text += '}';
            break;
        case SIMULATION_GE:
            text += "simulation: {";
            child(0);
            text += "} >= ";
            child(1);
            break;
        case REFINEMENT_LE:
            text += "refinement: ";
            child(0);
            text += " <= ";
            child(1);
            break;
        case REFINEMENT_GE:
            text += "refinement: {";
            child(0);
            text += "} >= ";
            child(1);
            break;
        case SUP:
        case INF:
            text += kind == SUP ? "sup{" : "inf{";
            child(0);
            text += "}: ";
            child(1);
            break;
        case SCENARIO:
            text += "sat: ";
            child(0);
            break;
        case IDENTIFIER:
            // A clone re-resolved in scopes that lack the name carries no symbol and prints nothing.
            if (node->symbol != ident_t()) text += node->symbol.getName();
            break;
        case CONSTANT:
            // The type, not the value, picks the notation: a double 0.5 prints as 0.500000, an
            // integer 1 as 1, and a boolean 1 as true. The integer branch also asks holdsDouble
            // because the value cell carries the number only when that flag is off.
            if (node->type.is(DOUBLE)) {
                appendFixed(text, getDoubleValue());
            } else if (node->type.is(INT) && !node->holdsDouble) {
                text += std::to_string(node->value);
            } else {
                text += getValue() != 0 ? "true" : "false";
            }
            break;
        case ARRAY_INDEX:
            // The array is compared with the level of ARRAY_INDEX itself, and strictly, so a[i][j]
            // needs no parentheses while (a + b)[i] does, as 70 is below 100. The index needs no
            // test because the brackets enclose it.
            childInParentheses(0, childPrecedence(0) < 100);
            text += '[';
            child(1);
            text += ']';
            break;
        // Adds no brackets of its own; a form that needs them around a list has to write them.
        case LIST:
            children(0, getSize(), ", ");
            break;
        case DOT: {
            // The node stores the field as an index, so its name has to come from the type of the
            // left operand. If that is neither a record nor a process there is no label to look
            // up, and nothing is printed.
            const type_t recordType = (*this)[0].getType();
            if (recordType.is(RECORD) || recordType.is(PROCESS)) {
                childInParentheses(0, childPrecedence(0) < 100);
                text += '.';
                const int32_t field = getIndex();
                // The index is signed, so it is tested against zero before the cast to the
                // unsigned type of the field count. An index out of range leaves the operand and
                // the dot without a label.
                if (field >= 0 && static_cast<uint32_t>(field) < recordType.getFieldCount()) {
                    text += recordType.getFieldLabel(static_cast<uint32_t>(field));
                }
            }
            break;
        }
        case INLINE_IF:
            // All three parts get parentheses at equal precedence too, so a nested conditional is
            // enclosed wherever it stands, as in a ? b : (c ? d : e). An OR as the condition has
            // 22 against 15 and needs none.
            childInParentheses(0, childPrecedence(0) <= 15);
            text += " ? ";
            childInParentheses(1, childPrecedence(1) <= 15);
            text += " : ";
            childInParentheses(2, childPrecedence(2) <= 15);
            break;
        case COMMA:
            child(0);
            text += ", ";
            child(1);
            break;
        case SYNC:
            child(0);
            // 0 prints a question mark and 1 an exclamation mark; any other value prints the
            // channel alone.
            if (getSync() == 0) {
                text += '?';
            } else if (getSync() == 1) {
                text += '!';
            }
            break;
        case DEADLOCK:
            text += "deadlock";
            break;
        case CALL:
            // Child 0 is the callee and the arguments start at 1, so a call without arguments has
            // one child and prints as f().
            child(0);
            text += '(';
            children(1, getSize(), ", ");
            text += ')';
            break;
        // These kinds take any number of children, unlike the binary operators, and write their
        // own parentheses around the whole list: three children of PROCESS_PARALLEL give (P || Q
        // || R).
        case PROCESS_PARALLEL:
        case PROCESS_AND:
        case PROCESS_PLUS:
            text += '(';
            children(0, getSize(), kind == PROCESS_PARALLEL ? " || " : kind == PROCESS_AND ? " && " : " + ");
            text += ')';
            break;
        case MITL_FORMULA:
            text += "MITL: ";
            child(0);
            break;
        // The operands are the first and last children, with the interval between them: children
        // a, 0, 10 and b print as aU[0;10]b.
        case MITL_UNTIL:
        case MITL_RELEASE:
            child(0);
            text += kind == MITL_UNTIL ? "U[" : "R[";
            child(1);
            text += ';';
            child(2);
            text += ']';
            child(3);
            break;
        case MITL_AND:
            child(0);
            text += "/\\";
            child(1);
            break;
        case MITL_OR:
            child(0);
            text += "\\/";
            child(1);
            break;
        case MITL_NEXT:
            text += "X(";
            child(0);
            text += ')';
            break;
        case MITL_ATOM:
            child(0);
            break;
        case MITL_EXISTS_DYNAMIC:
        case MITL_FORALL_DYNAMIC:
            text += kind == MITL_EXISTS_DYNAMIC ? "exists {" : "forall {";
            child(0);
            text += " : ";
            child(1);
            text += "} ";
            child(2);
            break;
        case SPAWN:
            text += "SPAWN";
            break;
        case EXIT:
            text += "EXIT";
            break;
        case NUMOF:
            text += "numof(";
            child(0);
            text += ')';
            break;
        case FORALL_DYNAMIC:
        case EXISTS_DYNAMIC:
        case SUM_DYNAMIC:
        case FOREACH_DYNAMIC:
            // Child 0 and child 1 stand in the first parentheses and the body, child 2, in the
            // second, for example forall (i : T )( p). The last alternative is reached only by
            // FOREACH_DYNAMIC.
            text += kind == FORALL_DYNAMIC   ? "forall ("
                    : kind == EXISTS_DYNAMIC ? "exists ("
                    : kind == SUM_DYNAMIC    ? "sum ("
                                             : "foreach (";
            child(0);
            text += " : ";
            child(1);
            text += " )( ";
            child(2);
            text += ')';
            break;
        case PROCESS_MEMBER:
            // The children are stored in reverse of the printed order: child 1 goes before the dot
            // and child 0 after it.
            child(1);
            text += '.';
            child(0);
            break;
        // Reached by a kind that has a precedence but no text in the two tables or in this switch.
        // Whatever its ancestors have already appended stays in the caller's string when this
        // throws.
        default:
            throw std::runtime_error("Strange expression");
    }
}

}  // namespace Ardun
