#pragma once
// Minimal LHA archive reader and writer for tests and benchmarks: enough to cut
// the raw packed stream of the first member out of an archive made by an
// independent archiver, and to wrap a raw stream into a single-member archive
// that an independent archiver can extract. Header-only.
//
// All integers little-endian. Common fields (offsets from the header start):
//   level 0/1: 0 header size (1 byte, counts from offset 2), 1 header byte sum
//              (of those bytes, mod 256), 2 method "-lh5-", 7 packed size (level 1:
//              packed size + extended headers), 11 original size, 15 MS-DOS time,
//              19 attribute, 20 level, 21 name length n, 22 name, 22+n CRC-16.
//              Level 1 then has 24+n OS id, 25+n size of the first extended header
//              (2 bytes); the extended headers follow the base header, each being
//              type (1), data, size of the next one (2), its size counting all three.
//   level 2:   0 total header size (2 bytes), 2 method, 7 packed size, 11 original
//              size, 15 Unix time, 19 reserved, 20 level, 21 CRC-16, 23 OS id,
//              24 size of the first extended header (2 bytes), extended headers as
//              above inside the total header size; type 1 holds the file name.
// Level 3 has 4-byte extended-header sizes:  0 word size (2 bytes, 4), 2 method,
//              7 packed size, 11 original size, 15 time, 19 reserved, 20 level,
//              21 CRC-16, 23 OS id, 24 total header size (4), 28 first extended
//              header size (4).
// An archive ends with a 0 byte where the next header would start.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct LhaMember {
    std::string method;  // "-lh5-", "-lh0-", ...
    std::uint32_t originalSize = 0;
    std::string packed;  // the raw packed stream
    std::uint16_t crc16 = 0;
    std::string name;
    int level = 0;
};

// CRC-16 of LHA archives: reflected polynomial 0xA001, initial value 0.
inline std::uint16_t LhaCrc16(std::string_view data, std::uint16_t crc = 0) {
    static const auto table = [] {
        struct T {
            std::uint16_t v[256];
        } t{};
        for (unsigned i = 0; i < 256; ++i) {
            std::uint16_t c = static_cast<std::uint16_t>(i);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? static_cast<std::uint16_t>((c >> 1) ^ 0xA001) : c >> 1;
            t.v[i] = c;
        }
        return t;
    }();
    for (unsigned char b : data)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ table.v[(crc ^ b) & 0xFF]);
    return crc;
}

