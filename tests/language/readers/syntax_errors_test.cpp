// How the parser reports what it cannot read, how it resumes, and the keys of its messages.
#include "language/readers/syntax_errors.h"

#include "language/model/front_end_exceptions.h"
#include "language/readers/parser_internals.h"
#include "support/parse_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

// Part codes choose the grammar entry a text is read with: "x" is a whole expression under 12,
// while "int x;" needs the declaration list under 1.
constexpr int declarations = 1;
constexpr int expression = 12;

// One row of the table: the text is read as partCode, and both the returned status and the
// complete list of errors must match. A status of 0 does not imply an empty list, because the
// parser may report an error and still resume.
struct MessageCase {
    int partCode;
    const char* text;
    int status;
    std::vector<std::string> errors;
};

TEST(SyntaxErrors, MessagesNameTheLookAheadAndAtMostFourExpectedTerminals) {
    // The empty text is valid as declarations but not as an expression. After "int" the message
    // stops at the unexpected terminal, whereas after "int x" it also lists ';' and ','. The last
    // two rows end with status 0 although an error was reported.
    const std::vector<MessageCase> cases = {
        {expression, "x y", -1, {"$syntax_error: $unexpected T_ID, $expecting $end"}},
        {expression, "", -1, {"$syntax_error: $unexpected $end"}},
        {expression, "x-2147483648", -1, {"$syntax_error: $unexpected T_POS_NEG_MAX"}},
        {expression, "x - -2147483648", 0, {}},
        {expression, "-2147483648", 0, {}},
        {declarations, "int x", -1, {"$syntax_error: $unexpected $end, $expecting ';' $or ','"}},
        {declarations, "int", -1, {"$syntax_error: $unexpected $end"}},
        {declarations, "", 0, {}},
        {21, "x", -1, {"$syntax_error: $unexpected T_ID"}},
        {-1, "", -1, {"$syntax_error: $unexpected $end"}},
        {expression, "x $", -1, {"$Unknown_symbol", "$syntax_error: $unexpected T_ERROR, $expecting $end"}},
        {declarations, "broadcast urgent chan c;", 0, {"$syntax_error: $unexpected T_URGENT"}},
        {declarations, "const clock x;", 0, {"$syntax_error: $unexpected T_CLOCK"}},
    };
    for (const MessageCase& c : cases) {
        Parsed parsed = parseText(c.partCode, c.text);
        EXPECT_EQ(c.status, parsed.status) << c.text;
        EXPECT_EQ(c.errors, parsed.builder.errors()) << c.text;
    }
}

TEST(SyntaxErrors, ErrorIsReportedAtTheLookAheadSpan) {
    Parsed parsed = parseText(expression, "x y");
    // The span [2,3] is that of y, the token that could not be read, not that of the x before it.
    // exprId(x) comes first because x was already reduced when y was refused.
    EXPECT_EQ("exprId(x)[0,1] error($syntax_error: $unexpected T_ID, $expecting $end)[2,3]",
              parsed.builder.trace());
}

TEST(SyntaxErrors, SecondErrorBeforeThreeShiftedTokensIsNotReported) {
    // Each bad statement resumes after its ';'. "4" comes one token after the first resumption and
    // stays silent; "6" comes after five shifted tokens and is reported.
    Parsed parsed = parseText(declarations, "void f() { 1 2; 3 4; x = 1; 5 6; }");
    EXPECT_EQ(0, parsed.status);
    // The operands 1, 3 and 5 reach the builder before their statements break, so they appear
    // without an exprStatement(). A builder must therefore cope with expressions that no later
    // call takes. The assignment between them is built in full.
    EXPECT_EQ(
        "typeVoid()[0,4] declFuncBegin(f)[0,6] exprNar(1)[11,12] "
        "error($syntax_error: $unexpected T_NAT)[13,14] exprNar(3)[16,17] exprId(x)[21,22] "
        "exprNar(1)[25,26] exprAssignment(45)[21,26] exprStatement()[21,27] exprNar(5)[28,29] "
        "error($syntax_error: $unexpected T_NAT)[30,31] declFuncEnd()[33,34]",
        parsed.builder.trace());
}

TEST(SyntaxErrors, DeclarationsResumeOnlyOnceFromTheStartOfTheList) {
    // The declaration list resumes from its start only: a later bad declaration ends the parse
    // silently, since the first recovery had not shifted three tokens yet.
    Parsed parsed = parseText(declarations, "int 1; 2; int a;");
    EXPECT_EQ(-1, parsed.status);
    // The one error belongs to "1"; the refusal of "2" shows in the status alone, so callers
    // cannot rely on the error list to learn that reading stopped early.
    EXPECT_EQ(1u, parsed.builder.errors().size());
}

TEST(SyntaxErrors, RecoveredDeclarationsAreStillBuilt) {
    Parsed parsed = parseText(declarations, "int 1; bool b;");
    EXPECT_EQ(0, parsed.status);
    // The type of the broken declaration has no typePop(), so it is still with the builder when
    // bool b is read. The good declaration brings and removes its own type.
    EXPECT_EQ(
        "typeInt(0) error($syntax_error: $unexpected T_NAT) typeBool(0) typeDuplicate() declVar(b, 0) "
        "typePop()",
        parsed.builder.operations());
}

TEST(SyntaxErrors, DeepNestingExhaustsTheStackWithoutACrash) {
    // The open parentheses must all be held until x is reached. A depth of 200 exceeds the
    // parser's stack and 50 fits, so a changed stack limit has to stay between the two for this
    // test to hold.
    const std::string text = std::string(200, '(') + "x" + std::string(200, ')');
    Parsed parsed = parseText(expression, text);
    EXPECT_EQ(-1, parsed.status);
    EXPECT_EQ(std::vector<std::string>{"$memory_exhausted"}, parsed.builder.errors());
    EXPECT_EQ(0, parseText(expression, std::string(50, '(') + "x" + std::string(50, ')')).status);
}

