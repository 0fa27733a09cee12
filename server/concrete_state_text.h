// The concrete state text: "P l_1 .. l_P N", then value and rate of every integer variable, visible
// meta variable and clock, then the largest delay the invariants allow. Every number is followed by a
// blank. Decimals are written with six digits after the point; the stream's own notation is restored
// afterwards, so later replies keep theirs.
#ifndef KALVEX_SERVER_CONCRETE_STATE_TEXT_H
#define KALVEX_SERVER_CONCRETE_STATE_TEXT_H

#include <istream>
#include <ostream>

class ConcreteState;

// "inf 1 " for a value at or beyond the largest finite double, else the value, a blank, the strict
// flag and a blank.
void writeBound(std::ostream& out, bool strict, double value);

// Bug when the state violates an invariant of its locations.
void writeConcreteState(std::ostream& out, ConcreteState& state);

// Fills the state (made for the System) from the client's text: an unused number, the processes with
// their locations, the value count and the values. ProtocolError "Bad integer value for <field>" for
// text that is no number, "$State_inconsistent_with_current_system" for counts, locations or values that do
// not fit.
void readConcreteState(std::istream& in, ConcreteState& state);

#endif
