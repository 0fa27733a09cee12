/*
 * Builds small XML models from text fragments, loads them and brings a Compiler to the point where
 * the globals can be laid out. document() and process() produce the text, and the CompiledModel
 * constructor parses it and starts the compilation. Callers check errors() first, then call
 * layOutGlobals() before they use offsets or function code.
 */
#include "support/compiled_model.h"

#include "language/model/template.h"
#include "language/typecheck/load_xml_model.h"
#include "runtime/channel_registry.h"

namespace compiler_testing {

namespace {

// Each source character is translated once, so the & of a written entity is not escaped again; a
// guard with && becomes &amp;&amp;.
std::string escape(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '<') {
            escaped += "&lt;";
        } else if (c == '>') {
            escaped += "&gt;";
        } else if (c == '&') {
            escaped += "&amp;";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string element(const std::string& name, const std::string& text) {
    // Empty text leaves the element out instead of writing an empty one.
    return text.empty() ? "" : "<" + name + ">" + escape(text) + "</" + name + ">";
}

}  // namespace

std::string document(const std::string& declarations, const std::string& templates,
                     const std::string& systemLine) {
    // Without templates the systemLine argument is ignored as well, because the added process P
    // needs its own line "system P;".
    const bool standIn = templates.empty();
    return "<nta>" + element("declaration", declarations) + (standIn ? process("P", "") : templates) +
           element("system", standIn ? "system P;" : systemLine) + "</nta>";
}

std::string process(const std::string& name, const std::string& parameters, const Labels& edgeLabels,
                    const std::string& declarations) {
    std::string labels;
    for (const auto& [kind, text] : edgeLabels) {
        labels += "<label kind=\"" + kind + "\">" + escape(text) + "</label>";
    }
    const std::string edge = "<transition><source ref=\"a\"/><target ref=\"a\"/>" + labels + "</transition>";
    // Without labels no edge is written, so firstEdge() and the label accessors need a first
    // template that was given at least one.
    return "<template>" + element("name", name) + element("parameter", parameters) +
           element("declaration", declarations) +
           "<location id=\"a\"><name>a</name></location><init ref=\"a\"/>" +
           (edgeLabels.empty() ? "" : edge) + "</template>";
}

Labels update(const std::string& text) {
    return {{"assignment", text}};
}

Labels guard(const std::string& text) {
    return {{"guard", text}};
}

CompiledModel::CompiledModel(const std::string& text) {
    // The channel table is shared by the whole test program, so entries of an earlier model would
    // still be there.
    ChannelRegistry::clear();
    Ardun::loadXmlModelBuffer(text.c_str(), parsed, true);
    compiler = new Compiler(&parsed);
    // After errors the compiler exists, but system and program stay null.
    if (parsed.hasErrors()) return;
    compiler->startCompilation();
    system = compiler->getSystem().get();
    program = compiler->getProgram().get();
}

CompiledModel::~CompiledModel() {
    ChannelRegistry::clear();
}

std::vector<std::string> CompiledModel::errors() const {
    std::vector<std::string> messages;
    for (const Ardun::diagnostic_t& error : parsed.getErrors())
        messages.push_back(error.message);
    return messages;
}

bool CompiledModel::layOutGlobals() {
    return compiler->layoutGlobalDeclarations();
}

Symbol* CompiledModel::global(const std::string& name) const {
    // Looks only at the direct children of the root, which are the globals. The result is null for
    // an unknown name, and a caller that may pass one has to check.
    for (Symbol* node = compiler->getRootSymbol()->getFirstChild(); node != nullptr;
         node = node->getNextSibling()) {
        if (node->name == name) return node;
    }
    return nullptr;
}

const Ardun::edge_t& CompiledModel::firstEdge() const {
    return parsed.templates.front().edges.front();
}

Ardun::expression_t CompiledModel::firstUpdate() const {
    return firstEdge().assign;
}

Ardun::expression_t CompiledModel::firstGuard() const {
    return firstEdge().guard;
}

}  // namespace compiler_testing
