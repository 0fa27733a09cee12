#include "server/request_reader.h"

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

bool readBlock(std::istream& in, std::string& block) {
    size_t blockStart = block.size();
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