TEST(SyntaxErrors, TypeErrorOfAnOperationIsReportedVerbatimAndTheProductionGoesOn) {
    Parsed parsed;
    // The builder has to be prepared before parsing starts, so parseFragment is called directly;
    // parseText hands its builder back after the parse. The percent signs in the text would be
    // altered if it were used as a format string.
    parsed.builder.throwingOperation = "typeDuplicate";
    parsed.builder.throwText = "$Bad %d %s type";
    parsed.status = parseFragment("int x;", parsed.builder, true, declarations, "");
    EXPECT_EQ(0, parsed.status);
    // The error takes the span of x, [4,5], where typeDuplicate was called. declVar and typePop of
    // the same production still follow, so the type is removed as usual.
    EXPECT_EQ(
        "typeInt(0)[0,3] typeDuplicate()[4,5] error($Bad %d %s type)[4,5] declVar(x, 0)[4,5] typePop()[0,6]",
        parsed.builder.trace());
}

TEST(SyntaxErrors, ReportedTextIsCutAt255Characters) {
    Parsed parsed;
    parsed.builder.throwingOperation = "exprId";
    parsed.builder.throwText = std::string(300, 'k');
    parseFragment("x", parsed.builder, true, expression, "");
    EXPECT_EQ(std::vector<std::string>{std::string(255, 'k')}, parsed.builder.errors());
}

TEST(SyntaxErrors, ForeignExceptionLeavesTheEntryPointAndTheNextParseStartsClean) {
    // Unlike the scripted type error above, this exception is not turned into a reported message;
    // it travels through the parser to the caller.
    class Refusing : public RecordingBuilder {
      public:
        void exprId(const char*) override { throw NotSupportedException("exprId is not supported"); }
    };
    Refusing refusing;
    // The text ends inside an open comment, so both the parser state and the scanner have
    // something to clean up when the exception passes.
    EXPECT_THROW(parseFragment("a /* open", refusing, true, expression, ""), NotSupportedException);
    // The parser state outlives the call, and a builder pointer kept there could later point at a
    // destroyed object. The property entry point is checked for the same cleanup below.
    EXPECT_EQ(nullptr, parsing::parserState().builder);
    EXPECT_FALSE(parsing::scannerHasInput());
    EXPECT_THROW(parsePropertyText("A[] a", refusing), NotSupportedException);
    EXPECT_EQ(nullptr, parsing::parserState().builder);
    EXPECT_FALSE(parsing::scannerHasInput());
    Parsed parsed = parseText(expression, "b */");
    EXPECT_EQ("exprId(b) error($syntax_error: $unexpected T_DIV)", parsed.builder.operations());
}

TEST(SyntaxErrors, EntryPointsWithoutTextReadAnEmptyOne) {
    RecordingBuilder declarationsBuilder;
    // No text was supplied beforehand, so the declaration list is read as empty, which is valid
    // and gives 0.
    EXPECT_EQ(0, parsePart(declarationsBuilder, true, declarations, "/nta/declaration"));
    RecordingBuilder queriesBuilder;
    EXPECT_EQ(0, parseProperties(queriesBuilder));
    EXPECT_EQ("", queriesBuilder.trace());
    EXPECT_EQ(nullptr, parsing::parserState().builder);
}

TEST(SyntaxErrors, EnglishMessagesBecomeKeys) {
    // The %s places survive translation so that names can be filled in afterwards. The last row
    // lacks its %s, matches no known message and comes back unchanged.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"syntax error", "$syntax_error"},
        {"memory exhausted", "$memory_exhausted"},
        {"syntax error, unexpected %s", "$syntax_error: $unexpected %s"},
        {"syntax error: cannot back up", "$syntax_error: $cannot_back_up"},
        {"syntax error, unexpected %s, expecting %s", "$syntax_error: $unexpected %s, $expecting %s"},
        {"syntax error, unexpected %s, expecting %s or %s",
         "$syntax_error: $unexpected %s, $expecting %s $or %s"},
        {"syntax error, unexpected %s, expecting %s or %s or %s",
         "$syntax_error: $unexpected %s, $expecting %s $or %s $or %s"},
        {"syntax error, unexpected %s, expecting %s or %s or %s or %s",
         "$syntax_error: $unexpected %s, $expecting %s $or %s $or %s $or %s"},
        {"syntax error, unexpected", "syntax error, unexpected"},
    };
    for (const auto& [english, key] : rows)
        EXPECT_EQ(key, translateMessage(english.c_str())) << english;
}

TEST(SyntaxErrors, TerminalNamesQuoteCharactersAndEscapeSpecialOnes) {
    EXPECT_STREQ("$end", terminalName(0));
    EXPECT_STREQ("$undefined", terminalName(2));
    EXPECT_STREQ("T_ASSIGNMENT", terminalName(3));
    // The character terminals are addressed from the end of the table. Inserting a terminal among
    // the last eight shifts these offsets and needs a change here.
    const int last = terminalNameCount - 1;
    EXPECT_STREQ("'\\\\'", terminalName(last));
    EXPECT_STREQ("'\\n'", terminalName(last - 1));
    EXPECT_STREQ("'\\''", terminalName(last - 7));
    // The order of this array is the order in the message: the line break is named before $end
    // although $end has the lower number.
    const int expected[] = {last - 1, 0};
    EXPECT_EQ("$syntax_error: $unexpected '\\'', $expecting '\\n' $or $end",
              composeSyntaxError(last - 7, expected, 2));
}

}  // namespace
}  // namespace Ardun::testing
