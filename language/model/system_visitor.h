// The walk over a parsed system. TimedAutomataSystem::accept calls these operations over every
// declaration, template, location, edge, chart item, instance and process in a fixed order (see
// system_visitor.cpp); each default does nothing, so a visitor overrides only what it needs.
#ifndef KALVEX_LANGUAGE_MODEL_SYSTEM_VISITOR_H
#define KALVEX_LANGUAGE_MODEL_SYSTEM_VISITOR_H

#include "language/model/chart.h"
#include "language/model/declarations.h"
#include "language/model/instance.h"
#include "language/model/symbols.h"
#include "language/model/template.h"

namespace Ardun {

class TimedAutomataSystem;

class SystemVisitor {
  public:
    virtual ~SystemVisitor() = default;
    virtual void visitSystemBefore(TimedAutomataSystem&) {}
    virtual void visitSystemAfter(TimedAutomataSystem&) {}
    virtual void visitVariable(variable_t&) {}
    // Returning false skips the template's contents and its visitTemplateAfter.
    virtual bool visitTemplateBefore(template_t&) { return true; }
    virtual void visitTemplateAfter(template_t&) {}
    virtual void visitLocation(location_t&) {}
    virtual void visitEdge(edge_t&) {}
    virtual void visitInstance(instance_t&) {}
    virtual void visitProcess(instance_t&) {}
    virtual void visitFunction(function_t&) {}
    virtual void visitTypedef(ident_t) {}
    virtual void visitIODecl(ioDecl_t&) {}
    virtual void visitProgress(progress_t&) {}
    virtual void visitGantt(gantt_t&) {}
    virtual void visitInstanceLine(instanceLine_t&) {}
    virtual void visitMessage(message_t&) {}
    virtual void visitCondition(condition_t&) {}
    virtual void visitLscUpdate(lscUpdate_t&) {}
};

}  // namespace Ardun

#endif
