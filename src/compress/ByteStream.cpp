/*
 * Implements TStream over a std::string. Reads and writes copy bytes at position_, which stays
 * between 0 and the size.
 */
#include "compress/ByteStream.h"

#include <algorithm>
#include <cstring>

std::size_t TMemoryStream::read(void* buffer, std::size_t count) {
    // At the end n is 0 and nothing is copied.
    const std::size_t n = std::min(count, bytes_.size() - position_);
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

void TMemoryStream::write(const void* buffer, std::size_t count) {
    if (count == 0) return;
    const char* data = static_cast<const char*>(buffer);
    if (position_ == bytes_.size()) {
        bytes_.append(data, count);
    } else {
        const std::size_t overlap = std::min(count, bytes_.size() - position_);
        // Overwrites up to the end and appends the rest: writing "xyz" at position 2 of "abcd"
        // gives "abxyz".
        bytes_.replace(position_, overlap, data, count);
    }
    position_ += count;
}

void TMemoryStream::seek(std::uint64_t position) {
    position_ = static_cast<std::size_t>(std::min<std::uint64_t>(position, bytes_.size()));
}

void TMemoryStream::reserve(std::size_t count) {
    // Skipped when position_ + count would exceed max_size.
    if (count <= bytes_.max_size() - position_) bytes_.reserve(position_ + count);
}

std::string TMemoryStream::release() {
    std::string out = std::move(bytes_);
    // clear gives the moved-from string a known empty state.
    bytes_.clear();
    position_ = 0;
    return out;
}
