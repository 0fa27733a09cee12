/*
 * Walks a model document node by node with libxml2's streaming reader and turns it into builder
 * calls, handing the embedded model text to the fragment parser. The cursor moves forward only, so
 * elements are expected in a fixed order, and paths and attributes are taken before stepping past
 * an element. The stack of levels mirrors the open elements and yields the diagnostic paths; the
 * id map links references to names read earlier. A TypeException is reported and ends the item
 * being read, whereas a structural failure raised by fail leaves the whole parse.
 */
#include "language/readers/xml_reader.h"

#include "language/model/front_end_exceptions.h"
#include "language/readers/parser.h"
#include "language/readers/scanner.h"

#include <libxml/xmlreader.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace Ardun {

namespace {

// Fragment kinds of the text parser for the texts that are not labels.
constexpr int declarationsFragment = 1;
constexpr int instantiationFragment = 3;
constexpr int systemFragment = 4;
constexpr int parametersFragment = 5;
// This value and the next must equal those labelFragmentKind returns for a location, since
// readLocation tells the two labels apart by them.
constexpr int invariantFragment = 6;
constexpr int exponentialRateFragment = 7;
constexpr int instanceLineFragment = 17;

// Entities are neither substituted nor looked up, no DTD is loaded and nothing is fetched.
constexpr int readerOptions = XML_PARSE_RECOVER | XML_PARSE_NOCDATA | XML_PARSE_HUGE | XML_PARSE_NONET;

// xmlTextReaderGetAttribute returns a copy that the caller must release with xmlFree.
struct XmlStringDeleter {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlString = std::unique_ptr<xmlChar, XmlStringDeleter>;

// Throws a plain runtime_error, which the TypeException handlers of the read functions do not
// catch, so it ends the parse and reaches the caller of parseXmlBuffer.
[[noreturn]] void fail(const char* message) {
    throw std::runtime_error(message);
}

// libxml2's own diagnostics are dropped: they are not the model's, and standard output carries the
// protocol. The error type differs between library versions, hence the template.
template <typename Error>
void dropDiagnostic(void*, Error*) {}

}  // namespace

// Returns -1 when the text is too long or no reader can be created, and 0 once the document has
// been walked, even if errors were reported to the builder on the way. Broken structure surfaces
// as an exception instead.
int parseXmlBuffer(const char* text, AbstractBuilder& builder, bool newSyntax) {
    clearSavedSourceName();
    const std::size_t length = std::strlen(text);
    // xmlReaderForMemory takes the size as an int, so a longer text would be cut or turned
    // negative by the cast.
    if (length > static_cast<std::size_t>(INT_MAX)) return -1;
    xmlTextReaderPtr reader = xmlReaderForMemory(text, static_cast<int>(length), "", "", readerOptions);
    if (reader == nullptr) return -1;
    // Set before the first read, so that diagnostics of the very first node are dropped too.
    xmlTextReaderSetStructuredErrorHandler(reader, &dropDiagnostic, nullptr);
    // From here xmlReader owns the libxml2 reader and frees it in its destructor, also when parse
    // throws.
    XMLReader xmlReader(reader, builder, newSyntax);
    xmlReader.parse();
    return 0;
}

// One level exists from the start, to which advance appends the root element.
XMLReader::XMLReader(_xmlTextReader* reader, AbstractBuilder& builder, bool newSyntax)
    : reader(reader), builder(builder), newSyntax(newSyntax), levels(1) {}

XMLReader::~XMLReader() {
    xmlFreeTextReader(reader);
}

// Cursor ------------------------------------------------------------------------------------------

int XMLReader::nodeType() const {
    return xmlTextReaderNodeType(reader);
}

// The call returns -1 on error, which counts as not empty here.
bool XMLReader::isEmptyElement() const {
    return xmlTextReaderIsEmptyElement(reader) == 1;
}

// Valid while the cursor is on an element, when advance has just pushed a level and there are at
// least two.
XmlTag XMLReader::currentElement() const {
    // Every element met was appended to the level above the one pushed for its children.
    return levels[levels.size() - 2].last;
}

// Reads one node and, for an element, records it in its parent's level and opens a level for its
// children. The second template under the root raises that tag's count to 2, and so becomes
// "/nta/template[2]". The end of the document is a failure here, because callers move on only when
// they expect more.
void XMLReader::advance() {
    if (xmlTextReaderRead(reader) != 1) fail("Unexpected end of XML document");
    if (nodeType() != XML_READER_TYPE_ELEMENT) return;
    const auto* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
    std::optional<XmlTag> tag = findXmlTag(name != nullptr ? name : "");
    if (!tag) fail("Unknown tag in XML file");
    Level& level = levels.back();
    level.last = *tag;
    level.lastIndex = ++level.counts[static_cast<std::size_t>(*tag)];
    level.hasLast = true;
    // Pushed for self-closing elements as well; next pops it again, so both forms are balanced the
    // same way.
    levels.emplace_back();
}

// Closes the current node in the level stack before moving on. A self-closing element has no end
// node in libxml2, so it is closed here as soon as it is left.
void XMLReader::next() {
    const int type = nodeType();
    const bool closes =
        type == XML_READER_TYPE_END_ELEMENT || (type == XML_READER_TYPE_ELEMENT && isEmptyElement());
    if (closes) {
        const auto* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
        std::optional<XmlTag> tag = findXmlTag(name != nullptr ? name : "");
        // At least two levels are needed: the one popped and the parent whose last element is
        // compared below.
        if (levels.size() < 2) fail("Invalid nesting in XML document");
        levels.pop_back();
        // After the pop, the top level's last element is the one being closed. A different name
        // means the levels no longer match the document, which the recovering parser may let
        // through.
        if (!tag || levels.back().last != *tag) fail("Invalid nesting in XML document");
    }
    advance();
}

// Skips text, comments and end tags until the cursor is on an element, then compares it. On a
// mismatch the cursor stays there, so the caller can test for another tag, and an absent optional
// element consumes nothing of what follows. If no element is left, advance fails.
bool XMLReader::atElement(XmlTag tag) {
    while (nodeType() != XML_READER_TYPE_ELEMENT)
        next();
    return currentElement() == tag;
}

// Passes over self-closing elements of this tag, but stops with false at an element of another
// tag.
bool XMLReader::atNonEmptyElement(XmlTag tag) {
    while (atElement(tag)) {
        if (!isEmptyElement()) return true;
        next();
    }
    return false;
}

bool XMLReader::stepIntoText() {
    // A self-closing element has no children: what follows it is not its text.
    const bool empty = isEmptyElement();
    // Emptiness is asked for before this step, since afterwards it would describe the next node.
    // Text made of blanks alone has a whitespace node type in libxml2 and does not count as text.
    next();
    return !empty && nodeType() == XML_READER_TYPE_TEXT;
}

// The pointer belongs to the reader and lasts until the next read; text needed longer has to be
// copied.
const char* XMLReader::currentText() const {
    const auto* text = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
    return text != nullptr ? text : "";
}

// Tells an absent attribute from an empty one: lookupId fails at once on the former but looks up
// the latter.
std::optional<std::string> XMLReader::attribute(const char* name) const {
    XmlString value(xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name)));
    if (value == nullptr) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(value.get()));
}

