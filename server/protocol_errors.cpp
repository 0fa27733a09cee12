/*
 * Formats error texts into fixed buffers inside the exception objects, so an overlong message is
 * cut short.
 */
#include "server/protocol_errors.h"

#include <cstdarg>
#include <cstdio>

ProtocolError::ProtocolError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // At most 255 characters and the terminator fit; a negative result means formatting failed and
    // leaves an empty message.
    if (vsnprintf(message, sizeof message, format, arguments) < 0) message[0] = '\0';
    va_end(arguments);
}

InputError::InputError(const char* text) noexcept {
    snprintf(message, sizeof message, "%s", text != nullptr ? text : "");
}

void throwBadInteger() {
    throw ProtocolError("Bad integer value");
}

void throwBadInteger(const std::string& what) {
    throw ProtocolError("Bad integer value for %s", what.c_str());
}

void throwNoSystem() {
    throw ProtocolError("No system received");
}
