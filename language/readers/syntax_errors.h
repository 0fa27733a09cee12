// The parser's messages as the front end reports them: message keys beginning with "$", with the
// names of terminals put in where a syntax error names them.
#ifndef KALVEX_LANGUAGE_READERS_SYNTAX_ERRORS_H
#define KALVEX_LANGUAGE_READERS_SYNTAX_ERRORS_H

#include <string>

namespace Ardun {

// The number of terminals of the grammar, $end, error and $undefined included.
constexpr int terminalNameCount = 196;

// The name of the terminal with the given symbol number ("$end", "T_ID", "';'").
const char* terminalName(int symbol);

// The key of one of the parser's English messages ("memory exhausted" -> "$memory_exhausted"); a
// text that is none of them is returned unchanged.
const char* translateMessage(const char* english);

// "$syntax_error: $unexpected T_ID, $expecting $end": the look-ahead and up to four expected
// terminals; with count 0 the short form naming only the look-ahead.
std::string composeSyntaxError(int unexpected, const int* expected, int count);

}  // namespace Ardun

#endif
