#include "server/request_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <string_view>

#include "foundation/base/exceptions.h"

namespace {

// The input of one request part, taken in chunks of what the stream buffer already holds, so that
// scanning costs a memchr per chunk rather than a call per character. Characters read past the end of
// the part are handed back. Once keeping text fails (memory ran out, or any other exception), the
// reader goes on discarding up to the part's end, so client data never reaches the command loop as
// commands; `finish` then passes the first failure on.
class RequestInput {
  public:
    explicit RequestInput(std::istream& in) : input(*in.rdbuf()), stream(in) {}

    // The next characters; empty when the input has ended.
    std::string_view nextChunk() {
        try {
            std::streamsize held = input.in_avail();
            if (held <= 0) {
                int character = input.sbumpc();
                if (character == std::char_traits<char>::eof()) {
                    stream.setstate(std::ios::eofbit);
                    return {};
                }
                chunk[0] = static_cast<char>(character);
                return {chunk.data(), 1};
            }
            std::streamsize taken = input.sgetn(chunk.data(), std::min<std::streamsize>(held, chunk.size()));
            return {chunk.data(), static_cast<size_t>(taken)};
        } catch (...) {
            // The input itself failed: a passing fault is read past, a second one ends the request.
            if (failure) std::rethrow_exception(failure);
            failure = std::current_exception();
            return nextChunk();
        }
    }

    // Returns characters of the last chunk that lie beyond the request part.
    void giveBack(std::string_view unread) {
        for (auto character = unread.rbegin(); character != unread.rend(); ++character) {
            if (input.sputbackc(*character) == std::char_traits<char>::eof())
                throw Bug("Request reader could not hand back input it read ahead");
        }
    }

    void keep(std::string& text, std::string_view piece) {
        if (failure) return;
        try {
            text.append(piece);
        } catch (...) {
            failure = std::current_exception();
        }
    }

    void finish() {
        if (failure) std::rethrow_exception(failure);
    }

  private:
    std::streambuf& input;
    std::istream& stream;
    std::array<char, 1 << 14> chunk;
    std::exception_ptr failure;
};

// A line read in pieces: whether its text so far (carriage returns dropped when asked) is exactly ".".
struct LineState {
    size_t length = 0;
    bool isDot = false;

