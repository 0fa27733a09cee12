// version: the engine's banner.
#ifndef KALVEX_SERVER_VERSION_H
#define KALVEX_SERVER_VERSION_H

#include <string>

#include "server/session.h"

// One line without a newline: "(edition) Kalvex version <release>, <month> <year> -- server."
std::string versionBanner();

void handleVersion(Session& session);

#endif
