/*
 * Builds the XML text of a small model, parses such a text into a system and installs the system
 * in a server state. loadCurrentModel goes through readModel, which accepts other documents as
 * well as those from modelDocument.
 */
#include "support/loaded_model.h"

#include "language/typecheck/load_xml_model.h"

namespace {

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

}  // namespace

std::string modelDocument(const std::string& declarations, const std::string& systemLine,
                          const std::string& edgeLabels, const std::string& invariant) {
    // An empty invariant leaves out the whole label element instead of writing an empty one.
    std::string invariantLabel =
        invariant.empty() ? "" : "<label kind=\"invariant\">" + escape(invariant) + "</label>";
    // The other texts are escaped here, but edgeLabels goes in as it is: the caller must pass
    // complete label elements whose own text is already escaped.
    return "<nta><declaration>" + escape(declarations) +
           "</declaration><template><name>T</name><location id=\"a\"><name>a</name>" + invariantLabel +
           "</location><location id=\"b\"><name>b</name></location><init ref=\"a\"/>"
           "<transition><source ref=\"a\"/><target ref=\"b\"/>" +
           edgeLabels + "</transition></template><system>" + escape(systemLine) + "</system></nta>";
}

std::unique_ptr<Ardun::TimedAutomataSystem> readModel(const std::string& document) {
    auto system = std::make_unique<Ardun::TimedAutomataSystem>();
    loadXmlModelBuffer(document.c_str(), *system, true);
    return system;
}

void loadCurrentModel(ServerState& state, const std::string& document) {
    state.dropSystem();
    state.currentSystem = readModel(document);
    state.currentModelText = document;
    // Comes last, once the state holds the new system and its text.
    state.obtainModelChecker();
}
