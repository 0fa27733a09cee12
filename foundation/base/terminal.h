// Terminal awareness for interactive debugging output.
#ifndef KALVEX_FOUNDATION_BASE_TERMINAL_H
#define KALVEX_FOUNDATION_BASE_TERMINAL_H

#include <cstdio>

namespace base {

// True for a TERM value of exactly "dumb"; false for any other value and for an unset TERM (null).
bool isDumbTerminal(const char* term);

// Computed from the environment once, before the program starts its work.
extern const bool dumbTerminal;

// Writes the next character of a turning bar and a backspace when the stream is a terminal that is
// not dumb.
void spin(FILE* stream);

}  // namespace base

#endif
