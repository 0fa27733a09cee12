// Models for the server's tests: a one-template XML document built from a few texts, read and
// type-checked into a parsed system, and made the current model of a server state.
#ifndef KALVEX_TESTS_SERVER_SUPPORT_LOADED_MODEL_H
#define KALVEX_TESTS_SERVER_SUPPORT_LOADED_MODEL_H

#include <memory>
#include <string>

#include "language/model/system.h"
#include "server/server_state.h"

// A document with the global declarations, one template T with locations a and b (invariant on a,
// one edge from a to b with the labels given as XML) and the system line.
std::string modelDocument(const std::string& declarations,
                          const std::string& systemLine = "P = T(); system P;",
                          const std::string& edgeLabels = "", const std::string& invariant = "");

// The parsed and type-checked system of a document, errors included.
std::unique_ptr<Ardun::TimedAutomataSystem> readModel(const std::string& document);

// Makes the document the current model of the state, with a model checker built for it.
void loadCurrentModel(ServerState& state, const std::string& document = modelDocument("int v; clock x;"));

#endif
