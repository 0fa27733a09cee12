// The exceptions of the model-language front end. A TypeException aborts the construct being built
// (the reader reports its text and goes on); a NotSupportedException ends the read because the builder
// in use cannot take the construct; a NoParentException answers a request for the parent of an
// outermost scope.
#ifndef KALVEX_LANGUAGE_MODEL_FRONT_END_EXCEPTIONS_H
#define KALVEX_LANGUAGE_MODEL_FRONT_END_EXCEPTIONS_H

#include <boost/format.hpp>

#include <exception>
#include <stdexcept>
#include <string>

namespace Ardun {

class TypeException : public std::runtime_error {
  public:
    explicit TypeException(const std::string& message) : std::runtime_error(message) {}
    // Model text goes into the format as an argument ("$Unknown_identifier: %1%"), never as the format.
    explicit TypeException(const boost::format& message) : std::runtime_error(message.str()) {}
};

class NotSupportedException : public std::exception {
  public:
    explicit NotSupportedException(const char* message) : message(message) {}
    const char* what() const noexcept override { return message.c_str(); }

  private:
    std::string message;
};

class NoParentException : public std::exception {};

}  // namespace Ardun

#endif
