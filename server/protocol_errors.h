// The exceptions of the command protocol. Both become an error reply carrying their message, and the
// server goes on with the next command.
#ifndef KALVEX_SERVER_PROTOCOL_ERRORS_H
#define KALVEX_SERVER_PROTOCOL_ERRORS_H

#include <exception>
#include <string>

#include "foundation/base/exceptions.h"

// A protocol fault or a bad value in a command. The message is formatted printf-style; client text
// must be an argument ("%s"), never the format.
class ProtocolError : public std::exception {
  public:
    static constexpr int messageCapacity = 256;

    explicit ProtocolError(const char* format, ...) KALVEX_PRINTF_FORMAT(2, 3);
    const char* what() const noexcept override { return message; }

  private:
    char message[messageCapacity];
};

// The first error found in a query; the message is copied as it is.
class InputError : public std::exception {
  public:
    static constexpr int messageCapacity = 256;

    explicit InputError(const char* text) noexcept;
    const char* what() const noexcept override { return message; }

  private:
    char message[messageCapacity];
};

[[noreturn]] void throwBadInteger();
// "Bad integer value for <what>": names the field of a client's text that is no number.
[[noreturn]] void throwBadInteger(const std::string& what);
[[noreturn]] void throwNoSystem();

#endif
