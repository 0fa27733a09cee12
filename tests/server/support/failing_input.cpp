/*
 * A stream buffer whose get area is the one member current, refilled from text by underflow; rest
 * reads through underflow too, so it can throw a failure still pending.
 */
#include "support/failing_input.h"

#include <iterator>
#include <utility>

FailingOnceBuffer::FailingOnceBuffer(std::string text, size_t failAt, std::exception_ptr failure)
    : text(std::move(text)), failAt(failAt), failure(std::move(failure)) {}

std::string FailingOnceBuffer::rest() {
    return std::string(std::istreambuf_iterator<char>(this), {});
}

FailingOnceBuffer::int_type FailingOnceBuffer::underflow() {
    // Tested before the end of the text, so failAt equal to text.size() fails where eof would
    // come.
    if (position == failAt) {
        failAt = never;
        std::rethrow_exception(failure);
    }
    if (position == text.size()) return traits_type::eof();
    current = text[position];
    setg(&current, &current, &current + 1);
    ++position;
    return traits_type::to_int_type(current);
}
