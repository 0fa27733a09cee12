// The scanner's tokens, values and lexical errors under each syntax selection, and the running
// source positions it records.
#include "language/readers/scanner.h"
#include "generated_grammar.h"
#include "language/model/front_end_exceptions.h"
#include "language/readers/parser.h"
#include "language/readers/parser_internals.h"
#include "language/readers/syntax_errors.h"
#include "support/recording_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Ardun::testing {
namespace {

// Token names as a syntax error writes them, with the value of identifiers, numbers and floating
// literals: "T_ID(x) T_LEADSTO T_ID(y)".
struct Scan {
    // Names are joined by one space, with no space at either end; text without tokens gives an
    // empty string.
    std::string tokens;
    // Taken from the builder, not from the tokens. The two need not match one to one: an unclosed
    // comment adds an error but no T_ERROR token.
    std::vector<std::string> errors;
};

// The order of the checks matters. Three characters need escaping and T_MAX and T_MIN are spelled
// out, because the numbering rule used at the end holds only for the other named tokens.
std::string tokenName(int token) {
    switch (token) {
        case '\n':
            return "'\\n'";
        case '\\':
            return "'\\\\'";
        case '\'':
            return "'\\''";
        case T_MAX:
            return "T_MAX";
        case T_MIN:
            return "T_MIN";
    }
    // Token values below 256 are the character codes themselves, so '.' comes out as a quoted dot.
    if (token < 256) return std::string("'") + static_cast<char>(token) + "'";
    // The other named tokens are numbered from 258 in declaration order, which is their symbol order
    // from 3.
    return terminalName(token - 258 + 3);
}

// Drives the scanner without the parser. It fills in the shared parser state first, then starts
// scanning and begins a fragment, and only then asks for tokens. The builder comes from the caller
// so that type names can be put in beforehand and positions read afterwards.
Scan scan(const std::string& text, int syntax, RecordingBuilder& builder) {
    parsing::ParserState& state = parsing::parserState();
    state.builder = &builder;
    state.syntax = syntax;
    state.pendingStartToken = 0;
    parsing::startScanning(text.c_str());
    beginFragment(builder, "");
    Scan result;
    // Token 0 marks the end of the input and is not added to the result.
    for (int token = ardun_lex(); token != 0; token = ardun_lex()) {
        if (!result.tokens.empty()) result.tokens += ' ';
        result.tokens += tokenName(token);
        // The value must be read before the next call to ardun_lex, which may replace it, and only
        // the member that belongs to the token kind is read. Floating values are printed with six
        // decimals, so 1E-2 becomes 0.010000.
        std::string value;
        if (token == T_ID || token == T_TYPENAME) value = ardun_lval.text;
        if (token == T_NAT) value = std::to_string(ardun_lval.number);
        if (token == T_FLOATING) value = std::to_string(ardun_lval.floating);
        if (!value.empty()) result.tokens.append("(").append(value).append(")");
    }
    parsing::stopScanning();
    // The state outlives this call but the builder may not: in the overload below it is a local.
    // Clearing the pointer keeps it from dangling.
    state.builder = nullptr;
    result.errors = builder.errors();
    return result;
}

// For cases that need nothing from the builder but its errors. The fresh builder has no type names
// registered, so names come out as T_ID.
Scan scan(const std::string& text, int syntax) {
    RecordingBuilder builder;
    return scan(text, syntax, builder);
}

// The syntax selection is part of the row because the same word can give different tokens: "const"
// is T_OLDCONST, T_CONST or T_ID(const).
struct ScanCase {
    const char* text;
    int syntax;
    const char* tokens;
    std::vector<std::string> errors;
};

TEST(Scanner, TokensValuesAndLexicalErrorsPerSelection) {
    const std::vector<ScanCase> cases = {
        {"A[]", newModelText, "T_AG", {}},
        {"A []", newModelText, "'A' T_BOX", {}},
        {"A<=", newModelText, "'A' T_LEQ", {}},
        {"A1 Ab A_", queryText, "T_ID(A1) T_ID(Ab) T_ID(A_)", {}},
        {"A<> E<> E[] A[]+ E<>+ A[]* E<>*",
         queryText,
         "T_AF T_EF T_EG T_AG_PLUS T_EF_PLUS T_AG_MULT T_EF_MULT",
         {}},
        {"x-->y", queryText, "T_ID(x) T_LEADSTO T_ID(y)", {}},
        {"--->", newModelText, "T_DECREMENT T_ARROW", {}},
        {"-u-", newModelText, "T_MINUS T_ID(u) T_MINUS", {}},
        {"a -u-> b", newModelText, "T_ID(a) T_UNCONTROL_ARROW T_ID(b)", {}},
        {"1.", newModelText, "T_NAT(1) '.'", {}},
        {".5", newModelText, "'.' T_NAT(5)", {}},
        {"1.5e3 1e5 1E-2",
         newModelText,
         "T_FLOATING(1500.000000) T_FLOATING(100000.000000) T_FLOATING(0.010000)",
         {}},
        {"1e", newModelText, "T_NAT(1) T_ID(e)", {}},
        {"1.5.5", newModelText, "T_FLOATING(1.500000) '.' T_NAT(5)", {}},
        {"0x1F", newModelText, "T_NAT(0) T_ID(x1F)", {}},
        {"010 000", newModelText, "T_NAT(10) T_NAT(0)", {}},
        {"2147483647", newModelText, "T_NAT(2147483647)", {}},
        {"2147483648", newModelText, "T_POS_NEG_MAX", {}},
        {"02147483648", newModelText, "T_POS_NEG_MAX", {}},
        {"2147483649", newModelText, "T_ERROR", {"$Overflow"}},
        {"99999999999999999999", newModelText, "T_ERROR", {"$Overflow"}},
        {"a$b#", newModelText, "T_ID(a$b#)", {}},
        {"$a", newModelText, "T_ERROR T_ID(a)", {"$Unknown_symbol"}},
        {"#a", queryText, "T_HASH T_ID(a)", {}},
        {"@ \" ~ `",
         newModelText,
         "T_ERROR T_ERROR T_ERROR T_ERROR",
         {"$Unknown_symbol", "$Unknown_symbol", "$Unknown_symbol", "$Unknown_symbol"}},
        {"const", oldModelText, "T_OLDCONST", {}},
        {"const", newModelText, "T_CONST", {}},
        {"const", queryText, "T_ID(const)", {}},
        {"xor", oldModelText, "T_ID(xor)", {}},
        {"xor", newModelText, "T_KW_XOR", {}},
        {"xor", queryText, "T_ID(xor)", {}},
        {"int", oldModelText, "T_INT", {}},
        {"int", queryText, "T_INT", {}},
        {"sup", newModelText, "T_ID(sup)", {}},
        {"sup", queryText, "T_SUP", {}},
        {"control", queryText, "T_ID(control)", {}},
        {"control simulation peltosmc", newModelText, "T_ID(control) T_ID(simulation) T_ID(peltosmc)", {}},
        {"break continue switch case",
         newModelText,
         "T_ID(break) T_ID(continue) T_ID(switch) T_ID(case)",
         {}},
        {"spawn numOf Pr", newModelText, "T_SPAWN T_ID(numOf) T_ID(Pr)", {}},
        {"spawn numOf Pr", queryText, "T_ID(spawn) T_NUMOF T_PROBA", {}},
        {"a =< b => c", oldModelText, "T_ID(a) T_LEQ T_ID(b) T_GEQ T_ID(c)", {}},
        {"a =< b", newModelText, "T_ID(a) T_ERROR T_ID(b)", {"$Unknown_symbol"}},
        {"a = b := c == d",
         newModelText,
         "T_ID(a) T_ASSIGNMENT T_ID(b) T_ASSIGNMENT T_ID(c) T_EQ T_ID(d)",
         {}},
        {"<<= >>= <? >? /\\ \\/", queryText, "T_ASSLSHIFT T_ASSRSHIFT T_MIN T_MAX T_MITL_AND T_MITL_OR", {}},
        {"/* a /* b */ c */", newModelText, "T_ID(c) T_MULT T_DIV", {}},
        {"a /* open", newModelText, "T_ID(a)", {"$Comment_not_closed"}},
        {"a // to the end\nb", newModelText, "T_ID(a) T_ID(b)", {}},
        {"a\rb", newModelText, "T_ID(a) T_ERROR T_ID(b)", {"$Unknown_symbol"}},
        {"a\n\nb", queryText, "T_ID(a) '\\n' T_ID(b)", {}},
        {"a\r\n\r\nb", queryText, "T_ID(a) '\\n' T_ID(b)", {}},
        {"a\n\nb", newModelText, "T_ID(a) T_ID(b)", {}},
        {"a \\  \nb \\ c", newModelText, "T_ID(a) T_ID(b) '\\\\' T_ID(c)", {}},
    };
    // Both strings name the selection as well as the text, since a text can appear in several
    // rows.
    for (const ScanCase& c : cases) {
        Scan result = scan(c.text, c.syntax);
        EXPECT_EQ(c.tokens, result.tokens) << c.text << " under " << c.syntax;
        EXPECT_EQ(c.errors, result.errors) << c.text << " under " << c.syntax;
    }
}

TEST(Scanner, UnterminatedCommentLeavesNormalModeForTheNextFragment) {
    EXPECT_EQ("T_ID(a)", scan("a /* open", newModelText).tokens);
    EXPECT_EQ("T_ID(b) T_MULT T_DIV", scan("b */", newModelText).tokens);
}

// The name has to be registered before the scan, as the scanner decides between T_TYPENAME and
// T_ID when it reads the word. V is not registered and stays a T_ID.
TEST(Scanner, TypeNamesComeFromTheBuilder) {
    RecordingBuilder builder;
    builder.typeNames.insert("T");
    EXPECT_EQ("T_TYPENAME(T) T_ID(V)", scan("T V", newModelText, builder).tokens);
}

// The builder knows the full name of 4001 characters, and the token is still a T_TYPENAME with
// only 4000 of them. So the lookup uses the uncut name and the cut affects just the stored text.
// The last check fixes the limit: exactly 4000 characters give no error.
TEST(Scanner, OverlongIdentifierKeepsItsFirst4000Characters) {
    const std::string name(4001, 'q');
    RecordingBuilder builder;
    builder.typeNames.insert(name);
    Scan result = scan(name, newModelText, builder);
    EXPECT_EQ("T_TYPENAME(" + name.substr(0, 4000) + ")", result.tokens);
    EXPECT_EQ(std::vector<std::string>{"$Identifier_is_too_long._Limit_length_is_4000."}, result.errors);
    EXPECT_EQ(std::vector<std::string>{}, scan(std::string(4000, 'q'), newModelText).errors);
}

// The span is counted from the start of the fragment, end exclusive: "ab " takes offsets 0 to 2,
// so "$" lies at [3,4].
TEST(Scanner, LexicalErrorIsReportedAtTheTokenSpan) {
    RecordingBuilder builder;
    scan("ab $", newModelText, builder);
    EXPECT_EQ("error($Unknown_symbol)[3,4]", builder.trace());
}

// Only the leading "yy" is replaced by "ardun_", so a name that already has an underscore after it
// ends up with two: yy_scan_bytes becomes ardun__scan_bytes. The text around the name stays as it
// was.
TEST(Scanner, BufferFailuresNameTheScannersOwnFunctions) {
    const std::vector<std::pair<const char*, const char*>> messages = {
        {"out of dynamic memory in yyensure_buffer_stack()",
         "out of dynamic memory in ardun_ensure_buffer_stack()"},
        {"out of dynamic memory in yy_scan_buffer()", "out of dynamic memory in ardun__scan_buffer()"},
        {"out of dynamic memory in yy_scan_bytes()", "out of dynamic memory in ardun__scan_bytes()"},
        {"bad buffer in yy_scan_bytes()", "bad buffer in ardun__scan_bytes()"},
    };
    for (const auto& [generated, reported] : messages) {
        try {
            // Has to throw. The failure on the next line is reached only if the call returns.
            parsing::scannerFailure(generated);
            ADD_FAILURE() << generated;
        } catch (const TypeException& e) {
            EXPECT_STREQ(reported, e.what());
        }
    }
}

// This table and the scanner don't agree on every word: "control" counts as a keyword here, while
// scanning it as query text gives T_ID(control). Bits can be joined into one mask; "if" is
// rejected for old and query together but accepted for new.
TEST(Scanner, KeywordsBySyntaxBitsIncludeTheWordsNeverReturned) {
    EXPECT_TRUE(isKeyword("int", oldSyntaxBit | querySyntaxBit));
    EXPECT_TRUE(isKeyword("sup", oldSyntaxBit | querySyntaxBit));
    EXPECT_TRUE(isKeyword("control", oldSyntaxBit | querySyntaxBit));
    EXPECT_FALSE(isKeyword("if", oldSyntaxBit | querySyntaxBit));
    EXPECT_TRUE(isKeyword("if", newSyntaxBit));
    EXPECT_FALSE(isKeyword("break", newSyntaxBit | oldSyntaxBit | querySyntaxBit));
    EXPECT_FALSE(isKeyword("In", newSyntaxBit));
}

// Positions

std::vector<RecordedPosition> positionsRelativeTo(const std::vector<RecordedPosition>& recorded, int base) {
    // Works on a copy and leaves the builder's list alone. The running position carries on from
    // fragment to fragment, so absolute values depend on what was scanned earlier and only
    // differences can be compared.
    std::vector<RecordedPosition> relative = recorded;
    for (RecordedPosition& entry : relative)
        entry.position -= base;
    return relative;
}

TEST(SourcePositions, FragmentStartAndLineBreaksAreRecorded) {
    RecordingBuilder builder;
    // Must be read before the scan, because beginning the fragment already moves the position.
    const int before = static_cast<int>(currentPosition());
    scan("int x;\nint y;", newModelText, builder);
    auto recorded = positionsRelativeTo(builder.positions, before);
    ASSERT_EQ(2u, recorded.size());
    // The fragment starts one past the earlier position, which leaves a gap between neighbouring
    // fragments, while its own offset starts at 0.
    EXPECT_EQ(1, recorded[0].position);
    EXPECT_EQ(0, recorded[0].offset);
    EXPECT_EQ(1, recorded[0].line);
    // "int x;" and its line break are 7 characters, so the second line has offset 7 and lies 7
    // above the fragment's start at 1.
    EXPECT_EQ(1 + 7, recorded[1].position);
    EXPECT_EQ(7, recorded[1].offset);
    EXPECT_EQ(2, recorded[1].line);
}

TEST(SourcePositions, LineCountsOfBreaksContinuationsAndComments) {
    RecordingBuilder builder;
    scan("a\r\n\r\nb \\\nc /* x\ny */ d\n\n\ne", newModelText, builder);
    std::vector<int> lines;
    for (const RecordedPosition& entry : builder.positions)
        lines.push_back(entry.line);
    // A run of breaks makes one entry holding the line reached: two CR LF pairs go from 1 to 3,
    // the continuation gives 4, the break inside the comment 5, and three breaks in a row 8.
    EXPECT_EQ((std::vector<int>{1, 3, 4, 5, 8}), lines);
}

// With no tokens to read, the parse succeeds and calls no operation, yet the path is recorded
// once, so a position in an empty fragment can still be traced to it.
TEST(SourcePositions, EmptyTextStillBeginsAFragment) {
    RecordingBuilder builder;
    EXPECT_EQ(0, parseFragment("", builder, true, 1, "/nta/declaration"));
    ASSERT_EQ(1u, builder.positions.size());
    EXPECT_EQ("/nta/declaration", builder.positions[0].path);
    EXPECT_EQ("", builder.trace());
}

TEST(SourcePositions, SecondFragmentLiesAboveEveryPositionOfTheFirst) {
    RecordingBuilder first;
    parseFragment("int x;\nint y;", first, true, 1, "/a");
    RecordingBuilder second;
    parseFragment("int z;", second, true, 1, "/b");
    // The last entry is the start of the first fragment's second line, and "int y;" adds 6
    // characters. The comparison is unsigned to match the counter, which may pass the signed
    // range.
    const uint32_t firstEnd = static_cast<uint32_t>(first.positions.back().position) + 6;
    EXPECT_GT(static_cast<uint32_t>(second.positions.front().position), firstEnd);
}

TEST(SourcePositions, RunningPositionWrapsInUnsignedArithmetic) {
    RecordingBuilder builder;
    const uint32_t before = currentPosition();
    // 2^32 characters in all: the counter comes back to where it was instead of overflowing.
    advancePosition(builder, INT32_MAX);
    // Twice 2147483647 is 4294967294, and the 2 that follow complete the full turn.
    advancePosition(builder, INT32_MAX);
    advancePosition(builder, 2);
    EXPECT_EQ(before, currentPosition());
}

TEST(SourcePositions, AdvancingSetsTheSpanOverTheCharacters) {
    RecordingBuilder builder;
    beginFragment(builder, "/nta/template[1]/name[1]");
    // Taken after beginFragment, which moves the position itself; read earlier, the final
    // comparison would be off.
    const uint32_t start = currentPosition();
    advancePosition(builder, 4);
    // Any operation would do here: it is called only so that the builder records the current span,
    // which covers the 4 characters just passed.
    builder.exprTrue();
    EXPECT_EQ("exprTrue()[0,4]", builder.trace());
    EXPECT_EQ(start + 4, currentPosition());
}

}  // namespace
}  // namespace Ardun::testing
