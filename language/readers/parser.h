// The entry points of the text parser: one fragment of a model, or a block of queries, read into
// calls on a builder.
//
// A part code selects what the fragment is (the XML reader's label and declaration kinds, a whole
// text model, queries); the parser feeds the matching start token first, so one grammar serves them
// all. Syntax errors and the type errors that builder operations raise are reported through the
// builder; any other exception leaves the entry point, which still releases its scanner buffer and
// its hold on the builder. One parse runs at a time, and no builder operation may start another.
//
// Part codes: 0 whole text model (fires modelDone), 1 declarations, 2 local declarations of a
// process, 3 instantiations, 4 system definition, 5 template parameters, 6 location invariant
// (leaves its expression), 7 exponential rate (leaves it), 8 select label, 9 guard (procGuard),
// 10 synchronisation, 11 assignment (procUpdate), 12 one expression (leaves it), 13 expression list
// (leaves it), 14 queries, 15 one process in text form, 16 probability weight (procProb), 17 chart
// instance line, 18 chart message, 19 chart update (procLscUpdate), 20 chart condition
// (procCondition). Any other code is a syntax error at the first token.
#ifndef KALVEX_LANGUAGE_READERS_PARSER_H
#define KALVEX_LANGUAGE_READERS_PARSER_H

#include "language/readers/parser_builder.h"

#include <string>

namespace Ardun {

// Parses text (terminated) as the fragment of the part code, in the new syntax or the old one, at
// the path xpath. 0 when the text was accepted (errors it recovered from are reported through the
// builder), -1 when the parser gave up or ran out of stack.
int parseFragment(const char* text, ParserBuilder& builder, bool newSyntax, int partCode,
                  const std::string& xpath);

// Parses text as queries, one per line; each complete query ends with the builder's property().
// 0 or -1 as above.
int parsePropertyText(const char* text, ParserBuilder& builder);

// The two above without their own input: they read the scanner's current input, an empty text
// when there is none.
int parsePart(ParserBuilder& builder, bool newSyntax, int partCode, const std::string& xpath);
int parseProperties(ParserBuilder& builder);

// Forgets the source location that a shorthand transition ("-> b { }") takes from the last braced
// transition. A model load begins with it: a whole text model clears it itself, the XML reader
// before each document.
void clearSavedSourceName();

}  // namespace Ardun

#endif
