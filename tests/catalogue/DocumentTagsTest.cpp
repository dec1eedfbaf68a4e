// The tags of music files and photos as the worker reads them: each container,
// cleaned values, files without tags, and files that are no music at all.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "../support/TempDir.h"
#include "TagFixtures.h"
#include "catalogue/DocumentTags.h"
#include "catalogue/DocumentText.h"
#include "catalogue/ExtractFormats.h"
#include "catalogue/TagText.h"

namespace {

namespace fs = std::filesystem;

// Opens the file read-only and passes the descriptor to DocumentText with the format taken from
// the file name, so tags are read through the same entry as documents. The descriptor is closed
// both on return and when DocumentText throws, and the exception is rethrown so EXPECT_THROW still
// sees it.
std::string tagsOf(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    try {
        // The 1 << 20 argument is the text limit (1 MiB), far above any tag text written here, so
        // no expected value is cut.
        std::string text = DocumentText(fd, FileFormatOf(path.filename().string()), 1 << 20);
        ::close(fd);
        return text;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

}  // namespace

// Every container gets the same four tags, and the expected text lists them in one order (Title,
// Artist, Album, Year) whatever the container.
TEST(DocumentTags, MusicOfEachContainer) {
    TTempDir dir("gate-tags");
    const TAudioTags tags{"Harbour Lights", "Ann Example", "Tidal Songs", 2019};
    const std::string expected =
        "Title: Harbour Lights\nArtist: Ann Example\nAlbum: Tidal Songs\nYear: 2019\n";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"song.mp3", Mp3Frames()},
        {"song.flac", FlacStream()},
        {"song.ogg", OggVorbisStream()},
        {"named-as-oga.oga", OggVorbisStream()},
    };
    // The .oga case holds the same Ogg Vorbis bytes as song.ogg, so it checks only that the .oga
    // extension reaches the same reader.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTaggedAudio(dir.Path() / c.name, c.bytes, tags);
        EXPECT_EQ(tagsOf(dir.Path() / c.name), expected);
    }
}

TEST(DocumentTags, ValuesAreCleanedAndEmptyOnesLeftOut) {
    TTempDir dir("gate-tags");
    WriteTaggedAudio(dir.Path() / "odd.mp3", Mp3Frames(),
                     {"  Night\x01\x02"
                      "Drive\tMix\x7F ",
                      "", "\xC3\xA9t\xC3\xA9 \x1B[31mred", 0});
    // The title's leading and trailing blanks are trimmed, and each run of control bytes, tab and
    // DEL becomes one space. The empty artist and the year 0 produce no line. In the album, the
    // escape byte after a blank merges into that blank, while the printable "[31m" that follows it
    // stays.
    EXPECT_EQ(tagsOf(dir.Path() / "odd.mp3"),
              "Title: Night Drive Mix\nAlbum: \xC3\xA9t\xC3\xA9 [31mred\n");

    // Untagged music has no text; bytes of no music are refused.
    WriteFile(dir.Path() / "bare.mp3", Mp3Frames());
    // Valid frames with no tags give empty text rather than an error.
    EXPECT_EQ(tagsOf(dir.Path() / "bare.mp3"), "");
    const struct {
        const char* name;
        std::string bytes;
    } refused[] = {
        {"text.mp3", "not music at all, just words"},
        {"empty.flac", ""},
        {"speex.ogg", OggPage({"Speex   " + std::string(72, '\0')}, 0x02, 0, 0)},
        {"cut.ogg", OggVorbisStream().substr(0, 40)},
    };
    // Plain words, an empty file, an Ogg stream whose first packet is not Vorbis and a Vorbis
    // stream cut after 40 bytes must each throw runtime_error.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        WriteFile(dir.Path() / c.name, c.bytes);
        EXPECT_THROW(tagsOf(dir.Path() / c.name), std::runtime_error);
    }
}

// PhotoTagText takes the JPEG bytes directly. Unlike the audio path, a missing or cut EXIF block,
// or bytes that are no JPEG, give empty text instead of a throw. A model that already begins with
// its maker is shown once. The colons of the EXIF date part become dashes.
TEST(DocumentTags, PhotoExif) {
    const struct {
        const char* name;
        std::string jpeg;
        std::string expected;
    } cases[] = {
        {"all fields",
         JpegWithExif(ExifTiff({{0x010E, "Sunrise over the bay"},
                                {0x010F, "Canon"},
                                {0x0110, "Canon EOS 5D"},
                                {0x013B, "Ann Example"}},
                               "2019:07:14 10:22:01")),
         "Title: Sunrise over the bay\nArtist: Ann Example\nCamera: Canon EOS 5D\n"
         "Date taken: 2019-07-14 10:22:01\n"},
        {"maker joined to its model",
         JpegWithExif(ExifTiff({{0x010F, "NIKON"}, {0x0110, "D50"}}, "")), "Camera: NIKON D50\n"},
        {"control bytes", JpegWithExif(ExifTiff({{0x010E, "Line\none\rtwo"}}, "")),
         "Title: Line one two\n"},
        {"no EXIF", "\xFF\xD8\xFF\xD9", ""},
        {"cut segment", JpegWithExif(ExifTiff({{0x010E, "Cut"}}, "")).substr(0, 20), ""},
        {"not a JPEG", "GIF89a and so on", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PhotoTagText(c.jpeg), c.expected);
    }
}

// A value of blanks alone adds no line, so the first Title call leaves nothing. Control bytes
// become one space, each invalid UTF-8 byte becomes the three-byte replacement character, and 300
// bytes are cut to kMaxTagValueBytes.
TEST(TagText, LinesAndValues) {
    std::string text;
    AppendTagLine(text, "Title", "  ");
    AppendTagLine(text, "Title",
                  "A\x01\x02"
                  "B");
    AppendTagLine(text, "Artist", std::string("\xFF\xFEx", 3));
    AppendTagLine(text, "Album", std::string(300, 'a'));
    EXPECT_EQ(text, "Title: A B\nArtist: \xEF\xBF\xBD\xEF\xBF\xBDx\nAlbum: " +
                        std::string(kMaxTagValueBytes, 'a') + "\n");
    // A long value is cut between characters: "x" and two-byte ones.
    std::string cut;
    // The value is "x" followed by 200 two-byte characters, 401 bytes in all. Character boundaries
    // fall at odd offsets, so a cut at kMaxTagValueBytes would land inside a character; the
    // expected result backs off by one byte.
    std::string value = "x";
    for (int i = 0; i < 200; ++i) value += "\xC3\xA9";
    AppendTagLine(cut, "T", value);
    EXPECT_EQ(cut, "T: " + value.substr(0, kMaxTagValueBytes - 1) + "\n");
    // TagValues keeps only what follows "Label: " on each line, one value per line.
    EXPECT_EQ(TagValues("Title: Harbour Lights\nYear: 2019\n"), "Harbour Lights\n2019\n");
}
