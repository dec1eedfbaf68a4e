#pragma once
// Whole-file and positioned reads of index files.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// A failed open, seek or read. what() is "<system error text>: <file name>";
// code() is the errno value behind it.
class EInOutError : public std::runtime_error {
  public:
    EInOutError(int code, std::string_view fileName);
    int code() const noexcept { return code_; }

  private:
    int code_;
};

// Opens `fileName` for reading, never blocking (a FIFO with no writer is refused at
// once). Returns the descriptor, which the caller closes, and the file's size in
// `*size` when asked. Throws EInOutError for a failed open (errno), a directory
// (EISDIR) or any other file that is not a regular file (EINVAL).
int OpenRegularFile(const std::string& fileName, std::int64_t* size = nullptr);

// As OpenRegularFile, with `fileName` taken relative to the open directory `dirFd`
// (AT_FDCWD: the working directory). Errors name `shownName`.
int OpenRegularFileAt(int dirFd, const std::string& fileName, const std::string& shownName,
                      std::int64_t* size = nullptr);

// Replaces `data` with the whole contents of `fileName`. Never throws.
// - An empty name, a missing or unopenable file, or anything that is not a regular
//   file (directory, FIFO, device) leaves `data` as it was.
// - Once the file is open, `data` ends up holding exactly the bytes that arrived:
//   fewer than the size taken at open when the file shrank meanwhile, and only the
//   bytes read before the failure when a read fails (possibly none).
void LoadFileToString(const std::string& fileName, std::string& data);

// Reads up to `count` bytes of the open file `fd` into `data`, by position (the
// descriptor's offset is not used, so several readers may share it).
// - Offsets above 2 are reduced by 2 before reading (3 reads from byte 1); 0, 1
//   and 2 are taken as they are. Index readers rely on this: their stored block
//   starts are two bytes past the block.
// - The slice is cut at the end of the file; an offset at or past the end, or a
//   count of zero or less, gives an empty `data`.
// - Throws EInOutError naming `fileName` for a negative offset (EINVAL) and for a
//   failed read; `data` is unchanged when it throws.
void ReadFileSliceAt(int fd, const std::string& fileName, std::int32_t offset, std::int32_t count,
                     std::string& data);
