#pragma once
// Small tagged music files and photos made in the test: the shortest streams
// TagLib opens (MP3 frames, a FLAC stream header, Ogg Vorbis pages), tagged
// through TagLib's writers, and a JPEG whose EXIF segment is written out by hand.

#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../support/TempDir.h"

struct TAudioTags {
    std::string title, artist, album;
    unsigned year = 0;
};

inline void SetTags(TagLib::Tag& tag, const TAudioTags& tags) {
    tag.setTitle(TagLib::String(tags.title, TagLib::String::UTF8));
    tag.setArtist(TagLib::String(tags.artist, TagLib::String::UTF8));
    tag.setAlbum(TagLib::String(tags.album, TagLib::String::UTF8));
    tag.setYear(tags.year);
}

// Ten MPEG-1 layer III frames of silence (128 kbit/s, 44.1 kHz: 417 bytes each).
inline std::string Mp3Frames() {
    std::string frames;
    for (int i = 0; i < 10; ++i) {
        std::string frame(417, '\0');
        frame[0] = '\xFF', frame[1] = '\xFB', frame[2] = '\x90', frame[3] = '\x00';
        frames += frame;
    }
    return frames;
}

// "fLaC" and a STREAMINFO block (44.1 kHz, 2 channels, 16 bits), no frames.
inline std::string FlacStream() {
    std::string s = "fLaC";
    s += std::string("\x80\x00\x00\x22", 4);  // last block, STREAMINFO, 34 bytes
    s += std::string("\x10\x00\x10\x00", 4);  // block sizes
    s += std::string(6, '\0');                // frame sizes unknown
    const std::uint64_t packed =
        (std::uint64_t{44100} << 44) | (std::uint64_t{1} << 41) | (std::uint64_t{15} << 36) | 44100;
    for (int i = 7; i >= 0; --i) s += static_cast<char>(packed >> (8 * i));
    s += std::string(16, '\0');  // MD5
    return s;
}

inline std::uint32_t OggCrc(const std::string& page) {
    std::uint32_t crc = 0;
    for (const char c : page) {
        crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 24;
        for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

inline std::string OggPage(const std::vector<std::string>& packets, std::uint8_t type,
                           std::uint64_t granule, std::uint32_t sequence) {
    std::string lacing, body;
    for (const std::string& p : packets) {
        lacing.append(p.size() / 255, '\xFF');
        lacing += static_cast<char>(p.size() % 255);
        body += p;
    }
    std::string page = "OggS";
    page += '\0';
    page += static_cast<char>(type);
    for (int i = 0; i < 8; ++i) page += static_cast<char>(granule >> (8 * i));
    page += std::string("\x01\x02\x03\x04", 4);  // stream serial number
    for (int i = 0; i < 4; ++i) page += static_cast<char>(sequence >> (8 * i));
    page += std::string(4, '\0');  // CRC, filled in below
    page += static_cast<char>(lacing.size());
    page += lacing + body;
    const std::uint32_t crc = OggCrc(page);
    for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<char>(crc >> (8 * i));
    return page;
}

// An Ogg Vorbis stream: identification, comment and setup headers, one audio packet.
inline std::string OggVorbisStream() {
    std::string id = "\x01vorbis";
    id += std::string("\0\0\0\0\x02\x44\xAC\0\0", 9);  // version, 2 channels, 44100 Hz
    id += std::string(12, '\0');                       // bit rates
    id += std::string("\xB8\x01", 2);                  // block sizes, framing
    std::string comment = "\x03vorbis";
    comment += std::string("\x04\0\0\0test\0\0\0\0\x01", 13);  // vendor, no comments, framing
    const std::string setup = "\x05vorbis" + std::string(20, '\x11');
    return OggPage({id}, 0x02, 0, 0) + OggPage({comment, setup}, 0, 0, 1) +
           OggPage({std::string(40, '\0')}, 0x04, 44100, 2);
}

// Writes `bytes` to `path` and tags it through TagLib by the path's extension.
inline void WriteTaggedAudio(const std::filesystem::path& path, const std::string& bytes,
                             const TAudioTags& tags) {
    WriteFile(path, bytes);
    const std::string ext = path.extension().string();
    if (ext == ".mp3") {
        TagLib::MPEG::File file(path.c_str());
        SetTags(*file.ID3v2Tag(true), tags);
        file.save(TagLib::MPEG::File::ID3v2);
    } else if (ext == ".flac") {
        TagLib::FLAC::File file(path.c_str());
        SetTags(*file.xiphComment(true), tags);
        file.save();
    } else {
        TagLib::Ogg::Vorbis::File file(path.c_str());
        SetTags(*file.tag(), tags);
        file.save();
    }
}

// A little-endian TIFF block of IFD0 with ASCII `fields` (tag, text; sorted by
// tag) and, when `taken` is not empty, an EXIF IFD holding DateTimeOriginal.
inline std::string ExifTiff(const std::vector<std::pair<std::uint16_t, std::string>>& fields,
                            const std::string& taken) {
    const auto u16 = [](std::string& s, std::uint32_t v) {
        s += static_cast<char>(v), s += static_cast<char>(v >> 8);
    };
    const auto u32 = [&](std::string& s, std::uint32_t v) { u16(s, v), u16(s, v >> 16); };
    std::vector<std::pair<std::uint16_t, std::string>> ifd0 = fields;
    const std::size_t count0 = ifd0.size() + (taken.empty() ? 0 : 1);
    const std::uint32_t ifd0Size = static_cast<std::uint32_t>(2 + 12 * count0 + 4);
    std::string data;  // values longer than 4 bytes, after IFD0
    std::uint32_t dataAt = 8 + ifd0Size;
    std::string tiff = "II*";
    tiff += '\0';
    u32(tiff, 8);
    u16(tiff, static_cast<std::uint32_t>(count0));
    for (const auto& [tag, text] : ifd0) {
        const std::string value = text + '\0';
        u16(tiff, tag), u16(tiff, 2), u32(tiff, static_cast<std::uint32_t>(value.size()));
        if (value.size() <= 4) {
            tiff += value + std::string(4 - value.size(), '\0');
        } else {
            u32(tiff, dataAt + static_cast<std::uint32_t>(data.size()));
            data += value;
            if (data.size() % 2) data += '\0';
        }
    }
    std::string exif;
    if (!taken.empty()) {
        const std::uint32_t exifAt = dataAt + static_cast<std::uint32_t>(data.size());
        u16(tiff, 0x8769), u16(tiff, 4), u32(tiff, 1), u32(tiff, exifAt);
        const std::string value = taken + '\0';
        u16(exif, 1);
        u16(exif, 0x9003), u16(exif, 2), u32(exif, static_cast<std::uint32_t>(value.size()));
        u32(exif, exifAt + 2 + 12 + 4);
        u32(exif, 0);
        exif += value;
    }
    u32(tiff, 0);  // no next IFD
    return tiff + data + exif;
}

// A JPEG of nothing but its start marker, the EXIF segment and its end marker.
inline std::string JpegWithExif(const std::string& tiff) {
    const std::string segment = std::string("Exif\0\0", 6) + tiff;
    const std::size_t length = segment.size() + 2;
    std::string jpeg = "\xFF\xD8\xFF\xE1";
    jpeg += static_cast<char>(length >> 8);
    jpeg += static_cast<char>(length & 0xFF);
    return jpeg + segment + "\xFF\xD9";
}
