// The scanner's services for the other readers: which words are keywords, and the running source
// position that gives every piece of model text a unique place.
//
// All model and query text of the process is numbered by one running position that only grows: a
// new fragment adds 1, every scanned character adds 1. A builder keeps the span (two positions) of
// what it builds, and the parsed system's position table maps a position back to the fragment's
// path, line and offset. The scanner keeps the position up to date while it reads; the XML reader
// uses the same counter for the elements whose builder operations it calls itself.
#ifndef KALVEX_LANGUAGE_READERS_SCANNER_H
#define KALVEX_LANGUAGE_READERS_SCANNER_H

#include "language/readers/parser_builder.h"

#include <cstdint>
#include <string>

namespace Ardun {

// Syntax bits: which texts a keyword belongs to.
constexpr int oldSyntaxBit = 1;
constexpr int newSyntaxBit = 2;
constexpr int querySyntaxBit = 4;

// The scanner's selections: the bit 8 of the two model selections selects nothing in the scanner.
constexpr int oldModelText = 9;
constexpr int newModelText = 10;
constexpr int queryText = 4;

// True when word is a keyword of a syntax that shares a bit with syntaxBits; the words that the
// scanner never returns as keywords ("control", "simulation", ...) count too.
bool isKeyword(const char* word, int syntaxBits);

// Starts a fragment: the position grows by 1, the offset becomes 0, the line 1 and the path the
// given one; the builder records that position.
void beginFragment(ParserBuilder& builder, const std::string& path);

// Moves over n characters of the current fragment: the builder's span becomes (position,
// position + n), then the offset and the position grow by n.
void advancePosition(ParserBuilder& builder, int n);

// Counts n line breaks just passed and records the position where the new line starts.
void newLines(ParserBuilder& builder, int n);

// The running position: counted in unsigned 32-bit arithmetic, so a long-lived server wraps instead
// of overflowing.
uint32_t currentPosition();

}  // namespace Ardun

#endif
