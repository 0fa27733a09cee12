// Readers of the request text that follows a command line: lines, blocks ended by a "." line, and
// texts ended by an end mark. They only frame a request; its contents are read by the command that
// owns it. Each reader consumes exactly one request part, also when the part turns out to be bad, so
// client data never reaches the command loop as commands: when memory runs out or any other exception
// is thrown while a part is read, the reader discards the rest of the part and then passes the first
// failure on. The readers take what the stream buffer holds in chunks and hand back what lies beyond
// the part, so the buffer must accept characters put back from its current get area.
#ifndef KALVEX_SERVER_REQUEST_READER_H
#define KALVEX_SERVER_REQUEST_READER_H

#include <cstddef>
#include <istream>
#include <optional>
#include <string>

constexpr size_t maxCommandLineLength = 99;
constexpr size_t maxOptionLineLength = 98;

// Reads one line and consumes its newline; a longer line is cut to maxLength characters and the rest
// of it is consumed. A last line without a newline is still a line. Empty when the input has ended.
// A line that is exactly "." is returned even when a failure happened while it was read, since it
// lost nothing. A command line keeps its carriage returns: "quit\r" is no command.
std::optional<std::string> readLine(std::istream& in, size_t maxLength);

// The same for a line inside a request, whose carriage returns are dropped before it is measured, so
// that "\r\n" line ends read as "\n" and ".\r" ends a request as "." does.
std::optional<std::string> readRequestLine(std::istream& in, size_t maxLength);

// Appends one block to `block`: the text up to a line that is exactly ".", ending with the newline
// before that line. Carriage returns are dropped wherever they stand, so "\r\n" line ends read as
// "\n". A "." line straight after the command line is block text, not its end. False when the input
// ends first; what was read stays in `block`.
bool readBlock(std::istream& in, std::string& block);

// Appends the text up to and including the next end mark: a "." directly followed by a newline, once
// carriage returns are dropped (they are not kept either). In "..\n" the second dot is no end mark,
// because the search goes on after the character that follows a dot. False when the input ends first.
bool readToEndMark(std::istream& in, std::string& text);

// Appends a symbolic state as the client sends it: the locations up to an end mark, then clock
// constraints (a line, then text up to an end mark) until a line that is exactly ".", then the
// variables up to an end mark; carriage returns are dropped throughout. False when the input ends
// first.
bool readSymbolicStateRequest(std::istream& in, std::string& text);

#endif
