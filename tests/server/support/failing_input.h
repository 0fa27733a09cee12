// An input that hands out its text one character at a time and fails once, at a given character, with
// a given exception; the character is still there for the next read. One character at a time also
// puts a chunk boundary between every two characters of a request.
#ifndef KALVEX_TESTS_SERVER_SUPPORT_FAILING_INPUT_H
#define KALVEX_TESTS_SERVER_SUPPORT_FAILING_INPUT_H

#include <exception>
#include <limits>
#include <streambuf>
#include <string>

class FailingOnceBuffer : public std::streambuf {
  public:
    static constexpr size_t never = std::numeric_limits<size_t>::max();

    FailingOnceBuffer(std::string text, size_t failAt, std::exception_ptr failure);

    // What has not been read yet.
    std::string rest();

  protected:
    int_type underflow() override;

  private:
    std::string text;
    size_t failAt;
    std::exception_ptr failure;
    size_t position = 0;
    char current = 0;
};

#endif
