// What a model document may hold: the element names the reader knows, the step each element adds to
// a diagnostic's path, the text fragments that label kinds select, and the identifier rule of names.
//
// A document is an "nta" (or "project") root with declarations, timed-automaton templates, scenario
// charts, the instantiation and the system line; every piece of model-language text in it is parsed
// on its own, under the fragment kind its element or label kind selects.
#ifndef KALVEX_LANGUAGE_READERS_XML_DOCUMENT_FORMAT_H
#define KALVEX_LANGUAGE_READERS_XML_DOCUMENT_FORMAT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Ardun {

// The 32 element names; any other name in a document is fatal.
enum class XmlTag : uint8_t {
    nta,
    imports,
    declaration,
    templ,
    instantiation,
    system,
    name,
    parameter,
    location,
    init,
    transition,
    urgent,
    committed,
    branchpoint,
    source,
    target,
    label,
    nail,
    project,
    lsc,
    type,
    mode,
    yloccoord,
    lsclocation,
    prechart,
    instance,
    temperature,
    message,
    condition,
    update,
    anchor,
    sbml,
};

constexpr std::size_t xmlTagCount = 32;

std::optional<XmlTag> findXmlTag(std::string_view name);

// The step of an element in a path: "/template[2]", "/lscTemplate[1]", "/ylocoord[3]", "/declaration".
// The index is the element's 1-based position among the same-named elements of its level.
void appendPathStep(std::string& path, XmlTag tag, uint32_t index);

// Where a label's text is parsed.
enum class LabelOwner { location, transitionOrChartItem };

// The fragment kind a label of that kind is parsed as, or none when such a label is ignored there.
std::optional<int> labelFragmentKind(std::string_view kind, LabelOwner owner);

// The identifier rule of names, types, modes and temperatures: one identifier, blanks around it
// allowed. The result is the trimmed identifier, or the message that refuses the text: "Identifier
// expected" (nothing but blanks) or "Invalid identifier".
struct IdentifierCheck {
    std::string identifier;
    const char* error = nullptr;
};
IdentifierCheck checkIdentifier(std::string_view text);

}  // namespace Ardun

#endif
