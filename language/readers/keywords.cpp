// The keywords of the model and query languages, with the syntaxes each belongs to.
//
// Eight query words are listed but never returned as keywords (they scan as identifiers); they
// count only for isKeyword. break, continue, switch and case are no keywords at all.
#include "language/readers/keywords.h"
#include "generated_grammar.h"
#include "language/readers/scanner.h"

#include <iterator>
#include <string_view>
#include <unordered_map>

namespace Ardun {

namespace {

// Finds the keyword entry for a piece of text and tells whether a word is reserved in given
// syntaxes. A constant table holds the words, and a hash index over it is built at the first
// lookup that gets past the length test. lookupKeyword matches on text alone, so its caller has to
// check the entry's syntax bits and neverReturned itself. isKeyword builds on it and adds only the
// syntax test.
constexpr int allSyntaxes = oldSyntaxBit | newSyntaxBit | querySyntaxBit;
// Words with this mask stay free in queries: "clock" is found by lookupKeyword, but isKeyword with
// only the query bit says no.
constexpr int modelSyntaxes = oldSyntaxBit | newSyntaxBit;
// These words are free in the old syntax, so "sqrt" is no keyword when only the old bit is asked
// for.
constexpr int newAndQuery = newSyntaxBit | querySyntaxBit;

// Matching is exact and case matters, so "IO" is listed but "io" is not. Each word must appear
// once, with all its syntaxes in one mask: the index keeps the first entry for a word and would
// ignore a second. The order of the rows has no effect on lookups.
const Keyword keywordTable[] = {
    {"and", T_KW_AND, allSyntaxes, false},
    {"false", T_FALSE, allSyntaxes, false},
    {"imply", T_KW_IMPLY, allSyntaxes, false},
    {"int", T_INT, allSyntaxes, false},
    {"not", T_KW_NOT, allSyntaxes, false},
    {"or", T_KW_OR, allSyntaxes, false},
    {"scalar", T_SCALAR, allSyntaxes, false},
    {"system", T_SYSTEM, allSyntaxes, false},
    {"true", T_TRUE, allSyntaxes, false},

    {"assign", T_ASSIGN, modelSyntaxes, false},
    {"bool", T_BOOL, modelSyntaxes, false},
    {"branch", T_BRANCH, modelSyntaxes, false},
    {"broadcast", T_BROADCAST, modelSyntaxes, false},
    {"chan", T_CHAN, modelSyntaxes, false},
    {"clock", T_CLOCK, modelSyntaxes, false},
    {"commit", T_COMMIT, modelSyntaxes, false},
    {"const", T_CONST, modelSyntaxes, false},
    {"double", T_DOUBLE, modelSyntaxes, false},
    {"guard", T_GUARD, modelSyntaxes, false},
    {"init", T_INIT, modelSyntaxes, false},
    {"priority", T_PRIORITY, modelSyntaxes, false},
    {"process", T_PROCESS, modelSyntaxes, false},
    {"state", T_STATE, modelSyntaxes, false},
    {"sync", T_SYNC, modelSyntaxes, false},
    {"trans", T_TRANS, modelSyntaxes, false},
    {"urgent", T_URGENT, modelSyntaxes, false},
    {"void", T_VOID, modelSyntaxes, false},

    {"after_update", T_AFTER, newSyntaxBit, false},
    {"assert", T_ASSERT, newSyntaxBit, false},
    {"before_update", T_BEFORE, newSyntaxBit, false},
    {"default", T_DEFAULT, newSyntaxBit, false},
    {"do", T_DO, newSyntaxBit, false},
    {"dynamic", T_DYNAMIC, newSyntaxBit, false},
    {"else", T_ELSE, newSyntaxBit, false},
    {"exit", T_EXIT, newSyntaxBit, false},
    {"for", T_FOR, newSyntaxBit, false},
    {"gantt", T_GANTT, newSyntaxBit, false},
    {"if", T_IF, newSyntaxBit, false},
    {"IO", T_IO, newSyntaxBit, false},
    {"LABELS", T_LABELS, newSyntaxBit, false},
    {"meta", T_META, newSyntaxBit, false},
    {"progress", T_PROGRESS, newSyntaxBit, false},
    {"return", T_RETURN, newSyntaxBit, false},
    {"select", T_SELECT, newSyntaxBit, false},
    {"spawn", T_SPAWN, newSyntaxBit, false},
    {"struct", T_STRUCT, newSyntaxBit, false},
    {"typedef", T_TYPEDEF, newSyntaxBit, false},
    {"while", T_WHILE, newSyntaxBit, false},
    {"xor", T_KW_XOR, newSyntaxBit, false},

    {"ceil", T_CEIL, newAndQuery, false},
    {"cos", T_COS, newAndQuery, false},
    {"exists", T_EXISTS, newAndQuery, false},
    {"exp", T_EXP, newAndQuery, false},
    {"fabs", T_FABS, newAndQuery, false},
    {"floor", T_FLOOR, newAndQuery, false},
    {"forall", T_FORALL, newAndQuery, false},
    {"ln", T_LN, newAndQuery, false},
    {"log", T_LOG, newAndQuery, false},
    {"pow", T_POW, newAndQuery, false},
    {"random", T_RANDOM, newAndQuery, false},
    {"sin", T_SIN, newAndQuery, false},
    {"sqrt", T_SQRT, newAndQuery, false},
    {"sum", T_SUM, newAndQuery, false},

    {"deadlock", T_DEADLOCK, querySyntaxBit, false},
    {"foreach", T_FOREACH, querySyntaxBit, false},
    {"inf", T_INF, querySyntaxBit, false},
    {"numOf", T_NUMOF, querySyntaxBit, false},
    {"Pmax", T_PMAX, querySyntaxBit, false},
    {"Pr", T_PROBA, querySyntaxBit, false},
    {"sat", T_SCENARIO, querySyntaxBit, false},
    {"simulate", T_SIMULATE, querySyntaxBit, false},
    {"sup", T_SUP, querySyntaxBit, false},
    {"X", T_MITL_NEXT, querySyntaxBit, false},

    {"consistency", T_CONSISTENCY, querySyntaxBit, true},
    {"control", T_CONTROL, querySyntaxBit, true},
    {"control_t", T_CONTROL_T, querySyntaxBit, true},
    {"implementation", T_IMPLEMENTATION, querySyntaxBit, true},
    {"refinement", T_REFINEMENT, querySyntaxBit, true},
    {"simulation", T_SIMULATION, querySyntaxBit, true},
    {"specification", T_SPECIFICATION, querySyntaxBit, true},
    {"peltosmc", T_CONTROLSMC, querySyntaxBit, true},
};
// Stops the build when a row is added or lost without changing the count. The groups hold 9, 18,
// 22, 14, 10 and 8 words, 81 in all. A new word longer than "implementation", which has 14
// characters, also needs longestKeyword raised, or lookupKeyword rejects it before searching.
static_assert(std::size(keywordTable) == 81);

// Words are 1 to 14 characters long: a longer identifier is no keyword without a lookup.
constexpr size_t longestKeyword = 14;

const std::unordered_map<std::string_view, const Keyword*>& keywordIndex() {
    // A local static is filled once, on the first call, and the language makes that safe when
    // several threads arrive together. Later calls only read it.
    static const std::unordered_map<std::string_view, const Keyword*> index = [] {
        std::unordered_map<std::string_view, const Keyword*> words;
        // The loop variable must be a reference: the index stores its address, which has to be
        // that of the table row and not of a copy that ends with the iteration. The keys are views
        // of the table's own literals, so nothing is copied and they stay valid as long as the
        // program runs.
        for (const Keyword& keyword : keywordTable)
            words.emplace(keyword.word, &keyword);
        return words;
    }();
    return index;
}

}  // namespace

// The text needs no terminating null, as only the given length is read, so it may point into a
// larger buffer.
const Keyword* lookupKeyword(const char* word, size_t length) {
    // Empty text and words over 14 characters leave here without being hashed; a word of exactly
    // 14 still goes to the index.
    if (length == 0 || length > longestKeyword) return nullptr;
    const auto& index = keywordIndex();
    auto found = index.find(std::string_view(word, length));
    // The pointer leads into the static table, so the caller must not free it and may keep it.
    return found == index.end() ? nullptr : found->second;
}

// Here the word must end in a null, since its length is measured. One shared bit is enough when
// several syntaxes are passed. neverReturned is not looked at, so "control" counts as a keyword
// for the query bit although the scanner treats it as an identifier.
bool isKeyword(const char* word, int syntaxBits) {
    const Keyword* keyword = lookupKeyword(word, std::string_view(word).size());
    return keyword != nullptr && (keyword->syntax & syntaxBits) != 0;
}

}  // namespace Ardun
