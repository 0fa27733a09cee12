// The parser's entry points: set up the process-wide parse state, feed the start token of the part
// code, run the generated parser and release everything again, also when a builder operation throws.
#include "language/readers/parser.h"

#include "generated_grammar.h"
#include "language/readers/parser_internals.h"
#include "language/readers/scanner.h"

#include <iterator>

namespace Ardun {

namespace {

struct StartTokens {
    int newSyntax;
    int oldSyntax;
};

// Indexed by part code.
const StartTokens partCodeStartTokens[] = {
    {T_NEW, T_OLD},
    {T_NEW_DECLARATION, T_OLD_DECLARATION},
    {T_NEW_LOCAL_DECL, T_OLD_LOCAL_DECL},
    {T_NEW_INST, T_OLD_INST},
    {T_NEW_SYSTEM, T_NEW_SYSTEM},
    {T_NEW_PARAMETERS, T_OLD_PARAMETERS},
    {T_NEW_INVARIANT, T_OLD_INVARIANT},
    {T_EXPONENTIALRATE, T_EXPONENTIALRATE},
    {T_NEW_SELECT, T_NEW_SELECT},
    {T_NEW_GUARD, T_OLD_GUARD},
    {T_NEW_SYNC, T_NEW_SYNC},
    {T_NEW_ASSIGN, T_OLD_ASSIGN},
    {T_EXPRESSION, T_EXPRESSION},
    {T_EXPRESSION_LIST, T_EXPRESSION_LIST},
    {T_PROPERTY, T_PROPERTY},
    {T_TEXT_PROCESS, T_TEXT_PROCESS},
    {T_PROBABILITY, T_PROBABILITY},
    {T_INSTANCELINE, T_INSTANCELINE},
    {T_MESSAGE, T_MESSAGE},
    {T_UPDATE, T_UPDATE},
    {T_CONDITION, T_CONDITION},
};

constexpr int wholeModelPartCode = 0;

parsing::ParserState state;

// Holds the builder and the identifier texts for one parse; both are let go however the parse ends,
// so that no pointer to them outlives the call.
class BuilderHold {
  public:
    explicit BuilderHold(ParserBuilder& builder) {
        state.builder = &builder;
        state.identifierTexts.clear();
    }
    ~BuilderHold() {
        state.builder = nullptr;
        state.identifierTexts.clear();
    }
    BuilderHold(const BuilderHold&) = delete;
    BuilderHold& operator=(const BuilderHold&) = delete;
};

// The scanner buffer over one text, deleted however the parse ends.
class ScannerInput {
  public:
    explicit ScannerInput(const char* text) { parsing::startScanning(text); }
    ~ScannerInput() { parsing::stopScanning(); }
    ScannerInput(const ScannerInput&) = delete;
    ScannerInput& operator=(const ScannerInput&) = delete;
};

int run(ParserBuilder& builder, int syntax, int startToken, const std::string& xpath) {
    state.syntax = syntax;
    state.pendingStartToken = startToken;
    BuilderHold hold(builder);
    beginFragment(builder, xpath);
    return parsing::runParser() == 0 ? 0 : -1;
}

int runPart(ParserBuilder& builder, bool newSyntax, int partCode, const std::string& xpath) {
    int startToken = 0;
    if (partCode >= 0 && partCode < static_cast<int>(std::size(partCodeStartTokens))) {
        const StartTokens& tokens = partCodeStartTokens[partCode];
        startToken = newSyntax ? tokens.newSyntax : tokens.oldSyntax;
    }
    if (partCode == wholeModelPartCode) clearSavedSourceName();
    return run(builder, newSyntax ? newModelText : oldModelText, startToken, xpath);
}

int runProperties(ParserBuilder& builder) {
    return run(builder, queryText, T_PROPERTY, "");
}

}  // namespace

namespace parsing {

ParserState& parserState() {
    return state;
}

ParserBuilder& currentBuilder() {
    return *state.builder;
}

}  // namespace parsing

int parseFragment(const char* text, ParserBuilder& builder, bool newSyntax, int partCode,
                  const std::string& xpath) {
    ScannerInput input(text);
    return runPart(builder, newSyntax, partCode, xpath);
}

int parsePropertyText(const char* text, ParserBuilder& builder) {
    ScannerInput input(text);
    return runProperties(builder);
}

int parsePart(ParserBuilder& builder, bool newSyntax, int partCode, const std::string& xpath) {
    if (parsing::scannerHasInput()) return runPart(builder, newSyntax, partCode, xpath);
    ScannerInput input("");
    return runPart(builder, newSyntax, partCode, xpath);
}

int parseProperties(ParserBuilder& builder) {
    if (parsing::scannerHasInput()) return runProperties(builder);
    ScannerInput input("");
    return runProperties(builder);
}

void clearSavedSourceName() {
    state.savedSourceName.clear();
}

}  // namespace Ardun
