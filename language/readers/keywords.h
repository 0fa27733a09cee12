// The keyword table of the scanner: each word with its token and the syntaxes it belongs to.
#ifndef KALVEX_LANGUAGE_READERS_KEYWORDS_H
#define KALVEX_LANGUAGE_READERS_KEYWORDS_H

#include <cstddef>

namespace Ardun {

struct Keyword {
    const char* word;
    int token;
    int syntax;          // syntax bits of scanner.h
    bool neverReturned;  // scans as an identifier; a keyword only for isKeyword
};

// The entry whose word is exactly the given text, or null.
const Keyword* lookupKeyword(const char* word, size_t length);

}  // namespace Ardun

#endif
