// The builder that turns the reports of a model document into an Ardun::TimedAutomataSystem:
// declarations, templates with their locations, branch points and edges, scenario charts, the
// system line with its instantiations and priorities, gantt charts, I/O declarations, progress
// measures and dynamic templates.
//
// Problems in the model are reported at the current span and the build goes on; a label reported
// after a failed edge or chart item lands nowhere, never on an earlier record. The operations are
// defined in three files: templates and edges (system_builder.cpp), charts
// (system_builder_charts.cpp) and the system line with the other global declarations
// (system_builder_system_line.cpp).
#ifndef KALVEX_LANGUAGE_READERS_SYSTEM_BUILDER_H
#define KALVEX_LANGUAGE_READERS_SYSTEM_BUILDER_H

#include "language/model/chart.h"
#include "language/model/declarations.h"
#include "language/model/system.h"
#include "language/model/template.h"
#include "language/readers/statement_builder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ardun {

class SystemBuilder : public StatementBuilder {
  public:
    explicit SystemBuilder(TimedAutomataSystem* system);

    void declProgress(bool hasGuard) override;
    void ganttDeclStart(const char* name) override;
    void ganttDeclSelect(const char* name) override;
    void ganttDeclEnd() override;
    void ganttStart() override;
    void ganttEntrySelect(const char* name) override;
    void ganttEntryEnd() override;
    void procBegin(const char* name, bool isTimedAutomaton, const std::string& type,
                   const std::string& mode) override;
    void procEnd() override;
    void procState(const char* name, bool hasInvariant, bool hasRate) override;
    void procStateCommit(const char* name) override;
    void procStateUrgent(const char* name) override;
    void procStateInit(const char* name) override;
    void procEdgeBegin(const char* from, const char* to, bool controllable, const char* action) override;
    void procEdgeEnd(const char* from, const char* to) override;
    void procSelect(const char* name) override;
    void procGuard() override;
    void procSync(int direction) override;
    void procUpdate() override;
    void procProb() override;
    void procBranchpoint(const char* name) override;
    void procInstanceLine() override;
    void instanceName(const char* name, bool withArguments) override;
    void instanceNameBegin(const char* name) override;
    void instancNameEnd(const char* name, int arguments) override;
    void procMessage(const char* from, const char* to, int location, bool inPrechart) override;
    void procMessage(int direction) override;
    void procCondition(const std::vector<const char*>& anchors, int location, bool inPrechart,
                       bool hot) override;
    void procCondition() override;
    void procLscUpdate(const char* anchor, int location, bool inPrechart) override;
    void procLscUpdate() override;
    void hasPrechart(bool value) override;
    void exprSync(int direction) override;
    void declIO(const char* name, int parameters, int count) override;
    void instantiationBegin(const char* name, int parameters, const char* templateName) override;
    void instantiationEnd(const char* name, int parameters, const char* templateName, int arguments) override;
    void process(const char* name) override;
    void modelDone() override;
    void beforeUpdate() override;
    void afterUpdate() override;
    void beginChanPriority() override;
    void addChanPriority(char separator) override;
    void defaultChanPriority() override;
    void incProcPriority() override;
    void procPriority(const char* name) override;
    void declDynamicTemplate(const char* name) override;
    variable_t* addVariable(type_t type, const char* name, expression_t initialiser) override;
    bool addFunction(type_t type, const char* name) override;

  protected:
    // The declarations of the template being read, else the global ones.
    declarations_t& currentDeclarations();
    // Declares a select variable of the type on top in target: a constant over an integer range or
    // a scalar set.
    void declareSelect(const char* name, scope_t target);
    // A fresh scope holding the parameters declared so far, pushed, while params starts afresh.
    void pushParameterScope();

    int32_t currentPriority = 0;
    edge_t* currentEdge = nullptr;
    std::unique_ptr<gantt_t> currentGantt;
    condition_t* currentCondition = nullptr;
    lscUpdate_t* currentUpdate = nullptr;
    message_t* currentMessage = nullptr;
    instanceLine_t* currentInstanceLine = nullptr;
    ioDecl_t* currentIODecl = nullptr;

  private:
    // A label goes only to the item reported last in the current template: starting another item,
    // ending an edge or ending the template forgets the current one.
    void forgetCurrentItems();
    // Reports "$Duplicate_definition_of <name>" when the innermost scope declares name already.
    void reportIfDeclaredHere(const char* name);
    // Wraps the named location's type in mark (COMMITTED or URGENT) unless it carries the other.
    void markLocation(const char* name, nodekind_t mark, nodekind_t exclusive);
    // Adds to the restricted set of instance (or of an instance line) the symbols read by every
    // argument bound to a restricted parameter of source.
    static void restrictArguments(const instance_t& source, const std::vector<expression_t>& arguments,
                                  instance_t& instance);
};

}  // namespace Ardun

#endif