namespace lha_detail {

inline std::uint32_t le(std::string_view s, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= std::uint32_t(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}

inline void putLe(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Walks a chain of extended headers in `area` starting with one of `firstSize`
// bytes; `sizeBytes` is 2 (levels 1, 2) or 4 (level 3). Picks up the file name.
// Returns the bytes the chain occupies, or nullopt when it runs out of `area`.
inline std::optional<std::size_t> walkExtended(std::string_view area, std::size_t firstSize,
                                               int sizeBytes, std::string& name) {
    std::size_t at = 0, size = firstSize;
    // Each header is at least type + next size, so the loop is bounded by area's length.
    while (size != 0) {
        if (size < std::size_t(1 + sizeBytes) || size > area.size() - at) return std::nullopt;
        const char type = area[at];
        if (type == 0x01) name.assign(area.substr(at + 1, size - 1 - sizeBytes));
        std::size_t next = lha_detail::le(area, at + size - sizeBytes, sizeBytes);
        at += size;
        size = next;
    }
    return at;
}

}  // namespace lha_detail

// The first member of an LHA archive; nullopt when the bytes are not a
// well-formed archive of a level 0 to 3 header followed by its packed data.
inline std::optional<LhaMember> ReadFirstLhaMember(std::string_view archive) {
    using lha_detail::le;
    if (archive.size() < 22) return std::nullopt;
    LhaMember m;
    m.level = static_cast<unsigned char>(archive[20]);
    m.method.assign(archive.substr(2, 5));
    if (m.method.size() != 5 || m.method[0] != '-' || m.method[4] != '-') return std::nullopt;
    std::uint32_t packedSize = le(archive, 7, 4);
    m.originalSize = le(archive, 11, 4);
    std::size_t dataStart = 0;

    if (m.level == 0 || m.level == 1) {
        std::size_t headerSize = static_cast<unsigned char>(archive[0]);
        std::size_t baseEnd = 2 + headerSize;
        if (baseEnd > archive.size()) return std::nullopt;
        unsigned sum = 0;
        for (std::size_t i = 2; i < baseEnd; ++i) sum += static_cast<unsigned char>(archive[i]);
        if ((sum & 0xFF) != static_cast<unsigned char>(archive[1])) return std::nullopt;
        std::size_t nameLength = static_cast<unsigned char>(archive[21]);
        if (22 + nameLength + 2 > baseEnd) return std::nullopt;
        m.name.assign(archive.substr(22, nameLength));
        m.crc16 = static_cast<std::uint16_t>(le(archive, 22 + nameLength, 2));
        dataStart = baseEnd;
        if (m.level == 1) {
            if (baseEnd < 22 + nameLength + 5) return std::nullopt;
            std::size_t firstExt = le(archive, baseEnd - 2, 2);
            auto ext = lha_detail::walkExtended(archive.substr(baseEnd), firstExt, 2, m.name);
            if (!ext || *ext > packedSize) return std::nullopt;
            dataStart += *ext;
            packedSize -= static_cast<std::uint32_t>(*ext);
        }
    } else if (m.level == 2) {
        std::size_t total = le(archive, 0, 2);
        if (total < 26 || total > archive.size()) return std::nullopt;
        m.crc16 = static_cast<std::uint16_t>(le(archive, 21, 2));
        auto ext =
            lha_detail::walkExtended(archive.substr(26, total - 26), le(archive, 24, 2), 2, m.name);
        if (!ext) return std::nullopt;
        dataStart = total;
    } else if (m.level == 3) {
        if (archive.size() < 32 || le(archive, 0, 2) != 4) return std::nullopt;
        std::size_t total = le(archive, 24, 4);
        if (total < 32 || total > archive.size()) return std::nullopt;
        m.crc16 = static_cast<std::uint16_t>(le(archive, 21, 2));
        auto ext =
            lha_detail::walkExtended(archive.substr(32, total - 32), le(archive, 28, 4), 4, m.name);
        if (!ext) return std::nullopt;
        dataStart = total;
    } else {
        return std::nullopt;
    }
    if (packedSize > archive.size() - dataStart) return std::nullopt;
    m.packed.assign(archive.substr(dataStart, packedSize));
    return m;
}

// A single-member archive around an already packed stream: level 0 (default) or
// level 1 header, a fixed time stamp, the CRC-16 of `original`, and the end byte.
// `name` is cut to what a one-byte header size can hold.
inline std::string WriteLhaArchive(std::string_view method, std::string_view packed,
                                   std::string_view original, std::string_view name,
                                   int level = 0) {
    using lha_detail::putLe;
    const bool level1 = level == 1;
    const std::size_t fixed = level1 ? 25 : 22;  // header bytes after offset 2, without the name
    name = name.substr(0, 255 - fixed);
    std::string h;
    h.push_back(static_cast<char>(fixed + name.size()));
    h.push_back(0);  // byte sum, filled in below
    h.append(std::string(method.substr(0, 5)));
    h.resize(7, ' ');
    putLe(h, static_cast<std::uint32_t>(packed.size()), 4);
    putLe(h, static_cast<std::uint32_t>(original.size()), 4);
    putLe(h, (std::uint32_t((2000 - 1980) << 9 | 1 << 5 | 1) << 16), 4);  // 2000-01-01 00:00
    h.push_back(level1 ? 0x20 : 0x00);
    h.push_back(static_cast<char>(level1 ? 1 : 0));
    h.push_back(static_cast<char>(name.size()));
    h.append(name);
    putLe(h, LhaCrc16(original), 2);
    if (level1) {
        h.push_back('U');
        putLe(h, 0, 2);  // no extended headers
    }
    unsigned sum = 0;
    for (std::size_t i = 2; i < h.size(); ++i) sum += static_cast<unsigned char>(h[i]);
    h[1] = static_cast<char>(sum & 0xFF);
    h.append(packed);
    h.push_back(0);
    return h;
}
