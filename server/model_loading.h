// newXMLSystem2 and newXMLSystem3: a model sent as an XML document in one block. The document is
// parsed and type-checked into a new parsed system, compiled by building a model checker over it and
// its initial state is checked; the reply lists the model's errors and warnings, or describes the
// compiled model (variables, clocks, one block per process, the Gantt charts).
#ifndef KALVEX_SERVER_MODEL_LOADING_H
#define KALVEX_SERVER_MODEL_LOADING_H

#include <ostream>
#include <string>
#include <vector>

#include "language/model/position_table.h"
#include "server/session.h"

// The two commands differ only in one more "." line at the end of each process block for variant 3.
void handleNewXMLSystem2(Session& session);
void handleNewXMLSystem3(Session& session);

// One entry per diagnostic: the label, the XML path, "startLine startColumn endLine endColumn" with
// columns counted from 1, and the message.
void writeDiagnostics(std::ostream& out, const char* label,
                      const std::vector<Ardun::diagnostic_t>& diagnostics);
// Every name followed by a blank, then "\n.\n".
void writeNameList(std::ostream& out, const std::vector<std::string>& names);

#endif
