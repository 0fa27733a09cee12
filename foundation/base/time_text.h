// Reading a date and time written as text, by a format of conversions, independently of the C
// library's locale: the C locale with English day and month names.
#ifndef KALVEX_FOUNDATION_BASE_TIME_TEXT_H
#define KALVEX_FOUNDATION_BASE_TIME_TEXT_H

#include <ctime>

namespace base {

// Clears `time`, then reads `text` as `format` says into it. Conversions: %% %a %A %b %B %h %c %C %d
// %e %D %x %H %k %I %l %j %m %M %n %t %p %r %R %S %T %X %U %W (read and ignored) %w %y %Y %z; the
// modifiers E and O are ignored. Day and month names match without regard to case, in full or by
// their first three letters; numbers may carry a sign. A blank in the format, %n and %t skip any
// blanks of the text. %z reads a signed hhmm offset of at most 2400 and adds it in seconds, together
// with the system's time-zone offset (seconds west of UTC), to *zoneOffset when that is not null.
// Returns the position after the text read, or nullptr when the text does not fit the format.
const char* parseTime(const char* text, const char* format, std::tm* time, long* zoneOffset);

}  // namespace base

#endif
