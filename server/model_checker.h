// The model checker owns everything a query needs from the current parsed system. The server keeps
// at most one, in a counted handle, and drops it whenever an option that affects exploration changes.
#ifndef KALVEX_SERVER_MODEL_CHECKER_H
#define KALVEX_SERVER_MODEL_CHECKER_H

#include "foundation/base/object.h"

class ModelChecker : public base::Object {};

#endif
