/*
 * Turns tags into TagText lines. Music is read through TagLib over TDescriptorStream, a read-only
 * stream over the descriptor. Photos are read through libexif from a buffer of the file's start.
 * AudioTagText silences TagLib's messages, picks a TagLib file class from the leading bytes
 * (containerOf, then openAudio) and appends title, artist, album and year. PhotoStart reads up to
 * 192 KiB from offset 0, and PhotoTagText parses that buffer, joining maker and model and
 * rewriting the capture date. The stream tracks its own position and reads with pread, so the
 * descriptor's file offset is never moved.
 */
#include "catalogue/DocumentTags.h"

#include <libexif/exif-data.h>
#include <sys/stat.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tag.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tiostream.h>
#include <taglib/vorbisfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "catalogue/TagText.h"

namespace {

// TagLib's complaints about damaged files would go to the scan's terminal.
class TQuietListener : public TagLib::DebugListener {
  public:
    void printMessage(const TagLib::String&) override {}
};

// A read-only TagLib stream over an open descriptor, read with pread where
// TagLib seeks: a tag at the end of a large file costs one read, not the file.
class TDescriptorStream : public TagLib::IOStream {
  public:
    // The length is taken once, here; if fstat fails it is 0, and every readBlock then returns
    // nothing.
    explicit TDescriptorStream(int fd) : fd_(fd) {
        struct stat s {};
        length_ = ::fstat(fd, &s) == 0 ? static_cast<long>(s.st_size) : 0;
    }

    TagLib::FileName name() const override { return "document"; }
    // The request is clamped to the bytes left, so asking for 64 bytes at position 90 of a
    // 100-byte file reads 10. Short reads are continued and EINTR is retried. An error or end of
    // file returns what was read so far, and the position advances only by that amount.
    TagLib::ByteVector readBlock(unsigned long length) override {
        if (position_ >= length_) return {};
        length = std::min<unsigned long>(length, static_cast<unsigned long>(length_ - position_));
        TagLib::ByteVector bytes(static_cast<unsigned int>(length), '\0');
        std::size_t have = 0;
        while (have < length) {
            const ssize_t n = ::pread(fd_, bytes.data() + have, length - have,
                                      static_cast<off_t>(position_) + static_cast<off_t>(have));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            have += static_cast<std::size_t>(n);
        }
        bytes.resize(static_cast<unsigned int>(have));
        position_ += static_cast<long>(have);
        return bytes;
    }
    // The writing members do nothing; readOnly reporting true keeps TagLib from relying on them.
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }
    // A negative target is clamped to 0. A target past the end is kept, and readBlock then returns
    // empty.
    void seek(long offset, Position from) override {
        const long base = from == Beginning ? 0 : from == Current ? position_ : length_;
        const long to = base + offset;
        position_ = to < 0 ? 0 : to;
    }
    long tell() const override { return position_; }
    long length() override { return length_; }
    void truncate(long) override {}

  private:
    int fd_;
    long length_ = 0;
    long position_ = 0;
};

enum class EAudioContainer { Mpeg, Flac, OggVorbis, Opus, Mp4 };

EAudioContainer containerOf(TDescriptorStream& stream) {
    // The stream is rewound before and after the sniff, so the TagLib file built next reads from
    // offset 0.
    stream.seek(0, TagLib::IOStream::Beginning);
    const TagLib::ByteVector head = stream.readBlock(64);
    stream.seek(0, TagLib::IOStream::Beginning);
    const std::string_view bytes(head.data(), head.size());
    if (bytes.starts_with("fLaC")) return EAudioContainer::Flac;
    if (bytes.size() >= 8 && bytes.substr(4, 4) == "ftyp") return EAudioContainer::Mp4;
    if (bytes.starts_with("OggS")) {
        // The first page's packet: the codec's identification header.
        if (bytes.size() >= 36 && bytes.substr(28, 8) == "OpusHead") return EAudioContainer::Opus;
        if (bytes.size() >= 35 && bytes.substr(28, 7) == "\x01vorbis")
            return EAudioContainer::OggVorbis;
        throw std::runtime_error("an Ogg stream of no codec whose tags are read");
    }
    if (bytes.starts_with("ID3")) {
        // An ID3v2 tag may stand before a FLAC stream too.
        return EAudioContainer::Mpeg;
    }
    // A bare MPEG audio frame begins with eleven set bits: 0xFF, then a byte whose top three bits
    // are set.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        (static_cast<unsigned char>(bytes[1]) & 0xE0) == 0xE0)
        return EAudioContainer::Mpeg;
    throw std::runtime_error("not a music file whose tags are read");
}

