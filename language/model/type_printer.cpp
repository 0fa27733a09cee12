// The two texts of a type: the structural text used in messages, and the declaration text with which
// a parsed system prints its declarations back as model text.
#include "language/model/type.h"

#include "language/model/expression.h"

#include <ostream>

namespace Ardun {

namespace {

// The word of a kind in the structural text; null where the kind prints as its number.
const char* structuralWord(nodekind_t kind) {
    // The two tables are kept separately because their words can differ: CHANNEL is "channel" here
    // and "chan" in declarationWord, and LOCATION or FRACTION has a word only here. A new kind
    // falls to the default, and so prints as a number, until it is given a case.
    switch (kind) {
        case RATE:
            return "rate";
        case FRACTION:
            return "fraction";
        case CONSTANT:
            return "const";
        case ARRAY_INDEX:
            return "array";
        case UNKNOWN:
            return "unknown";
        case VOID_TYPE:
            return "void";
        case CLOCK:
            return "clock";
        case INT:
            return "int";
        case DOUBLE:
            return "double";
        case BOOL:
            return "bool";
        case SCALAR:
            return "scalar";
        case LOCATION:
            return "location";
        case CHANNEL:
            return "channel";
        case COST:
            return "cost";
        case INVARIANT:
            return "invariant";
        case INVARIANT_WITH_RATE:
            return "invariant with rate";
        case GUARD:
            return "guard";
        case DIFF:
            return "diff";
        case CONSTRAINT:
            return "constraint";
        case FORMULA:
            return "formula";
        case BRANCHPOINT:
            return "branchpoint";
        case TIGRAPH:
            return "TIgraph";
        case INSTANCE_LINE:
            return "instance line";
        case MESSAGE:
            return "message";
        case CONDITION:
            return "condition";
        case UPDATE:
            return "update";
        case RANGE:
            return "range";
        case LABEL:
            return "label";
        case RECORD:
            return "struct";
        case REF:
            return "ref";
        case URGENT:
            return "urgent";
        case COMMITTED:
            return "committed";
        case BROADCAST:
            return "broadcast";
        case TYPEDEF:
            return "def";
        case PROCESS:
            return "process";
        case INSTANCE:
            return "instance";
        case META:
            return "meta";
        case FUNCTION:
            return "function";
        case LSC_INSTANCE:
            return "LSC instance";
        case PROCESSVAR:
            return "PROCESSVAR";
        default:
            return nullptr;
    }
}

// The word of a kind in the declaration text; null where the kind prints as its number.
const char* declarationWord(nodekind_t kind) {
    // RANGE, ARRAY_INDEX, LABEL and TYPEDEF have no case because toDeclarationString handles them
    // in branches of its own and does not look up a word for them.
    switch (kind) {
        case RATE:
            return "rate";
        case CONSTANT:
            return "const";
        case UNKNOWN:
            return "unknown";
        case VOID_TYPE:
            return "void";
        case CLOCK:
            return "clock";
        case INT:
            return "int";
        case DOUBLE:
            return "double";
        case BOOL:
            return "bool";
        case SCALAR:
            return "scalar";
        case CHANNEL:
            return "chan";
        case COST:
            return "cost";
        case INVARIANT:
            return "invariant";
        case GUARD:
            return "guard";
        case DIFF:
            return "diff";
        case CONSTRAINT:
            return "constraint";
        case FORMULA:
            return "formula";
        case RECORD:
            return "struct";
        case REF:
            return "ref";
        case URGENT:
            return "urgent";
        case COMMITTED:
            return "committed";
        case BROADCAST:
            return "broadcast";
        case PROCESS:
            return "process";
        case INSTANCE:
            return "instance";
        case META:
            return "meta";
        case FUNCTION:
            return "function";
        default:
            return nullptr;
    }
}

std::string wordOrNumber(const char* word, nodekind_t kind) {
    // The null test has to come first, since building a std::string from a null pointer is
    // undefined. A kind with the value 42 and no word gives "type(42)".
    return word != nullptr ? std::string(word) : "type(" + std::to_string(static_cast<int32_t>(kind)) + ")";
}

// An array size declared as N is the range 0 .. N - 1; gives N, or the empty expression for any
// other size type.
expression_t declaredArraySize(const type_t& sizeType) {
    // For a size declared as 5 the upper bound is 5 - 1, a SUBTRACT with 5 as child 0 and 1 as
    // child 1, so the result is 5.
    const expression_t upper = sizeType.getRange().second;
    // The upper bound of a size type int[0,3] is the literal 3 and no subtraction, so the caller
    // gets the empty expression and prints the size as a type.
    if (upper.empty() || upper.getKind() != SUBTRACT) return expression_t();
    const expression_t one = upper[1];
    // The kinds are shared with types, so CONSTANT here means a literal and not a const wrapper.
    // It is tested before getValue, so that a value is read only from a literal. N - 2 is turned
    // away too, because N would not be its size.
    if (one.getKind() != CONSTANT || one.getValue() != 1) return expression_t();
    return upper[0];
}

}  // namespace

std::string type_t::toString() const {
    // A null handle gives the bare word, while an UNKNOWN node with neither expression nor
    // children gives "(unknown)". The test must precede the accessors below, which need a node.
    if (node == nullptr) return "unknown";
    const expression_t bound = getExpression();
    // A bound holder has the kind UNKNOWN, so without this early return a bound would print as
    // "(unknown)" and its expression would be lost.
    if (!bound.empty()) {
        std::string quoted = "\"";
        quoted += bound.toString(false);
        quoted += '"';
        return quoted;
    }
    std::string text = "(";
    text += wordOrNumber(structuralWord(getKind()), getKind());
    // The children of int[0,3] are the base and the two bound holders, which gives (range (int)
    // "0" "3"). A record with a clock field x gives (struct x:(clock)).
    for (uint32_t i = 0; i < size(); ++i) {
        text += ' ';
        if (!getLabel(i).empty()) text += getLabel(i) + ":";
        text += get(i).toString();
    }
    return text + ")";
}

std::string type_t::toDeclarationString() const {
    if (node == nullptr) return "unknown";
    // Bounds are written by the RANGE branch from getRange, so a holder contributes no text of its
    // own.
    if (!getExpression().empty()) return "";
    switch (getKind()) {
        case RANGE: {
            std::string text = get(0).toDeclarationString();
            const auto [lower, upper] = getRange();
            // A plain int carries the lower bound -32767 and prints as int alone, while the bounds
            // 0 and 3 give int[0,3]. The emptiness test comes first so that getValue is not asked
            // of an empty expression.
            if (!lower.empty() && lower.getValue() != -32767) {
                text += '[';
                text += lower.toString(false);
                text += ',';
                text += upper.toString(false);
                text += ']';
            }
            return text;
        }
        case ARRAY_INDEX: {
            // Dimensions are written outermost first, as declared: an array of 3 arrays of 4 ints is
            // int[3][4], so the nested element arrays give their dimensions after this one.
            std::string dimensions;
            // The nested arrays are walked in a loop because recursion would put the inner
            // dimension first: an array of 3 arrays of 4 ints would come out as int[4][3].
            type_t array = *this;
            while (array.getKind() == ARRAY_INDEX) {
                const type_t sizeType = array.get(1);
                const expression_t declaredSize = declaredArraySize(sizeType);
                // A size given as a type (a named range) prints as that type.
                dimensions += "[";
                dimensions +=
                    declaredSize.empty() ? sizeType.toDeclarationString() : declaredSize.toString(false);
                dimensions += "]";
                array = array.get(0);
            }
            // The loop stops at the first node that is not an array, so a LABEL element gives its
            // name, followed by the dimensions collected so far.
            return array.toDeclarationString() + dimensions;
        }
        case LABEL:
            // The name stands for the type here, so the structure below a LABEL is not printed.
            return getLabel(0);
        case TYPEDEF:
            return "typedef " + get(0).toDeclarationString() + " " + getLabel(0);
        default: {
            // A wrapper has a single unlabelled child, so CONSTANT over a plain int becomes
            // "const", a space and "int". Nested wrappers repeat this from the outside in.
            std::string text = wordOrNumber(declarationWord(getKind()), getKind());
            for (uint32_t i = 0; i < size(); ++i) {
                text += ' ';
                if (!getLabel(i).empty()) text += getLabel(i) + ":";
                text += get(i).toDeclarationString();
            }
            return text;
        }
    }
}

std::ostream& operator<<(std::ostream& out, const type_t& type) {
    // Streaming gives the structural text, also for a null type; the declaration text has to be
    // asked for by calling toDeclarationString.
    return out << type.toString();
}

}  // namespace Ardun
