/*
 * Loads a model from XML, compiles it, sets up a Composer for one chart, and prints the parsed
 * system as text that tests can compare. The constructor does the loading, and tests then change
 * the document through the translator. The printers read that same document, so their output shows
 * the state at the time of the call. recompiledProcessCount closes the path by checking and
 * compiling the changed document again.
 */
#include "support/scenario_model.h"

#include "language/typecheck/load_xml_model.h"
#include "language/typecheck/type_checker.h"
#include "runtime/channel_registry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace scenario_testing {

using compiler_testing::element;
using compiler_testing::labels;

namespace {

// The separator goes before each part except the first: "a" and "b" with ", " give "a, b", and an
// empty list gives an empty string.
std::string join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i > 0 ? separator : "") + parts[i];
    return text;
}

// An edge ends at a location or at a branchpoint. The location wins when it is set; otherwise the
// branchpoint must not be null, as it is dereferenced unchecked.
std::string endName(const Ardun::location_t* location, const Ardun::branchpoint_t* branchpoint) {
    return location != nullptr ? location->uid.getName() : branchpoint->uid.getName();
}

// Prints one edge with its labels in the fixed order select, guard, sync, assign. An empty label
// leaves no keyword behind, because only the parts present are joined.
std::string edgeText(const Ardun::edge_t& edge) {
    std::vector<std::string> parts;
    if (edge.select.getSize() > 0) {
        std::vector<std::string> selects;
        for (uint32_t i = 0; i < edge.select.getSize(); ++i)
            selects.push_back(edge.select[i].getName() + " : " +
                              edge.select[i].getType().toDeclarationString());
        parts.push_back("select " + join(selects, ", ") + ";");
    }
    if (!edge.guard.empty()) parts.push_back("guard " + edge.guard.toString() + ";");
    if (!edge.sync.empty()) parts.push_back("sync " + edge.sync.toString() + ";");
    if (!edge.assign.empty()) parts.push_back("assign " + edge.assign.toString() + ";");
    return "    " + endName(edge.src, edge.srcb) + " -> " + endName(edge.dst, edge.dstb) + " { " +
           join(parts, " ") + " }";
}

}  // namespace

std::string chart(const std::string& name, const std::string& parameters, const std::string& declarations,
                  const std::string& body) {
    return "<lsc>" + element("name", name) + element("parameter", parameters) +
           "<type>Universal</type><mode>permissive</mode>" + element("declaration", declarations) + body +
           "</lsc>";
}

std::string line(const std::string& id, const std::string& name) {
    return "<instance id=\"" + id + "\">" + element("name", name) + "</instance>";
}

std::string message(const std::string& from, const std::string& to, int location,
                    const std::string& channel) {
    return "<message><source ref=\"" + from + "\"/><target ref=\"" + to + "\"/><lsclocation>" +
           std::to_string(location) + "</lsclocation>" + labels({{"message", channel}}) + "</message>";
}

std::string templateText(const Ardun::template_t& templ) {
    std::string text = "process " + templ.uid.getName() + "(" + templ.printParameters() + ") {\n";
    for (const Ardun::variable_t& variable : templ.variables)
        text += "    " + variable.toString() + ";\n";
    for (const Ardun::function_t& function : templ.functions)
        text += function.toString() + "\n";

    // A committed or urgent location is listed twice: once under state with its invariant, and
    // again by bare name under commit or urgent. Hence three lists filled in one pass.
    std::vector<std::string> states;
    std::vector<std::string> committed;
    std::vector<std::string> urgent;
    for (const Ardun::location_t& location : templ.locations) {
        const std::string name = location.uid.getName();
        states.push_back(location.invariant.empty() ? name
                                                    : name + " { " + location.invariant.toString() + " }");
        if (location.uid.getType().is(Ardun::COMMITTED)) committed.push_back(name);
        if (location.uid.getType().is(Ardun::URGENT)) urgent.push_back(name);
    }
    if (!states.empty()) text += "    state " + join(states, ", ") + ";\n";
    if (!committed.empty()) text += "    commit " + join(committed, ", ") + ";\n";
    if (!urgent.empty()) text += "    urgent " + join(urgent, ", ") + ";\n";
    std::vector<std::string> branchpoints;
    for (const Ardun::branchpoint_t& branchpoint : templ.branchpoints)
        branchpoints.push_back(branchpoint.uid.getName());
    if (!branchpoints.empty()) text += "    branchpoint " + join(branchpoints, ", ") + ";\n";
    // An init equal to a default-constructed symbol means that no initial location was set, and
    // the line is left out.
    if (templ.init != Ardun::ident_t()) text += "    init " + templ.init.getName() + ";\n";

    std::vector<std::string> edges;
    for (const Ardun::edge_t& edge : templ.edges)
        edges.push_back(edgeText(edge));
    if (!edges.empty()) text += "    trans\n" + join(edges, ",\n") + ";\n";
    return text + "}\n";
}

