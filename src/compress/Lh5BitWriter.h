#pragma once
// Bit output for the -lh5- stream: most significant bit first, zero-padded to a
// whole byte at the end.

#include <cassert>
#include <cstdint>
#include <string>

class Lh5BitWriter {
  public:
    explicit Lh5BitWriter(std::string& out) : out_(out) {}

    // Appends the low `count` bits of `value` (count <= 32).
    void Put(int count, std::uint32_t value) {
        assert(count >= 0 && count <= 32);
        assert(count == 32 || (value >> count) == 0);
        if (count == 0) return;
        acc_ = (acc_ << count) | value;
        pending_ += count;
        if (pending_ >= 32) {
            pending_ -= 32;
            const auto word = static_cast<std::uint32_t>(acc_ >> pending_);
            const char bytes[4] = {static_cast<char>(word >> 24), static_cast<char>(word >> 16),
                                   static_cast<char>(word >> 8), static_cast<char>(word)};
            out_.append(bytes, 4);
        }
    }

    // Writes the pending bits, padding the last byte with zeros.
    void Flush() {
        while (pending_ >= 8) {
            pending_ -= 8;
            out_.push_back(static_cast<char>(acc_ >> pending_));
        }
        if (pending_ > 0) out_.push_back(static_cast<char>(acc_ << (8 - pending_)));
        pending_ = 0;
    }

    // Bits written so far, including those not yet flushed.
    std::uint64_t BitCount() const { return out_.size() * std::uint64_t{8} + pending_; }

  private:
    std::string& out_;
    std::uint64_t acc_ = 0;
    int pending_ = 0;
};
