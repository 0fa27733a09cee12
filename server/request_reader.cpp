#include "server/request_reader.h"

#include <algorithm>
#include <exception>
#include <string_view>

namespace {

constexpr int endOfInput = std::char_traits<char>::eof();

int nextCharacter(std::istream& in) {
    int character = in.rdbuf()->sbumpc();
    if (character == endOfInput) in.setstate(std::ios::eofbit);
    return character;
}

// Appends one whole line, newline included. False when the input has ended before the line began.
bool readWholeLine(std::istream& in, std::string& text, std::string& line) {
    line.clear();
    int character = nextCharacter(in);
    if (character == endOfInput) return false;
    while (character != endOfInput && character != '\n') {
        line.push_back(static_cast<char>(character));
        character = nextCharacter(in);
    }
    text += line;
    if (character == '\n') text.push_back('\n');
    return true;
}

}  // namespace

std::optional<std::string> readLine(std::istream& in, size_t maxLength) {
    int character = nextCharacter(in);
    if (character == endOfInput) return std::nullopt;
    std::string line;
    while (character != endOfInput && character != '\n') {
        if (line.size() < maxLength) line.push_back(static_cast<char>(character));
        character = nextCharacter(in);
    }
    return line;
}

namespace {

// Consumes the rest of a block whose text could not be kept, up to and including its terminator.
// `window` holds the last (up to three) characters read, so a terminator already begun is found.
void discardRestOfBlock(std::istream& in, std::string_view window) {
    char last[3] = {0, 0, 0};
    size_t held = std::min<size_t>(window.size(), 3);
    for (size_t i = 0; i < held; ++i)
        last[3 - held + i] = window[window.size() - held + i];
    for (int character = nextCharacter(in); character != endOfInput; character = nextCharacter(in)) {
        if (character == '\r') continue;
        last[0] = last[1];
        last[1] = last[2];
        last[2] = static_cast<char>(character);
        if (last[0] == '\n' && last[1] == '.' && last[2] == '\n') return;
    }
}

}  // namespace

bool readBlock(std::istream& in, std::string& block) {
    size_t blockStart = block.size();
    try {
        for (int character = nextCharacter(in); character != endOfInput; character = nextCharacter(in)) {
            if (character == '\r') continue;
            block.push_back(static_cast<char>(character));
            // The terminator must lie wholly inside the block, so a "." line right after the command
            // line (whose newline is not part of the block) does not end it.
            if (block.size() - blockStart >= 3 && block.ends_with("\n.\n")) {
                block.resize(block.size() - 2);
                return true;
            }
        }
    } catch (const std::exception&) {
        // Memory ran out while the block was kept: the rest of it is still client data, never
        // commands, so it is read to its end before the failure is answered.
        std::string_view kept(block);
        kept.remove_prefix(blockStart);
        discardRestOfBlock(in, kept.size() > 3 ? kept.substr(kept.size() - 3) : kept);
        throw;
    }
    return false;
}

bool readToEndMark(std::istream& in, std::string& text) {
    for (int character = nextCharacter(in); character != endOfInput; character = nextCharacter(in)) {
        text.push_back(static_cast<char>(character));
        if (character != '.') continue;
        int following = nextCharacter(in);
        if (following == endOfInput) return false;
        text.push_back(static_cast<char>(following));
        if (following == '\n') return true;
    }
    return false;
}

bool readSymbolicStateRequest(std::istream& in, std::string& text) {
    if (!readToEndMark(in, text)) return false;
    std::string line;
    for (;;) {
        if (!readWholeLine(in, text, line)) return false;
        if (line == ".") break;
        if (!readToEndMark(in, text)) return false;
    }
    return readToEndMark(in, text);
}
