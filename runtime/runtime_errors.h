// The error classes that the run-time model, the compiler, the byte-code machine and the engines share.
//
// They stand apart from the KalvexException family: each derives from a standard exception and keeps
// its message as a string. CompileError and CannotEvaluateExpression also carry the source range of
// the model text that caused them, so the job driver can attach the message to its place in the
// document. Bug, the internal-error exception, lives in the base library.
#ifndef KALVEX_RUNTIME_RUNTIME_ERRORS_H
#define KALVEX_RUNTIME_RUNTIME_ERRORS_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "foundation/base/exceptions.h"

class RuntimeError : public std::runtime_error {
  public:
    explicit RuntimeError(const std::string& message) : std::runtime_error(message) {}
};

// The initial state violates an invariant.
class InitialStateUndefinedException : public std::runtime_error {
  public:
    InitialStateUndefinedException() : std::runtime_error("The initial state is undefined") {}
};

// Raised by the constant folder, the byte-code machine and statistical checking. The positions are
// kept as given, also when end lies before start.
class CannotEvaluateExpression : public std::runtime_error {
  public:
    CannotEvaluateExpression(const std::string& message, int32_t start, int32_t end)
        : std::runtime_error(message), start(start), end(end) {}

    std::pair<int32_t, int32_t> getPosition() const noexcept { return {start, end}; }

  private:
    int32_t start;
    int32_t end;
};

// Raised by the compiler for a construct it cannot compile; positions as above.
class CompileError : public std::runtime_error {
  public:
    CompileError(const std::string& message, int32_t start, int32_t end)
        : std::runtime_error(message), start(start), end(end) {}

    std::pair<int32_t, int32_t> getPosition() const noexcept { return {start, end}; }

  private:
    int32_t start;
    int32_t end;
};

#endif
