// The order of the walk is fixed, since the type checker and the compiler number what they meet:
// the global symbols, every template (then every dynamic template) with its symbols, edges and chart
// items, the instances and processes, and last the global I/O declarations, progress measures and
// gantt charts.
#include "language/model/system_visitor.h"

#include "language/model/system.h"

namespace Ardun {

namespace {

bool isVariableType(const type_t& type) {
    return type.is(INT) || type.is(DOUBLE) || type.is(BOOL) || type.is(CLOCK) || type.is(CHANNEL) ||
           type.is(SCALAR) || type.getKind() == RECORD;
}

// Symbols without data (parameters, select variables) are not visited; templates, instances and
// processes are left to the instance step of the walk.
void visitSymbols(const scope_t& frame, SystemVisitor& visitor) {
    for (uint32_t i = 0; i < frame.getSize(); ++i) {
        ident_t symbol = frame[i];
        type_t type = symbol.getType();
        if (type.getKind() == TYPEDEF) {
            visitor.visitTypedef(symbol);
            continue;
        }
        void* data = symbol.getData();
        if (data == nullptr) continue;
        type_t base = type.stripArray();
        if (isVariableType(base)) {
            visitor.visitVariable(*static_cast<variable_t*>(data));
        } else if (base.is(LOCATION)) {
            visitor.visitLocation(*static_cast<location_t*>(data));
        } else if (base.is(FUNCTION)) {
            visitor.visitFunction(*static_cast<function_t*>(data));
        } else if (base.is(INSTANCE_LINE)) {
            visitor.visitInstanceLine(*static_cast<instanceLine_t*>(data));
        }
    }
}

void visitTemplate(template_t& templ, SystemVisitor& visitor) {
    if (!visitor.visitTemplateBefore(templ)) return;
    visitSymbols(templ.frame, visitor);
    for (edge_t& edge : templ.edges)
        visitor.visitEdge(edge);
    for (message_t& message : templ.messages)
        visitor.visitMessage(message);
    for (lscUpdate_t& update : templ.updates)
        visitor.visitLscUpdate(update);
    for (condition_t& condition : templ.conditions)
        visitor.visitCondition(condition);
    visitor.visitTemplateAfter(templ);
}

}  // namespace

void TimedAutomataSystem::accept(SystemVisitor& visitor) {
    visitor.visitSystemBefore(*this);
    visitSymbols(global.frame, visitor);
    for (template_t& templ : templates)
        visitTemplate(templ, visitor);
    for (template_t& templ : dynamicTemplates)
        visitTemplate(templ, visitor);

    for (uint32_t i = 0; i < global.frame.getSize(); ++i) {
        ident_t symbol = global.frame[i];
        type_t type = symbol.getType().stripArray();
        auto* instance = static_cast<instance_t*>(symbol.getData());
        if (instance == nullptr) continue;
        if (type.is(PROCESS) || type.is(PROCESS_SET)) {
            visitor.visitProcess(*instance);
        } else if (type.is(INSTANCE) || type.is(LSC_INSTANCE)) {
            visitor.visitInstance(*instance);
        }
    }

    for (ioDecl_t& declaration : global.iodecls)
        visitor.visitIODecl(declaration);
    for (progress_t& progress : global.progress)
        visitor.visitProgress(progress);
    for (gantt_t& gantt : global.ganttCharts)
        visitor.visitGantt(gantt);
    visitor.visitSystemAfter(*this);
}

}  // namespace Ardun
