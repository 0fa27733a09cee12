// The engine's exception family and its internal-error exception.
//
// KalvexException and its subclasses format a printf-style message into a fixed buffer; a message
// longer than 255 characters is cut without notice. Text that comes from a model, a query or the
// client must be passed as an argument ("%s"), never as the format. Bug marks a broken internal
// invariant or an unimplemented case.
#ifndef KALVEX_FOUNDATION_BASE_EXCEPTIONS_H
#define KALVEX_FOUNDATION_BASE_EXCEPTIONS_H

#include <boost/format/format_fwd.hpp>
#include <cstdarg>
#include <exception>
#include <stdexcept>
#include <string>

#define KALVEX_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))

class KalvexException : public std::exception {
  public:
    static constexpr int messageCapacity = 256;

    explicit KalvexException(const char* format, ...) KALVEX_PRINTF_FORMAT(2, 3);
    const char* what() const noexcept override { return message; }

  protected:
    KalvexException() noexcept { message[0] = '\0'; }
    void formatMessage(const char* format, va_list arguments) noexcept;
    void copyMessage(const char* text) noexcept;

  private:
    char message[messageCapacity];
};

// Errors of the engine's set-up, such as a property that cannot be checked on the system.
class SystemException : public KalvexException {
  public:
    explicit SystemException(const char* format, ...) KALVEX_PRINTF_FORMAT(2, 3);
};

// Errors found while running the model.
class RuntimeException : public KalvexException {
  public:
    explicit RuntimeException(const char* format, ...) KALVEX_PRINTF_FORMAT(2, 3);

  protected:
    RuntimeException() noexcept = default;
};

// Raised by the transition stages; keeps its own copies of the state text and the channel name so
// the caller's strings may go away before the exception is caught. The message is taken verbatim.
class SuccessorException : public RuntimeException {
  public:
    SuccessorException(const char* state, const char* channel, const char* message);

    const std::string& getState() const noexcept { return state; }
    const std::string& getChannel() const noexcept { return channel; }

  private:
    std::string state;
    std::string channel;
};

class InvalidOptionsException : public KalvexException {
  public:
    explicit InvalidOptionsException(const char* format, ...) KALVEX_PRINTF_FORMAT(2, 3);
};

// A broken internal invariant or an unimplemented case.
class Bug : public std::logic_error {
  public:
    explicit Bug(const std::string& message) : std::logic_error(message) {}
    explicit Bug(const char* message) : std::logic_error(message) {}
    explicit Bug(const boost::format& message);
};

#endif