// Paths and diagnostics ---------------------------------------------------------------------------

std::string XMLReader::path() const {
    std::string text;
    for (const Level& level : levels) {
        // The deepest level has met no element yet and ends the path. On the text of a second
        // template's name, the levels hold nta, template and name, giving "/nta/template[2]/name".
        // Once children have been read, the path names the last of them, which is why callers save
        // an item's path first.
        if (!level.hasLast) break;
        appendPathStep(text, level.last, level.lastIndex);
    }
    return text;
}

// The advance by one gives later reports a span on this path, which beginFragment alone does not
// set.
void XMLReader::announce(const std::string& elementPath) {
    beginFragment(builder, elementPath);
    advancePosition(builder, 1);
}

void XMLReader::report(const char* message) {
    // Passed as an argument, because an error text may hold a percent sign that would be read as a
    // format.
    builder.reportErrorf("%s", message);
}

// Texts -------------------------------------------------------------------------------------------

std::string XMLReader::readIdentifier(bool anyTextAllowed) {
    // No report for a missing text: the caller decides whether an empty name matters.
    if (nodeType() != XML_READER_TYPE_TEXT) return "";
    const char* text = currentText();
    beginFragment(builder, path());
    // The span covers the whole text, so both refusals below point at it.
    advancePosition(builder, static_cast<int>(std::strlen(text)));
    std::string identifier = text;
    // Instance names may carry arguments, as in "P(1,2)", which the identifier rule would refuse.
    if (!anyTextAllowed) {
        IdentifierCheck check = checkIdentifier(text);
        if (check.error != nullptr) {
            report(check.error);
            return "";
        }
        identifier = std::move(check.identifier);
    }
    // Words reserved in the old syntax or in queries are refused whatever syntax this document
    // uses.
    if (!identifier.empty() && isKeyword(identifier.c_str(), oldSyntaxBit | querySyntaxBit)) {
        report("$Keywords_are_not_allowed_here");
        return "";
    }
    return identifier;
}

