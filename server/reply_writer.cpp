/*
 * Writes reply bodies piece by piece, so a text is never copied whole before it is sent, and
 * builds the error reply on the same escaping.
 */
#include "server/reply_writer.h"

void writeText(std::ostream& out, std::string_view text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void writeEscapedText(std::ostream& out, std::string_view text) {
    while (!text.empty()) {
        size_t dot = text.find('.');
        if (dot == std::string_view::npos) {
            writeText(out, text);
            return;
        }
        // The piece ends with its own dot and the put adds the second: "a.b" goes out as "a.", "."
        // and "b".
        writeText(out, text.substr(0, dot + 1));
        out.put('.');
        text.remove_prefix(dot + 1);
    }
}

void writeEscaped(std::ostream& out, std::string_view text) {
    writeEscapedText(out, text);
    writeText(out, ".\n");
}

void writeErrorReply(std::ostream& out, std::string_view message) {
    writeText(out, "error\n");
    writeEscaped(out, message);
}