// The stream is passed by pointer, so it must outlive the returned file. The false arguments turn
// off reading of audio properties, since only the tags are used.
std::unique_ptr<TagLib::File> openAudio(TDescriptorStream& stream) {
    switch (containerOf(stream)) {
        case EAudioContainer::Flac:
            return std::make_unique<TagLib::FLAC::File>(
                &stream, TagLib::ID3v2::FrameFactory::instance(), false);
        case EAudioContainer::Mp4:
            return std::make_unique<TagLib::MP4::File>(&stream, false);
        case EAudioContainer::OggVorbis:
            return std::make_unique<TagLib::Ogg::Vorbis::File>(&stream, false);
        case EAudioContainer::Opus:
            return std::make_unique<TagLib::Ogg::Opus::File>(&stream, false);
        case EAudioContainer::Mpeg:
            break;
    }
    return std::make_unique<TagLib::MPEG::File>(&stream, TagLib::ID3v2::FrameFactory::instance(),
                                                false);
}

// A missing or unreadable entry gives an empty string. The last byte is forced to a terminator
// before the copy into a std::string.
std::string exifValue(ExifData* data, ExifTag tag) {
    ExifEntry* entry = exif_data_get_entry(data, tag);
    if (entry == nullptr) return {};
    char value[1024] = {};
    if (exif_entry_get_value(entry, value, sizeof value) == nullptr) return {};
    value[sizeof value - 1] = '\0';
    std::string text(value);
    // Fixed-width fields are padded with blanks.
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// "2019:07:14 10:22:01" as "2019-07-14 10:22:01".
std::string exifDate(std::string date) {
    // Only a text of at least 10 characters with colons at positions 4 and 7 is changed; anything
    // else, including empty, is returned as it is.
    if (date.size() >= 10 && date[4] == ':' && date[7] == ':') date[4] = date[7] = '-';
    return date;
}

}  // namespace

std::string AudioTagText(int fd) {
    // The listener is static because TagLib keeps the pointer after this call returns.
    static TQuietListener quiet;
    TagLib::setDebugListener(&quiet);
    // Declared before file, so the file is destroyed first and never reads from a dead stream.
    TDescriptorStream stream(fd);
    const std::unique_ptr<TagLib::File> file = openAudio(stream);
    // An invalid file throws, but a valid file without a tag yields an empty text.
    if (!file->isValid()) throw std::runtime_error("damaged music file");
    const TagLib::Tag* tag = file->tag();
    std::string text;
    if (tag == nullptr) return text;
    AppendTagLine(text, "Title", tag->title().to8Bit(true));
    AppendTagLine(text, "Artist", tag->artist().to8Bit(true));
    AppendTagLine(text, "Album", tag->album().to8Bit(true));
    // TagLib reports a missing year as 0, so it gets no line.
    if (tag->year() != 0) AppendTagLine(text, "Year", std::to_string(tag->year()));
    return text;
}

std::string PhotoStart(int fd) {
    // The EXIF segment is at most 64 KiB, and follows at most a JFIF one.
    constexpr std::size_t kStartBytes = std::size_t{192} << 10;
    std::string bytes(kStartBytes, '\0');
    std::size_t have = 0;
    // EINTR is retried and any other read error throws. Reaching end of file early just leaves a
    // shorter buffer.
    while (have < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + have, bytes.size() - have, static_cast<off_t>(have));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::generic_category(), "read");
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    bytes.resize(have);
    return bytes;
}

std::string PhotoTagText(std::string_view jpegStart) {
    // Fewer than 4 bytes cannot hold a JPEG start marker and a segment marker, so libexif is not
    // called.
    if (jpegStart.size() < 4) return {};
    std::unique_ptr<ExifData, void (*)(ExifData*)> data(
        exif_data_new_from_data(reinterpret_cast<const unsigned char*>(jpegStart.data()),
                                static_cast<unsigned int>(jpegStart.size())),
        exif_data_unref);
    if (!data) return {};
    std::string text;
    AppendTagLine(text, "Title", exifValue(data.get(), EXIF_TAG_IMAGE_DESCRIPTION));
    AppendTagLine(text, "Artist", exifValue(data.get(), EXIF_TAG_ARTIST));
    const std::string make = exifValue(data.get(), EXIF_TAG_MAKE);
    const std::string model = exifValue(data.get(), EXIF_TAG_MODEL);
    // Models mostly begin with their maker's name: "Canon" "Canon EOS 5D".
    AppendTagLine(text, "Camera",
                  model.starts_with(make) ? model
                  : make.empty()          ? model
                                          : make + " " + model);
    // The original capture time is preferred; the file's DateTime is the fallback.
    std::string taken = exifValue(data.get(), EXIF_TAG_DATE_TIME_ORIGINAL);
    if (taken.empty()) taken = exifValue(data.get(), EXIF_TAG_DATE_TIME);
    AppendTagLine(text, "Date taken", exifDate(taken));
    return text;
}
