/*
 * Moves bytes between the stream classes and raw descriptors, one block at a time. Input is
 * refilled by underflow when the read area is used up; output gathers in the put area until
 * overflow or sync calls drain. Both directions retry interrupted calls and wait in poll when a
 * non-blocking descriptor is not ready.
 */
#include "server/standard_streams.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

DescriptorInputBuffer::int_type DescriptorInputBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    while (!ended) {
        ssize_t count = read(descriptor, buffer.data(), buffer.size());
        if (count > 0) {
            setg(buffer.data(), buffer.data(), buffer.data() + count);
            // The conversion keeps a byte such as 0xFF distinct from the end-of-file value.
            return traits_type::to_int_type(buffer[0]);
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd waiting{descriptor, POLLIN, 0};
            poll(&waiting, 1, -1);
            continue;
        }
        // End of file or an error that no retry mends: either way nothing more will come.
        ended = true;
    }
    return traits_type::eof();
}

void DescriptorOutputBuffer::drain() {
    const char* next = pbase();
    while (next < pptr()) {
        ssize_t count = write(descriptor, next, static_cast<size_t>(pptr() - next));
        if (count > 0) {
            // A write may take only part: if 4096 of 65536 bytes go out, the next pass sends the
            // remaining 61440.
            next += count;
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd waiting{descriptor, POLLOUT, 0};
            poll(&waiting, 1, -1);
        } else {
            // The client is gone: nobody reads the replies any more.
            _exit(0);
        }
    }
    setp(buffer.data(), buffer.data() + buffer.size());
}

DescriptorOutputBuffer::int_type DescriptorOutputBuffer::overflow(int_type character) {
    drain();
    // The put area is empty after drain, so there is room for the character; eof as argument asks
    // for a flush only, and not_eof then still reports success.
    if (!traits_type::eq_int_type(character, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(character);
        pbump(1);
    }
    return traits_type::not_eof(character);
}

int DescriptorOutputBuffer::sync() {
    drain();
    return 0;
}
