// What the scanner does with a match: the span and position update that every match makes, and the
// tokens and values of identifiers, numbers and characters that start no token.
#include "generated_grammar.h"
#include "language/model/front_end_exceptions.h"
#include "language/readers/keywords.h"
#include "language/readers/parser_internals.h"
#include "language/readers/scanner.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace Ardun::parsing {

int takePendingStartToken() {
    ParserState& state = parserState();
    const int token = state.pendingStartToken;
    state.pendingStartToken = 0;
    return token;
}

void advanceOverMatch(int length) {
    ardun_lloc.first = currentPosition();
    advancePosition(currentBuilder(), length);
    ardun_lloc.last = currentPosition();
}

bool inQueryText() {
    return (parserState().syntax & querySyntaxBit) != 0;
}

bool inOldText() {
    return (parserState().syntax & oldSyntaxBit) != 0;
}

int scanIdentifier(const char* text, int length) {
    const Keyword* keyword = lookupKeyword(text, static_cast<size_t>(length));
    if (keyword != nullptr && !keyword->neverReturned && (keyword->syntax & parserState().syntax) != 0) {
        if (keyword->token == T_CONST && inOldText()) return T_OLDCONST;
        return keyword->token;
    }
    if (length > identifierCapacity) parserError("$Identifier_is_too_long._Limit_length_is_4000.");
    const bool isType = currentBuilder().isTypeName(text);
    const size_t kept = length > identifierCapacity ? identifierCapacity : static_cast<size_t>(length);
    std::deque<std::string>& texts = parserState().identifierTexts;
    texts.emplace_back(text, kept);
    ardun_lval.text = texts.back().c_str();
    return isType ? T_TYPENAME : T_ID;
}

// Decimal digits, never octal; the value saturates at the largest int and a number that does not
// print back as written is an overflow. 2147483648 is only valid after a minus sign, so it gets its
// own token.
int scanInteger(const char* text, int length) {
    int start = 0;
    while (start < length && text[start] == '0')
        ++start;
    const std::string digits(text + start, static_cast<size_t>(length - start));
    if (digits.empty()) {
        ardun_lval.number = 0;
        return T_NAT;
    }
    if (digits == "2147483648") return T_POS_NEG_MAX;
    int64_t value = 0;
    for (char digit : digits) {
        value = value * 10 + (digit - '0');
        if (value > INT32_MAX) {
            value = INT32_MAX;
            break;
        }
    }
    ardun_lval.number = static_cast<int32_t>(value);
    if (std::to_string(value) != digits) {
        parserError("$Overflow");
        return T_ERROR;
    }
    return T_NAT;
}

int scanFloating(const char* text) {
    ardun_lval.floating = std::strtod(text, nullptr);
    return T_FLOATING;
}

int unknownSymbol() {
    parserError("$Unknown_symbol");
    return T_ERROR;
}

// The scanner's buffer layer fails only when memory runs out; its messages name the functions by
// the scanner's own prefix.
void scannerFailure(const char* message) {
    std::string text = message;
    const size_t at = text.find("yy");
    if (at != std::string::npos) text.replace(at, 2, "ardun_");
    throw TypeException(text);
}

}  // namespace Ardun::parsing
