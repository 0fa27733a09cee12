// setOptions: option lines "key value" up to a line ".", each applied to the options record in turn.
#ifndef KALVEX_SERVER_SET_OPTIONS_H
#define KALVEX_SERVER_SET_OPTIONS_H

#include <string_view>

#include "server/session.h"

// Applies one option line. Unknown keys are ignored; a bad value raises ProtocolError after the lines
// before it have taken effect. An option that affects exploration drops the current model checker.
void applyOptionLine(ServerState& state, std::string_view line);

// Reads every option line up to the "." line before it answers, also after a line has failed, so that
// the rest of the request is never read as commands; a failure is answered with the first error.
void handleSetOptions(Session& session);

#endif
