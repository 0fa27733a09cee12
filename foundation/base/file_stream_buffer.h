// An output stream buffer over a C stream, so the stream printers can also write to a FILE*.
#ifndef KALVEX_FOUNDATION_BASE_FILE_STREAM_BUFFER_H
#define KALVEX_FOUNDATION_BASE_FILE_STREAM_BUFFER_H

#include <cstdio>
#include <ostream>
#include <streambuf>

namespace io {

// Has no put area, so every character goes straight to the C stream; the stream is flushed, not
// closed, when the buffer goes away.
class FileStreamBuffer : public std::basic_streambuf<char> {
  public:
    explicit FileStreamBuffer(FILE* file) : file(file) {}
    ~FileStreamBuffer() override { fflush(file); }
    FileStreamBuffer(const FileStreamBuffer&) = delete;
    FileStreamBuffer& operator=(const FileStreamBuffer&) = delete;

  protected:
    int_type overflow(int_type character) override {
        if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(character);
        return fputc(traits_type::to_char_type(character), file);
    }

  private:
    FILE* file;
};

// Runs a stream printer on a C stream for the duration of the call.
template <class Printer>
void printToFile(FILE* file, Printer&& print) {
    FileStreamBuffer buffer(file);
    std::ostream out(&buffer);
    print(out);
}

}  // namespace io

#endif
