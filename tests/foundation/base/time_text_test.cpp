/*
 * Checks a strptime-like parser that reads text by a format into a std::tm and returns a pointer
 * just past the last character read, or null when the text does not fit. Most behaviour sits in
 * one table of texts, formats and expected fields. A separate test covers zone offsets, which are
 * added to a number supplied by the caller and depend on the system time zone, so a scoped guard
 * switches that zone.
 */
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "foundation/base/time_text.h"

namespace {

struct Fields {
    // Values follow std::tm: years count from 1900, and months and days of the year from 0, so 126
    // and 11 mean December 2026.
    int year, month, day, hour, minute, second, weekDay, yearDay;
};

Fields fieldsOf(const std::tm& time) {
    return {time.tm_year, time.tm_mon, time.tm_mday, time.tm_hour,
            time.tm_min,  time.tm_sec, time.tm_wday, time.tm_yday};
}

bool operator==(const Fields& a, const Fields& b) {
    // Comparing raw bytes works because the struct consists solely of ints of one size and has no
    // padding between them.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Lets a failed comparison print readable fields instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Fields& f) {
    return out << "year " << f.year << " month " << f.month << " day " << f.day << " " << f.hour << ":"
               << f.minute << ":" << f.second << " weekday " << f.weekDay << " yearday " << f.yearDay;
}

constexpr int unread = -1;

struct Case {
    const char* text;
    const char* format;
    int consumed;  // characters read, or `unread` when the text does not fit
    Fields expected;
};

// Fixes the system's time zone for the duration of a test.
class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        // The value is copied into a string because the pointer from getenv may become invalid
        // once setenv changes the variable.
        if (const char* old = std::getenv("TZ")) saved = old;
        setenv("TZ", zone, 1);
        // The C library takes over the changed variable with this call.
        tzset();
    }
    ~TimeZone() {
        if (saved.empty()) {
            unsetenv("TZ");
        } else {
            setenv("TZ", saved.c_str(), 1);
        }
        tzset();
    }

  private:
    std::string saved;
};

