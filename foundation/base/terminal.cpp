/*
 * Shows progress as one turning character that each call overwrites, and writes nothing when the
 * stream is no terminal or TERM was "dumb" at startup.
 */
#include "foundation/base/terminal.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace base {

bool isDumbTerminal(const char* term) {
    return term != nullptr && strcmp(term, "dumb") == 0;
}

const bool dumbTerminal = isDumbTerminal(getenv("TERM"));

void spin(FILE* stream) {
    static constexpr char turningBar[] = "|/-\\";
    static unsigned turns = 0;
    if (dumbTerminal || !isatty(fileno(stream))) return;
    fprintf(stream, "%c\b", turningBar[turns++ % 4]);
    fflush(stream);
}

}  // namespace base
