#pragma once
// A new file written through a buffer, for the index-file writers.

#include <cstddef>
#include <string>
#include <string_view>

// Every failure throws EInOutError (indexfiles/FileRead.h) naming the file.
class TOutputFile {
  public:
    // Creates `path`, or truncates it when it exists.
    explicit TOutputFile(std::string path);
    // Writes what is still buffered and closes the file, ignoring failures: a file
    // left unfinished needs no error of its own.
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    void Append(std::string_view bytes);
    void Append(char c) { Append(std::string_view(&c, 1)); }

    // Writes what is buffered and closes the file. Further calls do nothing.
    void Close();

    const std::string& Path() const { return path_; }

  private:
    static constexpr std::size_t kBufferSize = std::size_t{1} << 16;

    void flush();
    void writeAll(std::string_view bytes);

    std::string path_;
    int fd_ = -1;
    std::string buffer_;
};
