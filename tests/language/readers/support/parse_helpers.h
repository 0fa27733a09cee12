// Runs one fragment or query text through the parser into a recording builder.
#ifndef KALVEX_TESTS_LANGUAGE_READERS_SUPPORT_PARSE_HELPERS_H
#define KALVEX_TESTS_LANGUAGE_READERS_SUPPORT_PARSE_HELPERS_H

#include "language/readers/parser.h"
#include "support/recording_builder.h"

#include <string>

namespace Ardun::testing {

struct Parsed {
    int status = 0;
    RecordingBuilder builder;
};

inline Parsed parseText(int partCode, const std::string& text, bool newSyntax = true) {
    Parsed parsed;
    parsed.status = parseFragment(text.c_str(), parsed.builder, newSyntax, partCode, "");
    return parsed;
}

inline Parsed parseQueries(const std::string& text) {
    Parsed parsed;
    parsed.status = parsePropertyText(text.c_str(), parsed.builder);
    return parsed;
}

// The operations without spans, joined by ' '.
inline std::string operationsOf(int partCode, const std::string& text, bool newSyntax = true) {
    return parseText(partCode, text, newSyntax).builder.operations();
}

}  // namespace Ardun::testing

#endif
