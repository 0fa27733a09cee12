// Scenario charts: instance lines, messages, conditions and chart updates. Each item is recorded by
// its first operation and labelled by the second; an item that could not be recorded leaves no
// current record, so its label is dropped.
#include "language/readers/system_builder.h"

#include <string>

namespace Ardun {

void SystemBuilder::procInstanceLine() {
    // Must run before instanceName, which writes the line's uid through this pointer.
    currentInstanceLine = currentTemplate->addInstanceLine();
}

// The symbol declared here has type INSTANCE_LINE and carries the line as its data, which is how
// messages, conditions and updates find their ends and anchors. Errors are reported without
// stopping, so the line is still declared under the name as written.
void SystemBuilder::instanceName(const char* name, bool withArguments) {
    const std::string lineName = name;
    ident_t symbol;
    if (withArguments) {
        // For "P(1,2)" the parenthesis is at index 1, so the template looked up is "P"; without
        // one, find gives npos and the whole name is taken.
        const std::string templateName = lineName.substr(0, lineName.find('('));
        if (!resolveWithTopKind(templateName, INSTANCE, symbol)) reportError("$Not_a_template");
    } else if (resolveWithTopKind(lineName, INSTANCE, symbol) &&
               static_cast<instance_t*>(symbol.getData())->parameters.getSize() != 0) {
        reportError("$Wrong_number_of_arguments_in_instance_line_name");
    }
    currentInstanceLine->uid = currentTemplate->frame.addSymbol(
        lineName, type_t::createPrimitive(INSTANCE_LINE), currentInstanceLine);
}

void SystemBuilder::instanceNameBegin(const char*) {
    pushParameterScope();
}

// Closes what instanceNameBegin opened. The parameter scope is copied before popFrame, after which
// frames.back() would be the enclosing scope.
void SystemBuilder::instancNameEnd(const char* name, int arguments) {
    scope_t parameters = frames.back();
    popFrame();
    ident_t symbol;
    // -1 stands for a name that did not resolve and keeps both count reports quiet.
    const int count =
        resolveWithTopKind(name, INSTANCE, symbol) ? static_cast<int>(symbol.getType().size()) : -1;
    if (count >= 0 && arguments < count) reportError("$Too_few_arguments");
    if (count >= 0 && arguments > count) reportError("$Too_many_arguments");
    // Taken before the return below, so that a mismatched call does not leave its arguments on the
    // expression stack.
    const std::vector<expression_t> values = takeExpressions(arguments);
    // With count at -1 this also leaves for an unresolved name, so symbol is valid below.
    if (arguments != count) return;

    // The line is named by its instance as written without blanks: "P(1,2)".
    std::string lineName = std::string(name) + "(";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) lineName += ',';
        lineName += values[i].toString(false);
    }
    lineName += ")";
    instanceName(lineName.c_str(), true);

    const instance_t& source = *static_cast<instance_t*>(symbol.getData());
    system->setInstanceLineArguments(*currentInstanceLine, source, parameters, values);
    restrictArguments(source, values, *currentInstanceLine);
}

// Unlike the anchors of a condition, the ends are looked up in turn and the first failure ends the
// search: two missing lines give one report, for the source.
void SystemBuilder::procMessage(const char* from, const char* to, int location, bool inPrechart) {
    forgetCurrentItems();
    ident_t source;
    ident_t target;
    if (!resolveAs(from, INSTANCE_LINE, source)) {
        reportError("$No_such_instance_line_(source)");
    } else if (!resolveAs(to, INSTANCE_LINE, target)) {
        reportError("$No_such_instance_line_(destination)");
    } else {
        currentMessage = currentTemplate->addMessage(source, target, location, inPrechart);
    }
}

void SystemBuilder::procMessage(int direction) {
    // Popped even when no message was recorded, so that the dropped label does not stay on the
    // stack.
    expression_t channel = popExpression();
    if (currentMessage != nullptr)
        currentMessage->label = expression_t::createSync(channel, direction, currentSpan);
}

void SystemBuilder::procCondition(const std::vector<const char*>& anchors, int location, bool inPrechart,
                                  bool hot) {
    forgetCurrentItems();
    std::vector<ident_t> lines;
    bool failed = false;
    // Every anchor is looked up, so each missing one is reported.
    for (const char* anchor : anchors) {
        ident_t line;
        if (!resolveAs(anchor, INSTANCE_LINE, line)) {
            reportError("$No_such_instance_line_(anchor)");
            failed = true;
        } else {
            lines.push_back(line);
        }
    }
    // Warned and demoted rather than refused: the condition is still recorded, as cold.
    if (hot && inPrechart) {
        reportWarning("$In_the_prechart_all_conditions_are_cold");
        hot = false;
    }
    if (!failed) {
        currentCondition = currentTemplate->addCondition(lines, location, inPrechart, hot);
        // The constant 1 stands until procCondition() replaces it, so a condition whose label is
        // missing still has one.
        currentCondition->label = makeConstant(1);
    }
}

void SystemBuilder::procCondition() {
    expression_t label = popExpression();
    if (currentCondition != nullptr) currentCondition->label = label;
}

void SystemBuilder::procLscUpdate(const char* anchor, int location, bool inPrechart) {
    forgetCurrentItems();
    ident_t line;
    if (!resolveAs(anchor, INSTANCE_LINE, line)) {
        reportError("$No_such_instance_line_(anchor)");
        return;
    }
    currentUpdate = currentTemplate->addLscUpdate(line, location, inPrechart);
    // Same default as for a condition, replaced by procLscUpdate().
    currentUpdate->label = makeConstant(1);
}

void SystemBuilder::procLscUpdate() {
    expression_t label = popExpression();
    if (currentUpdate != nullptr) currentUpdate->label = label;
}

void SystemBuilder::hasPrechart(bool value) {
    currentTemplate->hasPrechart = value;
}

}  // namespace Ardun
