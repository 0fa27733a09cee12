/*
 * Checks the order in which TimedAutomataSystem::accept calls a visitor. Each test fills a system
 * through its add methods and then hands it one visitor. Recorder turns the callbacks it overrides
 * into strings, so the whole walk can be compared with one expected list, where a missing, extra
 * or swapped visit shows up.
 */
#include "language/model/system_visitor.h"

#include "language/model/system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ardun {
namespace {

class Recorder : public SystemVisitor {
  public:
    std::vector<std::string> visits;

    // Returning true lets the walk go on into the template; the expected list has its variables,
    // locations and chart items right after this entry.
    bool visitTemplateBefore(template_t& templ) override {
        visits.push_back("template " + templ.uid.getName());
        return true;
    }
    void visitVariable(variable_t& variable) override {
        visits.push_back("variable " + variable.uid.getName());
    }
    void visitLocation(location_t& location) override {
        visits.push_back("location " + location.uid.getName());
    }
    void visitInstance(instance_t& instance) override {
        visits.push_back("instance " + instance.uid.getName());
    }
    void visitInstanceLine(instanceLine_t& line) override { visits.push_back("line " + line.uid.getName()); }
    void visitMessage(message_t& message) override {
        visits.push_back("message " + std::to_string(message.nr));
    }
    void visitCondition(condition_t& condition) override {
        visits.push_back("condition " + std::to_string(condition.nr));
    }
    void visitLscUpdate(lscUpdate_t& update) override {
        visits.push_back("update " + std::to_string(update.nr));
    }
};

// The name goes into the chart's frame with the line attached to the symbol. Setting uid ties the
// line to that symbol, and Recorder reads the name back through it.
ident_t declareLine(template_t& chart, const std::string& name) {
    instanceLine_t* line = chart.addInstanceLine();
    line->uid = chart.frame.addSymbol(name, type_t::createPrimitive(INSTANCE_LINE), line);
    return line->uid;
}

TEST(SystemVisitorTest, DefaultVisitorWalksWithoutEffect) {
    TimedAutomataSystem system;
    system.addTemplate("T", scope_t::create(), true, "", "")
        ->addLocation("l", expression_t(), expression_t());
    SystemVisitor visitor;
    system.accept(visitor);
    EXPECT_EQ(1u, system.getTemplates().size());
}

TEST(SystemVisitorTest, ChartItemsAndDynamicTemplatesFollowTheirOrder) {
    TimedAutomataSystem system;
    system.addDynamicTemplate("D", scope_t::create());

    scope_t parameters = scope_t::create();
    parameters.addSymbol("n", type_t::createPrimitive(INT));
    template_t* automaton = system.addTemplate("T", parameters, true, "", "");
    system.addVariable(*automaton,
                       type_t::createArray(type_t::createPrimitive(INT), type_t::createPrimitive(INT)), "v",
                       expression_t());
    automaton->addLocation("l", expression_t(), expression_t());

    template_t* chart = system.addTemplate("S", scope_t::create(), false, "", "");
    const ident_t a = declareLine(*chart, "A");
    const ident_t b = declareLine(*chart, "B");
    // Conditions go in first here but are visited last of the chart items, so order by kind can be
    // told from order of insertion. The 5 is not the number recorded: the expected entries are
    // condition 0 and update 0.
    chart->addCondition({a}, 5, false, false);
    chart->addLscUpdate(b, 5, false);
    chart->addMessage(a, b, 1, false);
    chart->addMessage(b, a, 2, false);

    Recorder recorder;
    // D was added first, yet its template comes after T and S, while its instance comes before
    // theirs. The leading t(0) is visited without being declared by this test.
    system.accept(recorder);
    // The parameter n has no record and is not visited; the array v is a variable.
    EXPECT_EQ(
        (std::vector<std::string>{"variable t(0)", "template T", "variable v", "location l", "template S",
                                  "line A", "line B", "message 0", "message 1", "update 0", "condition 0",
                                  "template D", "instance D", "instance T", "instance S"}),
        recorder.visits);
}

}  // namespace
}  // namespace Ardun
