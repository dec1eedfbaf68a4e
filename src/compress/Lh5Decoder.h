#pragma once
// Decoder of the raw -lh5- bit stream (no archive header). The layout of the
// stream is described in Lh5Format.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "compress/Lh5Format.h"

// Supplies the payload in chunks.
class TLh5Input {
  public:
    virtual ~TLh5Input() = default;
    // Points `data` at the next chunk and returns its length; 0 once the payload is
    // used up, after which the decoder reads zero bits.
    virtual std::size_t nextChunk(const std::uint8_t*& data) = 0;
};

// Receives the decoded bytes: whole chunks of kLh5OutputChunk bytes (`full`), then
// once the rest.
class TLh5Output {
  public:
    virtual ~TLh5Output() = default;
    virtual void write(const std::uint8_t* data, std::size_t size, bool full) = 0;
};

inline constexpr std::size_t kLh5OutputChunk = 8192;

// A decoder: window, bit reader and tables (about 60 KiB, held on the heap). One
// decoder serves one decoding at a time; each decoding starts afresh.
class TLh5Decoder {
  public:
    TLh5Decoder();
    ~TLh5Decoder();
    TLh5Decoder(const TLh5Decoder&) = delete;
    TLh5Decoder& operator=(const TLh5Decoder&) = delete;

    // Decodes until at least `count` bytes have been written; a final match is written
    // whole, so up to 255 bytes more may come out. count <= 0 reads and writes
    // nothing. Throws ELZHBadDecodeTable on an impossible code description.
    void decode(TLh5Input& input, std::int64_t count, TLh5Output& output);

  private:
    struct TState;
    std::unique_ptr<TState> s_;
};

// Decodes `payload` with a fresh decoder. `chunk` > 0 hands the payload over in
// pieces of that size (to exercise the chunk boundaries), 0 in one piece.
std::string DecodeLH5(std::string_view payload, std::size_t count, std::size_t chunk = 0);
