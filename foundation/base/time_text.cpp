// The reader walks the format once; composite conversions (%c, %D, %r, %R, %T, %x, %X) read their
// expansion with the same state. Fields that depend on each other (the year from %C and %y, the hour
// from %I and %p) are combined when the whole format has been read, so their order does not matter.
#include "foundation/base/time_text.h"

#include <array>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace base {

namespace {

constexpr std::array<std::string_view, 7> dayNames{"sunday",   "monday", "tuesday", "wednesday",
                                                   "thursday", "friday", "saturday"};
constexpr std::array<std::string_view, 12> monthNames{"january",   "february", "march",    "april",
                                                      "may",       "june",     "july",     "august",
                                                      "september", "october",  "november", "december"};

bool isBlank(char c) {
    // isspace is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

const char* skipBlanks(const char* text) {
    // The terminating null is not a blank, so the loop stops at the end of the text.
    while (isBlank(*text))
        ++text;
    return text;
}

// Tests whether the text begins with the name; what follows is not looked at. Only the text is
// lowered, so names must be given in lower case.
bool sameLetters(const char* text, std::string_view name) {
    for (size_t i = 0; i < name.size(); ++i) {
        if (text[i] == '\0' ||
            std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(name[i]))
            return false;
    }
    return true;
}

// State of a single parse: read() consumes the text and may be re-entered by convert(), then
// finish() runs once, after success only.
class TimeReader {
  public:
    TimeReader(std::tm& time, long* zoneOffset) : time(time), zoneOffset(zoneOffset) {}

    const char* read(const char* text, const char* format) {
        // A failed conversion makes text null, which ends the loop and passes out through nested
        // reads as the result.
        while (text != nullptr && *format != '\0') {
            if (isBlank(*format)) {
                text = skipBlanks(text);
                ++format;
            } else if (*format != '%') {
                if (*text != *format) return nullptr;
                ++text;
                ++format;
            } else {
                ++format;
                if (*format == 'E' || *format == 'O') ++format;
                // A format ending in a bare % or modifier fails here, before the increment below
                // could step past its terminator.
                if (*format == '\0') return nullptr;
                text = convert(text, *format);
                ++format;
            }
        }
        return text;
    }

    // The fields that only the whole text determines.
    void finish() {
        // Century 20 with year 24 gives 2000 + 24 - 1900 = 124; a century alone means its year 0.
        // Either field replaces a year stored by %Y.
        if (century >= 0) {
            time.tm_year = century * 100 + (yearInCentury >= 0 ? yearInCentury : 0) - 1900;
        } else if (yearInCentury >= 0) {
            // Without a century, 68 becomes 168 (2068) and 69 stays 69 (1969).
            time.tm_year = yearInCentury < 69 ? yearInCentury + 100 : yearInCentury;
        }
        // hour12() stored 12 as 0, so 12 pm becomes 12 and 12 am stays 0. Without a 12-hour field
        // the am/pm mark changes nothing.
        if (twelveHourClock && afternoon) time.tm_hour += 12;
    }

  private:
    std::tm& time;
    long* zoneOffset;
    // -1 means not read, since 0 is a valid value for both fields.
    int century = -1;
    int yearInCentury = -1;
    bool twelveHourClock = false;
    bool afternoon = false;

    // A number of at most `digits` digits, after blanks and an optional sign, within [low, high].
    const char* number(const char* text, int digits, int low, int high, int& value) {
        text = skipBlanks(text);
        bool negative = false;
        if (*text == '+' || *text == '-') negative = *text++ == '-';
        if (std::isdigit(static_cast<unsigned char>(*text)) == 0) return nullptr;
        int read = 0;
        // The digit limit separates adjoining fields: %H%M reads "1530" as 15 and 30. The sign is
        // not counted.
        for (int count = 0; count < digits && std::isdigit(static_cast<unsigned char>(*text)) != 0; ++count)
            read = read * 10 + (*text++ - '0');
        // Stored before the range check, so callers may use the value only when the result is not
        // null.
        value = negative ? -read : read;
        return value < low || value > high ? nullptr : text;
    }

    template <size_t N>
    static const char* name(const char* text, const std::array<std::string_view, N>& names, int& index) {
        for (size_t i = 0; i < N; ++i) {
            const std::string_view full = names[i];
            // The full name goes first so that "March" is consumed whole; trying "mar" first would
            // leave "ch" to upset the rest of the format.
            if (sameLetters(text, full)) {
                index = static_cast<int>(i);
                return text + full.size();
            }
            if (sameLetters(text, full.substr(0, 3))) {
                index = static_cast<int>(i);
                return text + 3;
            }
        }
        return nullptr;
    }

    const char* hour12(const char* text) {
        int hour = 0;
        text = number(text, 2, 1, 12, hour);
        time.tm_hour = hour % 12;
        twelveHourClock = true;
        return text;
    }

    const char* meridiem(const char* text) {
        if (sameLetters(text, "am")) {
            afternoon = false;
        } else if (sameLetters(text, "pm")) {
            afternoon = true;
        } else {
            return nullptr;
        }
        return text + 2;
    }

    const char* zone(const char* text) {
        int hhmm = 0;
        // "-0530" gives -530, split below into 5 hours and 30 minutes: 18000 + 1800 = 19800
        // seconds, with the sign put back at the end.
        text = number(text, 4, -2400, 2400, hhmm);
        if (text == nullptr) return nullptr;
        const int magnitude = hhmm < 0 ? -hhmm : hhmm;
        const long seconds =
            static_cast<long>(magnitude / 100) * 3600 + static_cast<long>(magnitude % 100) * 60;
        // Sets ::timezone from the environment, so it must come before the read below.
        tzset();
        // Added to what is there, so the caller must initialise the offset before parsing.
        if (zoneOffset != nullptr) *zoneOffset += (hhmm < 0 ? -seconds : seconds) + ::timezone;
        return text;
    }

    const char* convert(const char* text, char conversion) {
        int value = 0;
        switch (conversion) {
            case '%':
                return *text == '%' ? text + 1 : nullptr;
            case 'a':
            case 'A':
                return name(text, dayNames, time.tm_wday);
            case 'b':
            case 'B':
            case 'h':
                return name(text, monthNames, time.tm_mon);
            case 'c':
                return read(text, "%x %X");
            case 'C':
                return number(text, 2, 0, 99, century);
            case 'd':
            case 'e':
                return number(text, 2, 1, 31, time.tm_mday);
            case 'D':
            case 'x':
                return read(text, "%m/%d/%y");
            case 'H':
            case 'k':
                return number(text, 2, 0, 23, time.tm_hour);
            case 'I':
            case 'l':
                return hour12(text);
            case 'j':
                text = number(text, 3, 1, 366, value);
                // tm_yday counts from 0. After a failed read this stores a meaningless number, but
                // the null text makes the whole parse fail.
                time.tm_yday = value - 1;
                return text;
            case 'm':
                text = number(text, 2, 1, 12, value);
                time.tm_mon = value - 1;
                return text;
            case 'M':
                return number(text, 2, 0, 59, time.tm_min);
            case 'n':
            case 't':
                return skipBlanks(text);
            case 'p':
                return meridiem(text);
            case 'r':
                return read(text, "%I:%M:%S %p");
            case 'R':
                return read(text, "%H:%M");
            case 'S':
                return number(text, 2, 0, 61, time.tm_sec);
            case 'T':
            case 'X':
                return read(text, "%H:%M:%S");
            case 'U':
            case 'W':
                // The week number is dropped, yet one outside 0 to 53 still fails the parse.
                return number(text, 2, 0, 53, value);
            case 'w':
                return number(text, 1, 0, 6, time.tm_wday);
            case 'y':
                return number(text, 2, 0, 99, yearInCentury);
            case 'Y':
                text = number(text, 4, -9999, 9999, value);
                time.tm_year = value - 1900;
                return text;
            case 'z':
                return zone(text);
            default:
                return nullptr;
        }
    }
};

}  // namespace

const char* parseTime(const char* text, const char* format, std::tm* time, long* zoneOffset) {
    // Fields the format does not mention stay 0, even tm_mday, whose valid days start at 1; none
    // is worked out from the others.
    std::memset(time, 0, sizeof *time);
    TimeReader reader(*time, zoneOffset);
    const char* end = reader.read(text, format);
    if (end != nullptr) reader.finish();
    // Text may remain after the format is used up; a caller wanting a full match must check that
    // *end is the terminating null.
    return end;
}

}  // namespace base
