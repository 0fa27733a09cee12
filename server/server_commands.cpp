/*
 * Binds each command word to its handler in one constant table and hands it out as a span. The
 * table has static storage, so the span stays valid for the whole run, and its length follows the
 * entries.
 */
#include "server/server_commands.h"

#include "server/concrete_simulation_commands.h"
#include "server/model_loading.h"
#include "server/option_description.h"
#include "server/query_commands.h"
#include "server/set_options.h"
#include "server/symbolic_simulation_commands.h"
#include "server/system_info.h"
#include "server/version.h"

namespace {

// "quit" has a null handler, so code that walks the table must test the pointer before calling it.
constexpr Command commands[] = {
    {"quit", nullptr},
    {"version", handleVersion},
    {"setOptions", handleSetOptions},
    {"getOptionsInfo", handleGetOptionsInfo},
    {"getSystemInfo", handleGetSystemInfo},
    {"newXMLSystem2", handleNewXMLSystem2},
    {"newXMLSystem3", handleNewXMLSystem3},
    {"getInitialState", handleGetInitialState},
    {"getTransitions", handleGetTransitions},
    {"concreteGetInitial", handleConcreteGetInitial},
    {"concreteGetSuccessor", handleConcreteGetSuccessor},
    {"modelCheck", handleModelCheck},
    {"modelCheckFromState", handleModelCheckFromState},
    {"concreteModelCheck", handleConcreteModelCheck},
};

}  // namespace

std::span<const Command> serverCommands() {
    return commands;
}
