// The observer of a chart: an ordinary timed-automaton template, built through the builder
// operations like a template of the model, with the chart's parameters, variables and functions, so
// that the chart's labels keep their meaning in it; and its instance, made with the scenario's own
// arguments.
//
// The passes run in a fixed order: idle loops go only to the locations of the cuts (so the error
// location gets none), and the exits, resets and error edges need the numbers of "lmin" and "lmax"
// that the cut automaton sets.
#include "scenario/translator.h"

namespace Ardun {

namespace {

// A name the current scope does not yet declare, made by appending "_o".
std::string unusedName(SystemBuilder& builder, std::string name) {
    ident_t taken;
    while (builder.resolve(name, taken))
        name += "_o";
    return name;
}

}  // namespace

void Translator::buildObserver() {
    prepareSystem();
    names.templateName = unusedName(*this, names.templateName);
    beginTemplate(chart(), names.templateName);
    buildCutAutomaton();
    addIdleLoops();
    addColdExits();
    if (hasNonEmptyPrechart()) {
        addPrechartResets();
        if (chart().isInvariantChart()) addInvariantLoops();
    }
    addErrorEdges();
    procEnd();

    system->observerName = unusedName(*this, "obsTA");
    observer = instantiate(system->observerName, names.templateName, scenario.arguments, scenario.mapping,
                           scenario.unbound);
}

}  // namespace Ardun
