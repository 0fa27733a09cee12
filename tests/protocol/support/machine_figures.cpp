/*
 * Cuts the request and the expected reply into lines and judges a reply line by its neighbours:
 * the line before marks a progress line, the lines on both sides a getSystemInfo reply. The first
 * literal figure found ends the search and is worded by refusal. No state is kept between calls;
 * the pieces are views into the caller's text, and only the refusal is a string of its own.
 */
#include "support/machine_figures.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// Gives at least one part, and an empty one between adjacent separators or after a trailing one:
// "a\n" cut at newlines gives "a" and "".
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// The empty check is needed because all_of holds for an empty range. "<number>", "-1" and "1.5"
// are no figures.
bool isFigure(std::string_view token) {
    return !token.empty() && std::all_of(token.begin(), token.end(),
                                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::string refusal(size_t line, std::string_view figure, std::string_view where, std::string_view why) {
    return "line " + std::to_string(line + 1) + " holds the literal figure " + std::string(figure) + " in " +
           std::string(where) + ": " + std::string(why) +
           ", so the transcript would pass only on the machine that wrote it; write <number> there";
}

}  // namespace

std::optional<std::string> findMachineFigure(std::string_view request, std::string_view expectedReply) {
    const std::vector<std::string_view> requestLines = split(request, '\n');
    const bool asksSystemInfo =
        std::find(requestLines.begin(), requestLines.end(), "getSystemInfo") != requestLines.end();
    const std::vector<std::string_view> lines = split(expectedReply, '\n');
    // Starting at 1 and stopping before the last piece keeps both neighbours in range. Adding to
    // line, not subtracting from the size, avoids unsigned wrap-around.
    for (size_t line = 1; line + 1 < lines.size(); ++line) {
        const std::vector<std::string_view> fields = split(lines[line], ' ');
        if (lines[line - 1] == "progress") {
            // The first field is the load, a count of states; the others are memory and times.
            for (size_t field = 1; field < fields.size(); ++field)
                if (isFigure(fields[field]))
                    return refusal(line, fields[field], "a progress line",
                                   "its fields after the first are the memory and the times of the machine");
            continue;
        }
        if (!asksSystemInfo || lines[line - 1] != "ok" || lines[line + 1] != "." || fields.size() != 3)
            continue;
        const bool systemInfoShape = std::all_of(fields.begin(), fields.end(), [](std::string_view field) {
            return field == "<number>" || isFigure(field);
        });
        // One field of another kind means that some other command's reply merely has three fields,
        // so its digits may stay.
        if (!systemInfoShape) continue;
        for (std::string_view field : fields)
            if (isFigure(field))
                return refusal(line, field, "a getSystemInfo reply",
                               "its figures are the memory of the machine");
    }
    return std::nullopt;
}
