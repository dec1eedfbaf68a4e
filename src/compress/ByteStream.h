#pragma once
// Byte streams: the source and destination of an expansion.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TStream {
  public:
    virtual ~TStream() = default;

    // Reads up to `count` bytes at the position and advances it; returns how many were read.
    virtual std::size_t read(void* buffer, std::size_t count) = 0;
    // Writes `count` bytes at the position, growing the stream as needed, and advances it.
    virtual void write(const void* buffer, std::size_t count) = 0;
    virtual std::uint64_t position() const = 0;
    // Positions past the end are clamped to the end.
    virtual void seek(std::uint64_t position) = 0;
    virtual std::uint64_t size() const = 0;
    // Makes room for `count` more bytes after the position when that saves regrowth.
    virtual void reserve(std::size_t /*count*/) {}
};

class TMemoryStream : public TStream {
  public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}

    std::size_t read(void* buffer, std::size_t count) override;
    void write(const void* buffer, std::size_t count) override;
    std::uint64_t position() const override { return position_; }
    void seek(std::uint64_t position) override;
    std::uint64_t size() const override { return bytes_.size(); }
    void reserve(std::size_t count) override;

    const std::string& bytes() const { return bytes_; }
    // Hands the contents over; the stream is left empty at position 0.
    std::string release();

  private:
    std::string bytes_;
    std::size_t position_ = 0;
};