// An absent or self-closing element gives "", as does a refused name.
std::string XMLReader::readIdentifierElement(XmlTag tag) {
    if (!atNonEmptyElement(tag)) return "";
    next();
    return readIdentifier(false);
}

// -1 means there was no text. Otherwise strtol decides: "12x" gives 12, "abc" gives 0, and
// 3000000000 is clamped to 2147483647.
int32_t XMLReader::readNumber() {
    next();
    if (nodeType() != XML_READER_TYPE_TEXT) return -1;
    const char* text = currentText();
    beginFragment(builder, path());
    advancePosition(builder, static_cast<int>(std::strlen(text)));
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t XMLReader::readChartLocation() {
    if (!atNonEmptyElement(XmlTag::lsclocation)) fail("Missing LSC location");
    const int32_t location = readNumber();
    // A written -1 cannot be told from a missing number and fails the same way.
    if (location == -1) fail("Missing LSC location");
    return location;
}

// The bound is exclusive: with the prechart at 10, an item at 9 is inside and one at 10 is not.
// Without a prechart nothing is inside.
bool XMLReader::isInPrechart(int32_t location) const {
    return prechartLocation && location < *prechartLocation;
}

// Finds names stored by locations, branchpoints and instances, so these must be read before
// whatever refers to them. An unknown reference is fatal, not merely reported.
const std::string& XMLReader::lookupId(const std::optional<std::string>& key) const {
    if (!key) fail("Missing reference");
    auto found = ids.find(*key);
    if (found == ids.end()) fail("Missing reference");
    return found->second;
}

std::string XMLReader::readEnd(XmlTag tag, const char* message) {
    if (!atElement(tag)) fail(message);
    // The attribute belongs to the current element and must be read before next moves off it.
    std::string name = lookupId(attribute("ref"));
    next();
    return name;
}

int XMLReader::parseText(const char* text, int fragment, const std::string& textPath) {
    return parseFragment(text, builder, newSyntax, fragment, textPath);
}

void XMLReader::parseTextElement(XmlTag tag, int fragment) {
    if (atNonEmptyElement(tag) && stepIntoText()) parseText(currentText(), fragment, path());
}

// Labels ------------------------------------------------------------------------------------------

// A location takes one invariant and one rate. A label that did not parse, or one of a kind already
// taken, leaves nothing behind on the builder's stacks, so that procState takes exactly what it
// announces.
bool XMLReader::parseLocationLabel(const std::string& text, const std::string& textPath, int fragment,
                                   bool alreadyTaken) {
    // The expected outcome is one expression more than before and no other change in depth. With
    // two expressions on the stack, a good label leaves three; any other result, or a second label
    // of the kind, is rolled back to two.
    const std::optional<AbstractBuilder::StackDepths> before = builder.stackDepths();
    const int result = parseText(text.c_str(), fragment, textPath);
    // A builder that gives no depths cannot be checked or rolled back, so the parse result alone
    // decides.
    if (!before) return result == 0 && !alreadyTaken;
    AbstractBuilder::StackDepths expected = *before;
    ++expected.expressions;
    if (result == 0 && !alreadyTaken && builder.stackDepths() == expected) return true;
    builder.restoreStackDepths(*before);
    return false;
}

// A label of a transition or chart item; what its parse leaves on the builder's stacks (a failed
// parse, an invariant where none is taken) is dropped.
void XMLReader::readLabel() {
    const std::optional<std::string> kind = attribute("kind");
    // stepIntoText comes first so that the cursor moves even when the kind is missing; otherwise a
    // loop over labels would meet the same label again without end.
    if (!stepIntoText() || !kind) return;
    const std::optional<int> fragment = labelFragmentKind(*kind, LabelOwner::transitionOrChartItem);
    if (!fragment) return;
    const std::optional<AbstractBuilder::StackDepths> before = builder.stackDepths();
    parseText(currentText(), *fragment, path());
    if (before) builder.restoreStackDepths(*before);
}

void XMLReader::readRequiredLabel(const char* message) {
    if (atNonEmptyElement(XmlTag::label)) {
        readLabel();
        return;
    }
    // Reported at the item's announcement: beginFragment sets no span.
    beginFragment(builder, path());
    report(message);
}

// Document ----------------------------------------------------------------------------------------

void XMLReader::parse() {
    // Puts the cursor on the first node; the tests below need one.
    advance();
    const bool isNta = atNonEmptyElement(XmlTag::nta);
    if (!isNta && !atNonEmptyElement(XmlTag::project)) fail("Missing nta or project element");
    // Kept for the missing system report, by which time path() would name a later element.
    rootPath = path();
    next();
    // The sections are read in this order, and an element of another section ends a loop: a
    // template after a chart is not read.
    parseTextElement(XmlTag::declaration, declarationsFragment);
    while (readTemplate()) {
    }
    while (readChart()) {
    }
    if (atElement(XmlTag::instantiation)) {
        // An element without text is still parsed, as an empty string, unlike the other text
        // elements, which are skipped.
        const char* text = stepIntoText() ? currentText() : "";
        parseText(text, instantiationFragment, path());
    }
    if (atElement(XmlTag::system)) {
        const char* text = stepIntoText() ? currentText() : "";
        parseText(text, systemFragment, path());
    } else {
        announce(rootPath);
        report("$Missing_system_tag");
    }
    // Reached after reported errors too, but not after a structural failure.
    builder.modelDone();
}

// Timed automata ----------------------------------------------------------------------------------

bool XMLReader::readTemplate() {
    if (!atNonEmptyElement(XmlTag::templ)) return false;
    const std::string templatePath = path();
    // Steps inside, so that the element tests below see the template's children.
    next();
    try {
        const std::string name = readIdentifierElement(XmlTag::name);
        parseTextElement(XmlTag::parameter, parametersFragment);
        // The name and parameter texts moved the position, so the template is announced again
        // before its own call.
        announce(templatePath);
        builder.procBegin(name.c_str(), true, "", "");
        parseTextElement(XmlTag::declaration, declarationsFragment);
        while (readLocation()) {
        }
        while (readBranchpoint()) {
        }
        // readInit reports without announcing anything, so its messages rely on this position.
        announce(templatePath);
        readInit();
        while (readTransition()) {
        }
        announce(templatePath);
        builder.procEnd();
    } catch (const TypeException& error) {
        report(error.what());
    }
    return true;
}

bool XMLReader::readLocation() {
    // Self-closing locations are accepted, since name and labels are optional.
    if (!atElement(XmlTag::location)) return false;
    const std::string locationPath = path();
    const std::string id = attribute("id").value_or("");
    next();
    const std::optional<AbstractBuilder::StackDepths> beforeLabels = builder.stackDepths();
    try {
        std::string name = readIdentifierElement(XmlTag::name);
        // Rates are parsed after every invariant, so that the invariant lies below the rate on the
        // builder's stack whatever the order of the labels.
        bool hasInvariant = false;
        bool hasRate = false;
        std::vector<std::pair<std::string, std::string>> rateLabels;  // text, path
        while (atNonEmptyElement(XmlTag::label)) {
            const std::optional<std::string> kind = attribute("kind");
            // The step is taken before the kind is tested, so that a label without a kind is still
            // passed.
            if (!stepIntoText() || !kind) continue;
            const std::optional<int> fragment = labelFragmentKind(*kind, LabelOwner::location);
            if (fragment == invariantFragment) {
                // A second invariant is parsed as well, so its errors are reported, but it yields
                // false and leaves the flag as it was.
                hasInvariant |= parseLocationLabel(currentText(), path(), invariantFragment, hasInvariant);
            } else if (fragment == exponentialRateFragment) {
                // Copied, because the reader's text does not outlive the next read.
                rateLabels.emplace_back(currentText(), path());
            }
        }
        for (const auto& [text, textPath] : rateLabels)
            hasRate |= parseLocationLabel(text, textPath, exponentialRateFragment, hasRate);

        bool urgent = false;
        bool committed = false;
        // Each test looks at the element the cursor rests on, so urgent is expected ahead of
        // committed.
        if (atElement(XmlTag::urgent)) {
            next();
            urgent = true;
        }
        if (atElement(XmlTag::committed)) {
            next();
            committed = true;
        }
        // A nameless or refused location gets a name from its id: "id3" becomes "_id3".
        if (name.empty()) name = "_" + id;
        // Stored before the builder is called, so that transitions still find the location if
        // procState throws; a missing reference would end the whole parse.
        ids[id] = name;
        announce(locationPath);
        // The two flags tell the builder how many label expressions wait on its stack.
        builder.procState(name.c_str(), hasInvariant, hasRate);
        if (committed) builder.procStateCommit(name.c_str());
        if (urgent) builder.procStateUrgent(name.c_str());
    } catch (const TypeException& error) {
        report(error.what());
        // The call may have thrown before taking the label expressions, which must not reach the
        // next location.
        if (beforeLabels) builder.restoreStackDepths(*beforeLabels);
    }
    return true;
}

bool XMLReader::readBranchpoint() {
    if (!atElement(XmlTag::branchpoint)) return false;
    const std::string branchpointPath = path();
    const std::string id = attribute("id").value_or("");
    next();
    try {
        // Branchpoints have no name of their own and share the id map with locations, so a
        // transition can start or end at either.
        const std::string name = "_" + id;
        ids[id] = name;
        announce(branchpointPath);
        builder.procBranchpoint(name.c_str());
    } catch (const TypeException& error) {
        report(error.what());
    }
    return true;
}

void XMLReader::readInit() {
    if (!atElement(XmlTag::init)) {
        // A missing initial location is reported and reading goes on, while a ref that names no
        // known id is fatal.
        report("$Missing_initial_location");
        return;
    }
    const std::optional<std::string> reference = attribute("ref");
    if (reference) {
        builder.procStateInit(lookupId(reference).c_str());
    } else {
        report("$Missing_initial_location");
    }
    next();
}

bool XMLReader::readTransition() {
    if (!atNonEmptyElement(XmlTag::transition)) return false;
    // A transition is controllable when the attribute is absent or exactly "true"; any other value
    // makes it uncontrollable.
    const std::optional<std::string> controllable = attribute("controllable");
    const std::string action = attribute("action").value_or("SKIP");
    next();
    const std::optional<AbstractBuilder::StackDepths> beforeEdge = builder.stackDepths();
    try {
        // Source must precede target. Failures here are not TypeExceptions, so they pass the
        // handler below and end the parse.
        const std::string source = readEnd(XmlTag::source, "Missing source element");
        const std::string target = readEnd(XmlTag::target, "Missing target element");
        // No position is announced: messages of this call carry the span current before.
        builder.procEdgeBegin(source.c_str(), target.c_str(), !controllable || *controllable == "true",
                              action.c_str());
        while (atNonEmptyElement(XmlTag::label))
            readLabel();
        // Nails are passed over without reaching the builder.
        while (atNonEmptyElement(XmlTag::nail))
            next();
        builder.procEdgeEnd(source.c_str(), target.c_str());
    } catch (const TypeException& error) {
        report(error.what());
        // Drops what an abandoned edge left behind, so the next transition starts from the same
        // depths.
        if (beforeEdge) builder.restoreStackDepths(*beforeEdge);
    }
    return true;
}

// Scenario charts ---------------------------------------------------------------------------------

bool XMLReader::readChart() {
    if (!atNonEmptyElement(XmlTag::lsc)) return false;
    const std::string chartPath = path();
    next();
    try {
        const std::string name = readIdentifierElement(XmlTag::name);
        builder.chartNames.push_back(name);
        parseTextElement(XmlTag::parameter, parametersFragment);
        // Type and mode are kept in members because readPrechart, called later for the same chart,
        // looks at the type.
        chartType = readIdentifierElement(XmlTag::type);
        chartMode = readIdentifierElement(XmlTag::mode);
        announce(chartPath);
        builder.procBegin(name.c_str(), false, chartType, chartMode);
        parseTextElement(XmlTag::declaration, declarationsFragment);
        while (atElement(XmlTag::yloccoord))
            next();
        // Instances come first, since messages and anchors refer to their ids, and the prechart
        // comes before the items whose place is compared with it.
        while (readInstance()) {
        }
        readPrechart();
        while (readMessage()) {
        }
        while (readCondition()) {
        }
        while (readUpdate()) {
        }
        announce(chartPath);
        builder.procEnd();
    } catch (const TypeException& error) {
        report(error.what());
    }
    return true;
}

bool XMLReader::readInstance() {
    if (!atElement(XmlTag::instance)) return false;
    const std::string instancePath = path();
    const std::string id = attribute("id").value_or("");
    next();
    try {
        announce(instancePath);
        std::string name;
        if (atNonEmptyElement(XmlTag::name)) {
            next();
            name = readIdentifier(true);
        }
        // Reported without stopping: the line is still created and its id stored, so that
        // references to it do not end the parse.
        if (name.empty()) report("$Instance_name_is_required");
        ids[id] = name;
        announce(instancePath);
        // Creates the current line before the name is parsed, because the builder's naming calls
        // write into it.
        builder.procInstanceLine();
        const std::optional<AbstractBuilder::StackDepths> before = builder.stackDepths();
        parseText(name.c_str(), instanceLineFragment, path());
        // Whatever the name's parse left on the stacks is dropped here.
        if (before) builder.restoreStackDepths(*before);
    } catch (const TypeException& error) {
        report(error.what());
    }
    return true;
}

void XMLReader::readPrechart() {
    try {
        // Cleared for each chart, or the items of one without a prechart would be compared with
        // the previous chart's.
        prechartLocation.reset();
        if (!atElement(XmlTag::prechart)) {
            builder.hasPrechart(false);
            return;
        }
        const std::string prechartPath = path();
        next();
        prechartLocation = readChartLocation();
        // The prechart is reported but still kept, so later items are placed against it as usual.
        if (chartType == "existential") {
            announce(prechartPath);
            report("$Existential_charts_must_not_have_prechart");
        }
        builder.hasPrechart(true);
    } catch (const TypeException& error) {
        report(error.what());
    }
}

bool XMLReader::readMessage() {
    if (!atNonEmptyElement(XmlTag::message)) return false;
    const std::string messagePath = path();
    next();
    try {
        const std::string source = readEnd(XmlTag::source, "Missing source element");
        const std::string target = readEnd(XmlTag::target, "Missing target element");
        const int32_t location = readChartLocation();
        announce(messagePath);
        // The names may be empty if an instance was unnamed; the builder then reports a line it
        // cannot resolve.
        builder.procMessage(source.c_str(), target.c_str(), location, isInPrechart(location));
        announce(messagePath);
        readRequiredLabel("$Message_label_is_required");
    } catch (const TypeException& error) {
        report(error.what());
    }
    return true;
}

bool XMLReader::readCondition() {
    if (!atNonEmptyElement(XmlTag::condition)) return false;
    const std::string conditionPath = path();
    next();
    try {
        std::vector<std::string> anchors;
        // A condition can span several lines, so anchors are collected until another element
        // appears; none at all is fatal.
        while (atElement(XmlTag::anchor)) {
            anchors.push_back(lookupId(attribute("instanceid")));
            next();
        }
        if (anchors.empty()) fail("Missing anchor element");
        const int32_t location = readChartLocation();
        announce(conditionPath);
        if (!atElement(XmlTag::temperature)) fail("Missing temperature");
        next();
        // Exactly "hot" counts; a missing, refused or different text makes the condition cold.
        const bool hot = readIdentifier(false) == "hot";
        // These pointers refer to the strings in anchors, which must stay unchanged until
        // procCondition returns.
        std::vector<const char*> anchorNames;
        for (const std::string& anchor : anchors)
            anchorNames.push_back(anchor.c_str());
        builder.procCondition(anchorNames, location, isInPrechart(location), hot);
        // The temperature's text moved the span; a missing label is reported at the condition.
        announce(conditionPath);
        readRequiredLabel("$Condition_label_is_required");
    } catch (const TypeException& error) {
        report(error.what());
    }
    return true;
}

bool XMLReader::readUpdate() {
    if (!atNonEmptyElement(XmlTag::update)) return false;
    const std::string updatePath = path();
    next();
    try {
        // An update sits on a single line, so one anchor is read, not a list as for a condition.
        if (!atElement(XmlTag::anchor)) fail("Missing anchor element");
        const std::string anchor = lookupId(attribute("instanceid"));
        next();
        const int32_t location = readChartLocation();
        announce(updatePath);
        builder.procLscUpdate(anchor.c_str(), location, isInPrechart(location));
        readRequiredLabel("$Update_label_is_required");
    } catch (const TypeException& error) {
        report(error.what());
    }
    return true;
}

}  // namespace Ardun
