// Writers of reply bodies. A "." at the start of a line ends a reply, so every "." inside escaped text
// is doubled on the wire; the client halves them again.
#ifndef KALVEX_SERVER_REPLY_WRITER_H
#define KALVEX_SERVER_REPLY_WRITER_H

#include <ostream>
#include <string_view>

// Writes the text unchanged.
void writeText(std::ostream& out, std::string_view text);

// Writes the text with every "." doubled and nothing after it.
void writeEscapedText(std::ostream& out, std::string_view text);

// Writes the text with every "." doubled, then the terminator ".\n" straight after its last
// character (no newline is added in between).
void writeEscaped(std::ostream& out, std::string_view text);

// An error reply: "error\n", then the message escaped and terminated.
void writeErrorReply(std::ostream& out, std::string_view message);

#endif
