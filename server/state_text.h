// The states the simulation commands exchange with the client as text.
//
// A symbolic state is sent as: one location index per process, an end mark; then clock constraints
// until a line that is exactly "."; then the model's integer variables and the meta variables whose
// name does not begin with "#", and an end mark. A constraint is either the writer's line "i j w"
// (as SymbolicState::write sends it) or a line whose first integer is i, followed by j and w after
// that line; either way it is followed by an end mark. w is the bound shifted left by one with 1 in
// its lowest bit for "<" and 0 for "<=", the inverse of the internal raw bound. An end mark is a "."
// directly followed by a newline, searched for after the character that follows each dot, so the
// second dot of "..\n" ends nothing.
#ifndef KALVEX_SERVER_STATE_TEXT_H
#define KALVEX_SERVER_STATE_TEXT_H

#include <istream>
#include <string>

class System;
class SymbolicState;

// Consumes the input up to and including the next end mark; false when the input ends first.
bool skipToEndMark(std::istream& in);

// A new state from the System's pool, owned by the caller. ProtocolError "Bad integer value" for a
// constraint line that does not start with an integer, "Bad integer value for <field>" for any other
// text that is no integer, "$State_inconsistent_with_current_system" for a
// location, clock or value the System does not have.
SymbolicState* readState(System& system, const std::string& text);

#endif