std::string systemText(const Ardun::TimedAutomataSystem& system) {
    std::string text;
    for (const Ardun::variable_t& variable : system.global.variables) {
        if (variable.uid.getName() != "t(0)") text += variable.toString() + ";\n";
    }
    for (const Ardun::template_t& templ : system.templates) {
        // A chart is a template too, but not a timed automaton, so it does not appear in the text.
        if (templ.isTA) text += templateText(templ);
    }
    for (const Ardun::instance_t& instance : system.instances)
        text += instance.uid.getName() + " = " + instance.templ->uid.getName() + "(" +
                instance.printArguments() + ");\n";
    std::vector<std::string> processes;
    for (const Ardun::instance_t& process : system.processes)
        processes.push_back(process.uid.getName());
    return text + "system " + join(processes, ", ") + ";\n";
}

// The steps depend on each other: the document must be free of errors before it is compiled, and
// the Composer needs the compiler, the compiled system and the resolved chart.
ScenarioModel::ScenarioModel(const std::string& xml, const std::string& chartName)
    : document(std::make_unique<Ardun::TimedAutomataSystem>()) {
    Ardun::loadXmlModelBuffer(xml.c_str(), *document, true);
    if (document->hasErrors()) {
        // ADD_FAILURE records the diagnostics but does not stop anything, so the exception is what
        // keeps a rejected document from being compiled.
        ADD_FAILURE() << "the front end rejected the model: " << join(errors(), "\n");
        throw std::runtime_error("the front end rejected the model");
    }
    compiler = new Compiler(document.get());
    // The registry is reached through a static call and so is shared between models; it is emptied
    // before each compilation to start without the channels of an earlier one.
    ChannelRegistry::clear();
    compiled = compiler->compile();
    Ardun::ident_t scenario;
    // The lookup covers the whole global frame, and the cast below is unchecked, so chartName has
    // to be the name of a chart and not of some other global.
    if (!document->global.frame.resolve(chartName, scenario))
        throw std::runtime_error("no chart " + chartName);
    composer = std::make_unique<Ardun::Composer>(
        document.get(), *compiler, *static_cast<Ardun::instance_t*>(scenario.getData()), compiled);
}

// Members are destroyed in reverse order of declaration: the composer goes first, then the
// compiled system, the compiler and last the document they were built from.
ScenarioModel::~ScenarioModel() = default;

std::string ScenarioModel::processTemplateText(const std::string& processName) const {
    for (const Ardun::instance_t& process : document->processes) {
        if (process.uid.getName() == processName) return templateText(*process.templ);
    }
    // A text rather than an exception, so that a failed comparison shows which process was
    // missing.
    return "no process " + processName;
}

std::string ScenarioModel::globalDeclaration(const std::string& name) const {
    for (const Ardun::variable_t& variable : document->global.variables) {
        if (variable.uid.getName() == name) return variable.toString();
    }
    return "";
}

size_t ScenarioModel::recompiledProcessCount() {
    Ardun::TypeChecker checker(*document);
    document->accept(checker);
    // Errors do not end the function: the expectation prints the whole system for diagnosis, and
    // compilation is still tried.
    EXPECT_TRUE(errors().empty()) << join(errors(), "\n") << "\n" << systemText(*document);
    // A local compiler leaves the members compiler and compiled, which the composer was built
    // with, as they were.
    base::Handle<Compiler> recompiler(new Compiler(document.get()));
    ChannelRegistry::clear();
    return recompiler->compile()->getStaticProcesses().size();
}

std::vector<std::string> ScenarioModel::errors() const {
    std::vector<std::string> messages;
    for (const Ardun::diagnostic_t& error : document->getErrors())
        messages.push_back(error.message);
    return messages;
}

}  // namespace scenario_testing