TEST(ParseTime, ReadsEveryConversionAndStopsAtTheFirstMismatch) {
    // Two-digit years up to 68 belong to the 2000s and later ones to the 1900s, so 68 gives 168
    // and 69 gives 69. A century overrides this whether it comes before or after the year; alone,
    // 20 gives (20 - 19) * 100 = 100. The AM/PM marker may also precede the hour: 7 PM becomes 19
    // and 12 AM becomes 0. Week numbers are read but change no field. Seconds go up to 61, and
    // numbers outside their range make the parse fail.
    const Case cases[] = {
        {"2026-12-15 06:33:21", "%Y-%m-%d %H:%M:%S", 19, {126, 11, 15, 6, 33, 21, 0, 0}},
        {"12/15/26 06:33:21", "%c", 17, {126, 11, 15, 6, 33, 21, 0, 0}},
        {"12/15/26", "%D", 8, {126, 11, 15, 0, 0, 0, 0, 0}},
        {"tuesday, DECEMBER 15", "%A, %B %d", 20, {0, 11, 15, 0, 0, 0, 2, 0}},
        {"Sat Feb 7", "%a %h %e", 9, {0, 1, 7, 0, 0, 0, 6, 0}},
        {"Thu", "%a", 3, {0, 0, 0, 0, 0, 0, 4, 0}},
        // The full name is preferred; only its first three letters are then left over.
        {"Mondays", "%A", 6, {0, 0, 0, 0, 0, 0, 1, 0}},
        {"07:05:09 PM", "%r", 11, {0, 0, 0, 19, 5, 9, 0, 0}},
        {"12:00:00 am", "%r", 11, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"pm 12:30", "%p %I:%M", 8, {0, 0, 0, 12, 30, 0, 0, 0}},
        {" 9 o'clock", "%l o'clock", 10, {0, 0, 0, 9, 0, 0, 0, 0}},
        {"23:59", "%R", 5, {0, 0, 0, 23, 59, 0, 0, 0}},
        {" 7:08:61", "%k:%M:%S", 8, {0, 0, 0, 7, 8, 61, 0, 0}},
        {"06:33:21 rest", "%X", 8, {0, 0, 0, 6, 33, 21, 0, 0}},
        {"06:33:21", "%T", 8, {0, 0, 0, 6, 33, 21, 0, 0}},
        {"366 5", "%j %w", 5, {0, 0, 0, 0, 0, 0, 5, 365}},
        {"52 00", "%U %W", 5, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"68", "%y", 2, {168, 0, 0, 0, 0, 0, 0, 0}},
        {"69", "%y", 2, {69, 0, 0, 0, 0, 0, 0, 0}},
        {"0", "%y", 1, {100, 0, 0, 0, 0, 0, 0, 0}},
        {"1999", "%C%y", 4, {99, 0, 0, 0, 0, 0, 0, 0}},
        {"05 19", "%y %C", 5, {5, 0, 0, 0, 0, 0, 0, 0}},
        {"20", "%C", 2, {100, 0, 0, 0, 0, 0, 0, 0}},
        {"-44", "%Y", 3, {-1944, 0, 0, 0, 0, 0, 0, 0}},
        {"+7.3", "%d.%m", 4, {0, 2, 7, 0, 0, 0, 0, 0}},
        {"20261215", "%Y%m%d", 8, {126, 11, 15, 0, 0, 0, 0, 0}},
        {"15\t\n 12", "%d%n%m", 7, {0, 11, 15, 0, 0, 0, 0, 0}},
        {"15   12", "%d%t%m", 7, {0, 11, 15, 0, 0, 0, 0, 0}},
        {"15 12", "%Ed %Om", 5, {0, 11, 15, 0, 0, 0, 0, 0}},
        {"45%", "%M%%", 3, {0, 0, 0, 0, 45, 0, 0, 0}},
        {"", "", 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"24:00", "%H:%M", unread, {}},
        {"13:00 PM", "%I:%M %p", unread, {}},
        {"00:00", "%I:%M", unread, {}},
        {"62", "%S", unread, {}},
        {"0", "%d", unread, {}},
        {"-5", "%d", unread, {}},
        {"13", "%m", unread, {}},
        {"367", "%j", unread, {}},
        {"7", "%w", unread, {}},
        {"Fre", "%a", unread, {}},
        {"Ju", "%b", unread, {}},
        {"noon", "%p", unread, {}},
        {"12/15", "%D", unread, {}},
        {"12-15", "%m/%d", unread, {}},
        {"x", "%Q", unread, {}},
        {"5", "%", unread, {}},
        {"", "%d", unread, {}},
        {"45", "%M%%", unread, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" as \"" + c.format + "\"");
        std::tm time{};
        // No case in the table uses a zone offset, so null is passed for it.
        const char* end = base::parseTime(c.text, c.format, &time, nullptr);
        if (c.consumed == unread) {
            // After a failure the record's contents are left unchecked.
            EXPECT_EQ(nullptr, end);
            continue;
        }
        ASSERT_NE(nullptr, end);
        // Leftover text is no error: "Mondays" read as a day name stops after 6 characters, before
        // the s.
        EXPECT_EQ(c.consumed, end - c.text);
        EXPECT_EQ(c.expected, fieldsOf(time));
    }
}

TEST(ParseTime, ClearsTheWholeRecordFirst) {
    std::tm time;
    // Fills the record with garbage, so a field that is not cleared shows up below, including ones
    // that Fields leaves out, such as tm_isdst.
    std::memset(&time, 0x5a, sizeof time);
    ASSERT_NE(nullptr, base::parseTime("5", "%H", &time, nullptr));
    std::tm expected{};
    expected.tm_hour = 5;
    EXPECT_EQ(0, std::memcmp(&expected, &time, sizeof time));
}

TEST(ParseTime, ZoneOffsetsAddTheirSecondsAndTheSystemZone) {
    // The expected sum is in seconds: +0130 is 90 * 60 = 5400. In a TZ value a positive number
    // means west of Greenwich, so EST5 adds 18000, which -0500 cancels to 0, and XYZ-2 subtracts
    // 7200.
    const struct {
        const char* zone;
        const char* text;
        long added;  // or `unread`
    } cases[] = {
        {"UTC0", "+0130", 5400},     {"UTC0", "-0800", -28800}, {"UTC0", "0045", 2700},
        {"UTC0", "+2400", 86400},    {"UTC0", "2401", unread},  {"UTC0", "Z", unread},
        {"EST5", "+0000", 5 * 3600}, {"EST5", "-0500", 0},      {"XYZ-2", "+0100", 3600 - 2 * 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.zone);
        // Lives for one pass of the loop, so the previous zone is restored before the next case.
        const TimeZone zone(c.zone);
        // A nonzero start tells adding from overwriting: +0000 in EST5 must give 100 + 18000 =
        // 18100.
        long offset = 100;
        std::tm time{};
        const char* end = base::parseTime(c.text, "%z", &time, &offset);
        if (c.added == unread) {
            EXPECT_EQ(nullptr, end);
            continue;
        }
        ASSERT_NE(nullptr, end);
        EXPECT_EQ('\0', *end);
        EXPECT_EQ(100 + c.added, offset);
    }
}

}  // namespace
