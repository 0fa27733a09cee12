// The server's standard input and output as stream buffers over the file descriptors. They hold the
// protocol's promises where the library streams do not: a read error (EIO, a closed or unreadable
// descriptor, a directory) is the end of input, a non-blocking input that has nothing yet is waited
// for, and a write that fails ends the process quietly with status 0, since no client is left to
// answer.
#ifndef KALVEX_SERVER_STANDARD_STREAMS_H
#define KALVEX_SERVER_STANDARD_STREAMS_H

#include <array>
#include <streambuf>

class DescriptorInputBuffer : public std::streambuf {
  public:
    explicit DescriptorInputBuffer(int descriptor) : descriptor(descriptor) {}

  protected:
    int_type underflow() override;

  private:
    int descriptor;
    bool ended = false;
    std::array<char, 1 << 16> buffer;
};

class DescriptorOutputBuffer : public std::streambuf {
  public:
    explicit DescriptorOutputBuffer(int descriptor) : descriptor(descriptor) {
        setp(buffer.data(), buffer.data() + buffer.size());
    }
    ~DescriptorOutputBuffer() override { sync(); }

  protected:
    int_type overflow(int_type character) override;
    int sync() override;

  private:
    // Writes out what the buffer holds; a failed write ends the process.
    void drain();

    int descriptor;
    std::array<char, 1 << 16> buffer;
};

#endif
