/*
 * Writes model XML from fragments, loads it with the type checker and compiles it into a system
 * that tests can inspect or query. The small functions nest: labels() goes into location() and
 * transition(), those into templ(), and that into nta(). LoadedModel parses the result and owns
 * document and compiler, while CompiledSystem goes on to compile it and finalise its processes.
 * query() parses and checks further text against the same document.
 */
#include "support/compiled_system.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "language/readers/parser.h"
#include "language/readers/system_builder.h"
#include "language/typecheck/load_xml_model.h"
#include "language/typecheck/type_checker.h"
#include "runtime/channel_registry.h"

namespace compiler_testing {

namespace {

// Applied to plain text only. The body of templ() and the templates of nta() are XML already and
// are inserted unchanged; escaping them would turn their tags into text.
std::string escape(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else if (c == '&')
            escaped += "&amp;";
        else
            escaped += c;
    }
    return escaped;
}

// Keeps the property the parser reports instead of handing it on.
class PropertyKeepingBuilder : public Ardun::SystemBuilder {
  public:
    using SystemBuilder::SystemBuilder;
    // Takes the finished expression off the builder's stack, so that it is not left there for the
    // next property.
    void property() override { properties.push_back(popExpression()); }

    std::vector<Ardun::expression_t> properties;
};

std::string diagnostics(const Ardun::TimedAutomataSystem& document) {
    std::string text;
    for (const Ardun::diagnostic_t& error : document.getErrors())
        text += error.message + "\n";
    return text;
}

}  // namespace

std::string element(const std::string& name, const std::string& text) {
    return text.empty() ? "" : "<" + name + ">" + escape(text) + "</" + name + ">";
}

std::string labels(const Labels& list) {
    std::string xml;
    for (const auto& [kind, text] : list)
        xml += "<label kind=\"" + kind + "\">" + escape(text) + "</label>";
    return xml;
}

std::string nta(const std::string& declarations, const std::string& templates,
                const std::string& systemLine) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><nta>" + element("declaration", declarations) +
           templates + element("system", systemLine) + "</nta>";
}

std::string templ(const std::string& name, const std::string& parameters, const std::string& declarations,
                  const std::string& body) {
    return "<template>" + element("name", name) + element("parameter", parameters) +
           element("declaration", declarations) + body + "</template>";
}

std::string location(const std::string& id, const Labels& list, const std::string& kind) {
    // The id serves as the name too, and kind becomes an empty element: "urgent" gives <urgent/>.
    return "<location id=\"" + id + "\">" + element("name", id) + labels(list) +
           (kind.empty() ? "" : "<" + kind + "/>") + "</location>";
}

std::string branchpoint(const std::string& id) {
    return "<branchpoint id=\"" + id + "\"/>";
}

std::string init(const std::string& id) {
    return "<init ref=\"" + id + "\"/>";
}

std::string transition(const std::string& source, const std::string& target, const Labels& list) {
    return "<transition><source ref=\"" + source + "\"/><target ref=\"" + target + "\"/>" + labels(list) +
           "</transition>";
}

std::string modelFile(const std::string& name) {
    // The path is relative to the working directory of the test run. A file that cannot be opened
    // yields an empty string, not an error at this point.
    std::ifstream file("../models/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The compiler receives a plain pointer to the document, which therefore has to stay at its
// address for as long as the compiler uses it.
LoadedModel::LoadedModel(const std::string& xml) : document(std::make_unique<Ardun::TimedAutomataSystem>()) {
    Ardun::loadXmlModelBuffer(xml.c_str(), *document, true);
    // Records a failure without stopping, so the constructor also finishes for a faulty model.
    EXPECT_FALSE(document->hasErrors()) << diagnostics(*document);
    compiler = new Compiler(document.get());
}

SystemHandle LoadedModel::compile() {
    // Channels registered by a model compiled earlier in the same program must not mix with those
    // of this one.
    ChannelRegistry::clear();
    return compiler->compile();
}

Ardun::expression_t LoadedModel::query(const std::string& text) {
    PropertyKeepingBuilder builder(document.get());
    EXPECT_EQ(0, Ardun::parsePropertyText(text.c_str(), builder)) << text;
    // Text with no property or several is reported as a failure, and the caller gets an empty
    // expression, which findKind() in the query tests passes on as not found.
    if (builder.properties.size() != 1) {
        ADD_FAILURE() << text << " gave " << builder.properties.size() << " properties";
        return Ardun::expression_t();
    }
    Ardun::TypeChecker checker(*document);
    checker.checkProperty(builder.properties.front());
    // Errors collect in the document, so one faulty query also makes the check of later queries on
    // this model fail.
    EXPECT_FALSE(document->hasErrors()) << text << "\n" << diagnostics(*document);
    return builder.properties.front();
}

CompiledSystem::CompiledSystem(const std::string& xml) : LoadedModel(xml) {
    // An exception ends the construction here, so a rejected document is not compiled.
    if (document->hasErrors()) throw std::runtime_error("the front end rejected the model");
    system = compile();
    system->finaliseProcesses();
}

CompiledSystem compileXmlModel(const std::string& xml) {
    return CompiledSystem(xml);
}

}  // namespace compiler_testing
