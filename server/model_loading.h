// newXMLSystem2 and newXMLSystem3: a model sent as an XML document in one block.
#ifndef KALVEX_SERVER_MODEL_LOADING_H
#define KALVEX_SERVER_MODEL_LOADING_H

#include "server/session.h"

// This build has no model reader: the block is consumed and the answer is an error reply; the
// current model checker is released whatever happens, as for every model load.
void handleNewXMLSystem2(Session& session);
void handleNewXMLSystem3(Session& session);

#endif