    void add(std::string_view piece) {
        if (piece.empty()) return;
        isDot = length == 0 && piece == ".";
        length += piece.size();
    }
};

// Hands `take` the parts of `piece` between its carriage returns.
template <class Take>
void withoutCarriageReturns(std::string_view piece, Take take) {
    for (;;) {
        size_t carriageReturn = piece.find('\r');
        take(piece.substr(0, carriageReturn));
        if (carriageReturn == std::string_view::npos) return;
        piece.remove_prefix(carriageReturn + 1);
    }
}

void keepWithoutCarriageReturns(RequestInput& input, std::string& text, std::string_view piece) {
    withoutCarriageReturns(piece, [&](std::string_view kept) { input.keep(text, kept); });
}

// Keeps `piece` with its carriage returns dropped, noting it in `line`.
void keepWithoutCarriageReturns(RequestInput& input, std::string& text, LineState& line,
                                std::string_view piece) {
    withoutCarriageReturns(piece, [&](std::string_view kept) {
        line.add(kept);
        input.keep(text, kept);
    });
}

// Appends one whole line, newline included and carriage returns dropped. Empty when the input ended
// before the line began, else whether the line is exactly ".".
std::optional<bool> readWholeLine(RequestInput& input, std::string& text) {
    LineState line;
    bool begun = false;
    for (std::string_view chunk = input.nextChunk(); !chunk.empty(); chunk = input.nextChunk()) {
        begun = true;
        const char* newline = static_cast<const char*>(std::memchr(chunk.data(), '\n', chunk.size()));
        if (newline == nullptr) {
            keepWithoutCarriageReturns(input, text, line, chunk);
            continue;
        }
        size_t end = static_cast<size_t>(newline - chunk.data());
        keepWithoutCarriageReturns(input, text, line, chunk.substr(0, end));
        input.keep(text, "\n");
        input.giveBack(chunk.substr(end + 1));
        return line.isDot;
    }
    if (!begun) return std::nullopt;
    return line.isDot;
}

// Carriage returns are dropped before the text is searched, so a "." ending a "\r\n" line is an end
// mark too.
bool readToEndMark(RequestInput& input, std::string& text) {
    bool afterDot = false;
    for (std::string_view chunk = input.nextChunk(); !chunk.empty(); chunk = input.nextChunk()) {
        size_t position = 0;
        for (;;) {
            if (!afterDot) {
                size_t dot = chunk.find('.', position);
                if (dot == std::string_view::npos) break;
                position = dot + 1;
                afterDot = true;
            }
            position = chunk.find_first_not_of('\r', position);
            if (position == std::string_view::npos) break;
            afterDot = false;
            if (chunk[position] == '\n') {
                keepWithoutCarriageReturns(input, text, chunk.substr(0, position + 1));
                input.giveBack(chunk.substr(position + 1));
                return true;
            }
            // The character after a dot is never the start of an end mark itself.
            ++position;
        }
        keepWithoutCarriageReturns(input, text, chunk);
    }
    return false;
}

std::optional<std::string> readOneLine(std::istream& in, size_t maxLength, bool dropCarriageReturns) {
    RequestInput input(in);
    std::string line;
    LineState state;
    std::string_view chunk = input.nextChunk();
    if (chunk.empty()) {
        input.finish();
        return std::nullopt;
    }
    auto take = [&](std::string_view piece) {
        state.add(piece);
        input.keep(line, piece.substr(0, maxLength - std::min(maxLength, line.size())));
    };
    for (; !chunk.empty(); chunk = input.nextChunk()) {
        size_t end = std::min(chunk.find('\n'), chunk.size());
        if (dropCarriageReturns) {
            withoutCarriageReturns(chunk.substr(0, end), take);
        } else {
            take(chunk.substr(0, end));
        }
        if (end < chunk.size()) {
            input.giveBack(chunk.substr(end + 1));
            break;
        }
    }
    // A "." line is known whole even when keeping it failed, so a request it ends is not run past.
    if (state.isDot) return ".";
    input.finish();
    return line;
}

}  // namespace

std::optional<std::string> readLine(std::istream& in, size_t maxLength) {
    return readOneLine(in, maxLength, false);
}

std::optional<std::string> readRequestLine(std::istream& in, size_t maxLength) {
    return readOneLine(in, maxLength, true);
}

bool readBlock(std::istream& in, std::string& block) {
    RequestInput input(in);
    LineState line;
    // The terminator must lie wholly inside the block, so a "." line right after the command line
    // (whose newline is not part of the block) does not end it.
    bool firstLine = true;
    for (std::string_view chunk = input.nextChunk(); !chunk.empty(); chunk = input.nextChunk()) {
        while (!chunk.empty()) {
            const char* newline = static_cast<const char*>(std::memchr(chunk.data(), '\n', chunk.size()));
            if (newline == nullptr) {
                keepWithoutCarriageReturns(input, block, line, chunk);
                break;
            }
            size_t end = static_cast<size_t>(newline - chunk.data());
            keepWithoutCarriageReturns(input, block, line, chunk.substr(0, end));
            chunk.remove_prefix(end + 1);
            if (line.isDot && !firstLine) {
                input.giveBack(chunk);
                input.finish();
                block.pop_back();
                return true;
            }
            input.keep(block, "\n");
            firstLine = false;
            line = LineState();
        }
    }
    input.finish();
    return false;
}

bool readToEndMark(std::istream& in, std::string& text) {
    RequestInput input(in);
    bool complete = readToEndMark(input, text);
    input.finish();
    return complete;
}

bool readSymbolicStateRequest(std::istream& in, std::string& text) {
    RequestInput input(in);
    bool complete = [&] {
        if (!readToEndMark(input, text)) return false;
        for (;;) {
            std::optional<bool> isDotLine = readWholeLine(input, text);
            if (!isDotLine) return false;
            if (*isDotLine) break;
            if (!readToEndMark(input, text)) return false;
        }
        return readToEndMark(input, text);
    }();
    input.finish();
    return complete;
}
