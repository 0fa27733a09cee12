/*
 * Translates the strings of a model document into the values the reader works with, and tags back
 * into path steps for diagnostics. The functions keep no state and lean on constant tables: one is
 * sorted by name for searching, another follows the order of the XmlTag enumerators for direct
 * indexing, so a new tag has to be placed in both. Unknown names and kinds come back as an empty
 * optional, and the caller decides whether that is fatal.
 */
#include "language/readers/xml_document_format.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Ardun {

namespace {

constexpr std::array<std::pair<std::string_view, XmlTag>, xmlTagCount> tagsByName = {{
    {"anchor", XmlTag::anchor},
    {"branchpoint", XmlTag::branchpoint},
    {"committed", XmlTag::committed},
    {"condition", XmlTag::condition},
    {"declaration", XmlTag::declaration},
    {"imports", XmlTag::imports},
    {"init", XmlTag::init},
    {"instance", XmlTag::instance},
    {"instantiation", XmlTag::instantiation},
    {"label", XmlTag::label},
    {"location", XmlTag::location},
    {"lsc", XmlTag::lsc},
    {"lsclocation", XmlTag::lsclocation},
    {"message", XmlTag::message},
    {"mode", XmlTag::mode},
    {"nail", XmlTag::nail},
    {"name", XmlTag::name},
    {"nta", XmlTag::nta},
    {"parameter", XmlTag::parameter},
    {"prechart", XmlTag::prechart},
    {"project", XmlTag::project},
    {"sbml", XmlTag::sbml},
    {"source", XmlTag::source},
    {"system", XmlTag::system},
    {"target", XmlTag::target},
    {"temperature", XmlTag::temperature},
    {"template", XmlTag::templ},
    {"transition", XmlTag::transition},
    {"type", XmlTag::type},
    {"update", XmlTag::update},
    {"urgent", XmlTag::urgent},
    {"yloccoord", XmlTag::yloccoord},
}};

// The pairs compare by name first. An entry out of place could make lower_bound miss a name that
// is present.
static_assert(std::is_sorted(tagsByName.begin(), tagsByName.end()), "looked up by binary search");

// The element names as paths write them; two differ from the tag.
constexpr std::array<std::string_view, xmlTagCount> stepNames = {
    "nta",       "imports",  "declaration", "template",   "instantiation", "system",      "name",
    "parameter", "location", "init",        "transition", "urgent",        "committed",   "branchpoint",
    "source",    "target",   "label",       "nail",       "project",       "lscTemplate", "type",
    "mode",      "ylocoord", "lsclocation", "prechart",   "instance",      "temperature", "message",
    "condition", "update",   "anchor",      "sbml",
};

bool isIndexedStep(XmlTag tag) {
    switch (tag) {
        case XmlTag::templ:
        case XmlTag::location:
        case XmlTag::branchpoint:
        case XmlTag::transition:
        case XmlTag::label:
        case XmlTag::nail:
        case XmlTag::instance:
        case XmlTag::temperature:
        case XmlTag::message:
        case XmlTag::condition:
        case XmlTag::update:
        case XmlTag::anchor:
        case XmlTag::sbml:
        case XmlTag::lsc:
        case XmlTag::yloccoord:
            return true;
        default:
            return false;
    }
}

// Fragment kinds of the text parser that labels select.
constexpr int invariantFragment = 6;
// This value and the one above are repeated in xml_reader.cpp, where readLocation compares the
// result of labelFragmentKind with its own constants, so both places must change together.
constexpr int exponentialRateFragment = 7;

struct LabelKind {
    std::string_view kind;
    int fragment;
};

// An invariant is accepted here too: readLabel parses it and then drops what it leaves on the
// builder's stacks.
constexpr std::array<LabelKind, 9> transitionLabelKinds = {{
    {"invariant", invariantFragment},
    {"select", 8},
    {"guard", 9},
    {"synchronisation", 10},
    {"assignment", 11},
    {"probability", 16},
    {"message", 18},
    {"update", 19},
    {"condition", 20},
}};

// This and the next two tests are plain ASCII and independent of the locale; a byte of a
// multi-byte character passes none of them.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<XmlTag> findXmlTag(std::string_view name) {
    // lower_bound gives the first entry not less than the name, which need not be equal:
    // "lscTemplate" lands on "lsclocation", since 'T' sorts before 'l', and the comparison below
    // turns that into no result.
    auto found = std::lower_bound(tagsByName.begin(), tagsByName.end(), name,
                                  [](const auto& entry, std::string_view key) { return entry.first < key; });
    if (found == tagsByName.end() || found->first != name) return std::nullopt;
    return found->second;
}

// Extends what path already holds: "/nta" with location and 3 becomes "/nta/location[3]", while
// for init the index is ignored and "/init" is added.
void appendPathStep(std::string& path, XmlTag tag, uint32_t index) {
    path += '/';
    path += stepNames[static_cast<std::size_t>(tag)];
    if (isIndexedStep(tag)) {
        path += '[';
        path += std::to_string(index);
        path += ']';
    }
}

// The owner matters: "guard" gives 9 on a transition and nothing at a location, while
// "exponentialrate" gives 7 at a location and nothing on a transition.
std::optional<int> labelFragmentKind(std::string_view kind, LabelOwner owner) {
    if (owner == LabelOwner::location) {
        if (kind == "invariant") return invariantFragment;
        if (kind == "exponentialrate") return exponentialRateFragment;
        return std::nullopt;
    }
    for (const LabelKind& entry : transitionLabelKinds) {
        if (entry.kind == kind) return entry.fragment;
    }
    return std::nullopt;
}

// Trims both ends, then checks the rest: " P1 " gives "P1", while "1P" and "a b" are invalid, the
// second because a blank inside is not trimmed.
IdentifierCheck checkIdentifier(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    if (begin == end) return {"", "Identifier expected"};
    std::string_view identifier = text.substr(begin, end - begin);
    bool valid = isLetter(identifier[0]) || identifier[0] == '_';
    for (std::size_t i = 1; valid && i < identifier.size(); ++i) {
        const char c = identifier[i];
        valid = isLetter(c) || isDigit(c) || c == '_' || c == '$' || c == '#';
    }
    if (!valid) return {"", "Invalid identifier"};
    return {std::string(identifier), nullptr};
}

}  // namespace Ardun
