// What the generated scanner and parser share with the hand-written code around them: the
// process-wide parse state, the token span, the scanner's per-rule actions and the reporting routine.
//
// One parse runs at a time; the entry points of parser.h set this state up before the parse and
// clear it afterwards. Nothing here is for use outside language/readers.
#ifndef KALVEX_LANGUAGE_READERS_PARSER_INTERNALS_H
#define KALVEX_LANGUAGE_READERS_PARSER_INTERNALS_H

#include "language/readers/parser_builder.h"

#include <cstdint>
#include <deque>
#include <string>

// The generated scanner: the next token, its value and span left for the parser.
int ardun_lex();

namespace Ardun {

// A source span in the running position counter: before the first character and after the last.
struct SourceSpan {
    uint32_t first = 0;
    uint32_t last = 2147483647;
};

namespace parsing {

// The identifier text kept by a token value: at most this many characters, always terminated.
constexpr int identifierCapacity = 4000;

struct ParserState {
    ParserBuilder* builder = nullptr;  // receives every operation and report of the running parse
    int pendingStartToken = 0;         // returned by the first token fetch of a parse, then cleared
    int syntax = 0;                    // the scanner's selection: 9 old, 10 new, 4 query text
    std::string savedSourceName;       // source of the last braced transition with an explicit one
    int dimensions = 0;                // open '[' Type ']' dimensions of the declarator being read
    // The texts of the identifiers the running parse has scanned; token values point into them.
    std::deque<std::string> identifierTexts;
};

ParserState& parserState();

// The builder of the running parse.
ParserBuilder& currentBuilder();

// The span of the token last read ({0, 2147483647} before the first).
const SourceSpan& tokenSpan();

// Reports message (as text, cut to 255 characters) at the span of the token last read.
void parserError(const char* message);

// Reports text (cut to 255 characters) at the builder's current span.
void reportAtCurrentSpan(const char* text);

// Scanner input: a copy of text becomes the current buffer, read in normal mode from its start.
void startScanning(const char* text);
void stopScanning();
bool scannerHasInput();

// Runs the generated parser over the current input: 0 accepted, 1 gave up, 2 out of stack.
int runParser();

// Scanner rule actions; each returns the token to hand to the parser.
int takePendingStartToken();
void advanceOverMatch(int length);
int scanIdentifier(const char* text, int length);
int scanInteger(const char* text, int length);
int scanFloating(const char* text);
int unknownSymbol();
bool inQueryText();
bool inOldText();
[[noreturn]] void scannerFailure(const char* message);

}  // namespace parsing
}  // namespace Ardun

#endif
