// getOptionsInfo: the XML description from which the client builds its option dialogs. The defaults
// it advertises are the client's starting values; three of them differ from the record's own
// (representation, reuse, resolution) and are meant to.
#ifndef KALVEX_SERVER_OPTION_DESCRIPTION_H
#define KALVEX_SERVER_OPTION_DESCRIPTION_H

#include <string>

#include "server/session.h"

// One line of XML without a newline at its end.
const std::string& optionDescription();

void handleGetOptionsInfo(Session& session);

#endif
