/*
 * Builds the message texts of the exceptions. C++ cannot forward a variadic argument list to a
 * base constructor, so each printf-style constructor opens its own va_list and hands it to
 * formatMessage. SuccessorException goes through copyMessage instead, which keeps percent signs in
 * its text literal.
 */
#include "foundation/base/exceptions.h"

#include <boost/format.hpp>
#include <cstdio>

KalvexException::KalvexException(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    formatMessage(format, arguments);
    va_end(arguments);
}

void KalvexException::formatMessage(const char* format, va_list arguments) noexcept {
    // A negative result means formatting failed, so the message becomes empty rather than
    // undefined.
    if (vsnprintf(message, sizeof message, format, arguments) < 0) message[0] = '\0';
}

void KalvexException::copyMessage(const char* text) noexcept {
    snprintf(message, sizeof message, "%s", text != nullptr ? text : "");
}

SystemException::SystemException(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    formatMessage(format, arguments);
    va_end(arguments);
}

RuntimeException::RuntimeException(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    formatMessage(format, arguments);
    va_end(arguments);
}

// A null state or channel becomes empty, since std::string cannot be built from null.
SuccessorException::SuccessorException(const char* state, const char* channel, const char* message)
    : state(state != nullptr ? state : ""), channel(channel != nullptr ? channel : "") {
    copyMessage(message);
}

InvalidOptionsException::InvalidOptionsException(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    formatMessage(format, arguments);
    va_end(arguments);
}

Bug::Bug(const boost::format& message) : std::logic_error(message.str()) {}
