// Syntax-error messages: the parser's English texts mapped to message keys, and the terminal names
// that a message puts in for each %s.
#include "language/readers/syntax_errors.h"

#include "language/readers/parser_internals.h"

#include <cstring>
#include <iterator>

namespace Ardun {

namespace {

// Indexed by the grammar's symbol numbers: the order is that of the terminal declarations.
const char* const terminalNames[] = {
    "$end",
    "error",
    "$undefined",
    "T_ASSIGNMENT",
    "T_ASSPLUS",
    "T_ASSMINUS",
    "T_ASSMULT",
    "T_ASSDIV",
    "T_ASSMOD",
    "T_ASSOR",
    "T_ASSAND",
    "T_ASSXOR",
    "T_ASSLSHIFT",
    "T_ASSRSHIFT",
    "T_EXCLAM",
    "T_INCREMENT",
    "T_DECREMENT",
    "T_PLUS",
    "T_MINUS",
    "T_MULT",
    "T_DIV",
    "T_MOD",
    "T_OR",
    "T_XOR",
    "T_LSHIFT",
    "T_RSHIFT",
    "T_BOOL_AND",
    "T_BOOL_OR",
    "T_KW_AND",
    "T_KW_OR",
    "T_KW_XOR",
    "T_KW_IMPLY",
    "T_KW_NOT",
    "T_SUP",
    "T_INF",
    "T_COS",
    "T_SIN",
    "T_EXP",
    "T_LOG",
    "T_SQRT",
    "T_RANDOM",
    "T_LN",
    "T_FABS",
    "T_POW",
    "T_CEIL",
    "T_FLOOR",
    "T_FORALL",
    "T_EXISTS",
    "T_FOREACH",
    "T_SUM",
    "T_LT",
    "T_LEQ",
    "T_EQ",
    "T_NEQ",
    "T_GEQ",
    "T_GT",
    "T_FOR",
    "T_WHILE",
    "T_DO",
    "T_BREAK",
    "T_CONTINUE",
    "T_SWITCH",
    "T_IF",
    "T_ELSE",
    "T_CASE",
    "T_DEFAULT",
    "T_RETURN",
    "T_ASSERT",
    "T_PRIORITY",
    "T_TYPEDEF",
    "T_STRUCT",
    "T_CONST",
    "T_OLDCONST",
    "T_URGENT",
    "T_BROADCAST",
    "T_TRUE",
    "T_FALSE",
    "T_META",
    "T_SYSTEM",
    "T_PROCESS",
    "T_STATE",
    "T_BRANCH",
    "T_COMMIT",
    "T_INIT",
    "T_TRANS",
    "T_SELECT",
    "T_GUARD",
    "T_SYNC",
    "T_ASSIGN",
    "T_BEFORE",
    "T_AFTER",
    "T_PROGRESS",
    "T_ARROW",
    "T_UNCONTROL_ARROW",
    "T_IO",
    "T_LABELS",
    "T_DEADLOCK",
    "T_EF",
    "T_EG",
    "T_AF",
    "T_AG",
    "T_LEADSTO",
    "T_RESULTSET",
    "T_EF_PLUS",
    "T_AG_PLUS",
    "T_EF_MULT",
    "T_AG_MULT",
    "T_SCENARIO",
    "T_CONTROL",
    "T_CONTROL_T",
    "T_SIMULATION",
    "T_CONTROLSMC",
    "T_SIMULATE",
    "T_CONSISTENCY",
    "T_SPECIFICATION",
    "T_IMPLEMENTATION",
    "T_REFINEMENT",
    "T_GANTT",
    "T_PMAX",
    "T_PROBA",
    "T_DIAMOND",
    "T_BOX",
    "T_HASH",
    "T_ERROR",
    "T_ID",
    "T_TYPENAME",
    "T_NAT",
    "T_FLOATING",
    "T_POS_NEG_MAX",
    "T_BOOL",
    "T_INT",
    "T_CHAN",
    "T_CLOCK",
    "T_VOID",
    "T_SCALAR",
    "T_DOUBLE",
    "T_NEW",
    "T_NEW_DECLARATION",
    "T_NEW_LOCAL_DECL",
    "T_NEW_INST",
    "T_NEW_SYSTEM",
    "T_NEW_PARAMETERS",
    "T_NEW_INVARIANT",
    "T_NEW_GUARD",
    "T_NEW_SYNC",
    "T_NEW_ASSIGN",
    "T_NEW_SELECT",
    "T_EXPONENTIALRATE",
    "T_OLD",
    "T_OLD_DECLARATION",
    "T_OLD_LOCAL_DECL",
    "T_OLD_INST",
    "T_OLD_PARAMETERS",
    "T_OLD_INVARIANT",
    "T_OLD_GUARD",
    "T_OLD_ASSIGN",
    "T_PROPERTY",
    "T_EXPRESSION",
    "T_EXPRESSION_LIST",
    "T_TEXT_PROCESS",
    "T_PROBABILITY",
    "T_INSTANCELINE",
    "T_MESSAGE",
    "T_UPDATE",
    "T_CONDITION",
    "T_MITL_AND",
    "T_MITL_OR",
    "T_MITL_NEXT",
    "T_DYNAMIC",
    "T_SPAWN",
    "T_EXIT",
    "T_NUMOF",
    "'A'",
    "'M'",
    "'U'",
    "'W'",
    "'R'",
    "'?'",
    "':'",
    "'&'",
    "T_MAX",
    "T_MIN",
    "UOPERATOR",
    "'('",
    "')'",
    "'['",
    "']'",
    "'.'",
    "'\\''",
    "';'",
    "','",
    "'{'",
    "'}'",
    "'E'",
    "'\\n'",
    "'\\\\'",
};
// Ties the table to the constant that terminalName uses as its upper bound, so adding a terminal
// means changing both. It checks the number of entries, not their order: two swapped names would
// still compile and give wrong messages.
static_assert(std::size(terminalNames) == terminalNameCount);

// One row of the translation table. An exact match on the whole text is required, so a message
// that already has names put in for its %s finds no row.
struct MessageKey {
    // Must equal strlen(english), 12 for "syntax error"; with any other value the row can't match.
    int length;
    const char* english;
    // Holds as many %s as english, in the same order, because composeSyntaxError fills them by
    // position.
    const char* key;
};

// Sorted by length; the English text is only a lookup key.
const MessageKey parserMessageKeys[] = {
    {12, "syntax error", "$syntax_error"},
    {16, "memory exhausted", "$memory_exhausted"},
    {27, "syntax error, unexpected %s", "$syntax_error: $unexpected %s"},
    {28, "syntax error: cannot back up", "$syntax_error: $cannot_back_up"},
    {41, "syntax error, unexpected %s, expecting %s", "$syntax_error: $unexpected %s, $expecting %s"},
    {47, "syntax error, unexpected %s, expecting %s or %s",
     "$syntax_error: $unexpected %s, $expecting %s $or %s"},
    {53, "syntax error, unexpected %s, expecting %s or %s or %s",
     "$syntax_error: $unexpected %s, $expecting %s $or %s $or %s"},
    {59, "syntax error, unexpected %s, expecting %s or %s or %s or %s",
     "$syntax_error: $unexpected %s, $expecting %s $or %s $or %s $or %s"},
};

// The English format for a message with the look-ahead and count expected terminals.
const char* const syntaxErrorFormats[] = {
    "syntax error, unexpected %s",
    "syntax error, unexpected %s, expecting %s",
    "syntax error, unexpected %s, expecting %s or %s",
    "syntax error, unexpected %s, expecting %s or %s or %s",
    "syntax error, unexpected %s, expecting %s or %s or %s or %s",
};

}  // namespace

const char* terminalName(int symbol) {
    // Valid numbers run from 0 to terminalNameCount - 1, so -1 and 196 both give "$undefined"
    // instead of reading outside the table.
    if (symbol < 0 || symbol >= terminalNameCount) return "$undefined";
    return terminalNames[symbol];
}

// The result is either a string literal from the table or the argument itself, so in the second
// case it lives no longer than english does.
const char* translateMessage(const char* english) {
    const int length = static_cast<int>(std::strlen(english));
    for (const MessageKey& row : parserMessageKeys) {
        // The length is compared first, which spares strcmp on rows that can't match; the lengths
        // in the table all differ, so at most one row gets that far.
        if (row.length == length && std::strcmp(row.english, english) == 0) return row.key;
    }
    return english;
}

// Picks the English format by count, translates it to its key, then fills in the terminal names.
// count must be 0 to 4, since it indexes the five formats and names has five slots; expected must
// hold count symbols and isn't read when count is 0.
std::string composeSyntaxError(int unexpected, const int* expected, int count) {
    // Slot 0 is the look-ahead and slots 1 to count are the expected terminals, matching the order
    // of the %s in each format.
    const char* names[5] = {terminalName(unexpected)};
    for (int i = 0; i < count; ++i)
        names[i + 1] = terminalName(expected[i]);
    // Each %s is replaced in order; nothing else in the key is touched, so a name never acts as a
    // format.
    const std::string key = translateMessage(syntaxErrorFormats[count]);
    // With unexpected 3 and expected {0}, count is 1 and the key "$syntax_error: $unexpected %s,
    // $expecting %s" becomes "$syntax_error: $unexpected T_ASSIGNMENT, $expecting $end".
    std::string message;
    int next = 0;
    for (size_t i = 0; i < key.size(); ++i) {
        // next <= count keeps the read within the slots filled above; a %s beyond them would be
        // copied as plain text.
        if (key[i] == '%' && i + 1 < key.size() && key[i + 1] == 's' && next <= count) {
            message += names[next++];
            // Steps over the 's', as the loop's own increment covers just the '%'.
            ++i;
        } else {
            message += key[i];
        }
    }
    return message;
}

namespace parsing {

// Reports at whatever span the builder holds, so a caller that needs another position must set it
// first, as parserError does.
void reportAtCurrentSpan(const char* text) {
    // The builders' own reports keep at most 255 characters; the parser keeps the same limit.
    constexpr size_t limit = 255;
    // strnlen stops at the limit, so a text of 300 characters is cut to its first 255 and a
    // shorter one is kept whole.
    currentBuilder().reportError(std::string(text, strnlen(text, limit)));
}

// Moves the builder to the span of the current token before reporting, since the report takes its
// position from the builder. The message is passed on as it comes, without translateMessage.
void parserError(const char* message) {
    const SourceSpan& span = tokenSpan();
    currentBuilder().setCurrentSpan(static_cast<int>(span.first), static_cast<int>(span.last));
    reportAtCurrentSpan(message);
}

}  // namespace parsing
}  // namespace Ardun
