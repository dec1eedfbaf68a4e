/*
 * Tests the index info record. ReadIndexInfo parses key=value lines into a TIndexInfo,
 * IndexInfoText and WriteIndexInfo produce that text, and the CreateDate functions convert between
 * day counts and calendar fields. The fixture points path_ at INDEX.IDX in a fresh temporary
 * directory. read() writes the given text there and parses it into a default record, so each case
 * names only the keys it checks. day() builds expected CreateDate values as whole days since
 * 30.12.1899 plus the fraction of a day. The tests cover key matching, text widths, integer and
 * date parsing, the Category fallback, long lines, read errors, the written layout and a random
 * write-then-read round trip.
 */
#include "indexfiles/IndexInfo.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "indexfiles/FileRead.h"

#include "../support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class IndexInfoTest : public ::testing::Test {
  protected:
    // Nothing is created at path_ here, so a test that does not write the file sees a missing
    // file.
    void SetUp() override {
        dir_ = tmp_.Path();
        path_ = (dir_ / "INDEX.IDX").string();
    }

    // The record read from a file holding `text`.
    TIndexInfo read(const std::string& text) {
        WriteFile(path_, text);
        // A fresh record, so any field the text does not set shows its default.
        TIndexInfo info;
        ReadIndexInfo(path_, info);
        return info;
    }

    TTempDir tmp_{"gate-indexinfo"};
    fs::path dir_;
    std::string path_;
};

// CreateDate of a date and time, computed independently: 2001-11-05 is day 37200.
double day(double days, int h = 0, int m = 0, int s = 0) {
    // The time is a fraction of a day: 14:30:15 is 52215 seconds, or about 0.6043 of 86400.
    return days + (h * 3600 + m * 60 + s) / 86400.0;
}

TEST_F(IndexInfoTest, AMissingFileGivesTheDefaults) {
    TIndexInfo info;
    // Stale values first, so the test shows that a missing file resets every field rather than
    // leaving earlier contents in place.
    info.IndexName = "left over";
    info.StoreFileInfo = 7;
    info.CreateDate = 5;
    ReadIndexInfo(path_, info);
    EXPECT_EQ(info, TIndexInfo{});
    // The defaults are spelled out, since comparing with TIndexInfo{} alone would accept a wrong
    // default on both sides.
    EXPECT_EQ(info.StoreFileInfo, 1);
    EXPECT_EQ(info.MaxWordsCount, 2000);
    EXPECT_EQ(info.FileTypes, 2);
    EXPECT_EQ(info.MinWordLen, 3);
    EXPECT_EQ(info.MaxWordLen, 15);
    EXPECT_EQ(info.AddAllFiles, 1);
    EXPECT_EQ(info.ComressedIndex, 1);
    EXPECT_EQ(info.Category, "");

    // A path through a directory that does not exist counts as missing too, and an empty file also
    // gives the defaults.
    ReadIndexInfo((dir_ / "not-a-dir" / "INDEX.IDX").string(), info);
    EXPECT_EQ(info, TIndexInfo{});
    EXPECT_EQ(read(""), TIndexInfo{});
}

TEST_F(IndexInfoTest, NamesValuesAndLines) {
    struct Case {
        const char* what;
        std::string text;
        std::string indexName;
    };
    // Keys match in any case, and only the first occurrence counts, even when its value is empty.
    // A key must start its line and be followed directly by '='. The value is kept untrimmed,
    // including any further '='. Lines end at CR, LF or CRLF. A NUL ends the whole text, so
    // nothing after it is seen. Bytes above 127 are kept as they are.
    const Case cases[] = {
        {"plain", "IndexName=Archive CD 12\r\n", "Archive CD 12"},
        {"cut to 32", "IndexName=" + std::string(40, 'n'), std::string(32, 'n')},
        {"any case", "indexname=X\r\nIndexName=Y\r\n", "X"},
        {"first line counts", "INDEXNAME=X\nIndexName=Y", "X"},
        {"first counts even when empty", "IndexName=\r\nIndexName=Y", ""},
        {"blank before =", "IndexName =X\r\n", ""},
        {"blank before the name", " IndexName=X\r\n", ""},
        {"value untrimmed", "IndexName= a = b \r\n", " a = b "},
        {"lone CR", "Version=1\rIndexName=A\rRootDir=B", "A"},
        {"lone LF", "Version=1\nIndexName=A\n", "A"},
        {"no line end", "IndexName=A", "A"},
        {"ignored lines", "[Index]\r\nIndexName\r\nFoo=1\r\n\r\n=x\r\nIndexName=A", "A"},
        {"NUL ends the text", std::string("IndexName=Ab\0cd\r\nMediumType=T", 29), "Ab"},
        {"NUL before the line", std::string("Version=1\r\n\0IndexName=A", 23), ""},
        {"bytes above 127", "IndexName=\xc3\xa9t\xc3\xa9\r\n", "\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TIndexInfo info = read(c.text);
        EXPECT_EQ(info.IndexName, c.indexName);
        // MediumType stays empty in every case, including the NUL cases where MediumType=T only
        // comes after the NUL.
        EXPECT_EQ(info.MediumType, "");
    }
}

TEST_F(IndexInfoTest, EveryKeyFillsItsField) {
    // CreateDate is day.month.year, so 05.11.2001 becomes day 37200. The 12-character MediumSN
    // comes back cut to 10.
    const TIndexInfo info = read(
        "IndexName=N\r\nRootDir=R\r\nVersion=V\r\nMediumLabel=L\r\nMediumType=T\r\n"
        "MediumSN=" +
        std::string(12, 's') +
        "\r\nExtensions=E1\r\nExtensions2=E2\r\n"
        "Extensions3=E3\r\nFilesCount=1\r\nTotalFilesCount=2\r\nCreateDate=05.11.2001\r\n"
        "IndexedFileSize=3\r\nTotalFileSize=4\r\nFileTypes=5\r\nMinWordLen=6\r\n"
        "MaxWordLen=7\r\nAddAllFiles=8\r\nMaxWordsCount=9\r\nComressedIndex=10\r\n"
        "Category=C\r\nDescription=D\r\nVolumeSize=11\r\nVolumeFree=12\r\n"
        "StoreFileInfo=13\r\nAddImages=14\r\n");
    TIndexInfo want;
    want.IndexName = "N";
    want.RootDir = "R";
    want.Version = "V";
    want.MediumLabel = "L";
    want.MediumType = "T";
    want.MediumSN = std::string(10, 's');
    want.Extensions = "E1";
    want.Extensions2 = "E2";
    want.Extensions3 = "E3";
    want.FilesCount = 1;
    want.TotalFilesCount = 2;
    want.CreateDate = day(37200);
    want.IndexedFileSize = 3;
    want.TotalFileSize = 4;
    want.FileTypes = 5;
    want.MinWordLen = 6;
    want.MaxWordLen = 7;
    want.AddAllFiles = 8;
    want.MaxWordsCount = 9;
    want.ComressedIndex = 10;
    want.Category = "C";
    want.Description = "D";
    want.VolumeSize = 11;
    want.VolumeFree = 12;
    want.StoreFileInfo = 13;
    want.AddImages = 14;
    // Whole-record comparison, so a key filling the wrong field also fails here.
    EXPECT_EQ(info, want);
}

TEST_F(IndexInfoTest, TextWidths) {
    const std::string longValue(300, 'v');
    // Each entry pairs a key with its stored width and a pointer to the member, so one loop checks
    // every text field.
    const struct {
        const char* key;
        std::size_t width;
        std::string TIndexInfo::*field;
    } fields[] = {
        {"IndexName", 32, &TIndexInfo::IndexName},
        {"RootDir", 255, &TIndexInfo::RootDir},
        {"Version", 50, &TIndexInfo::Version},
        {"MediumLabel", 64, &TIndexInfo::MediumLabel},
        {"MediumType", 64, &TIndexInfo::MediumType},
        {"MediumSN", 10, &TIndexInfo::MediumSN},
        {"Extensions", 255, &TIndexInfo::Extensions},
        {"Extensions2", 255, &TIndexInfo::Extensions2},
        {"Extensions3", 255, &TIndexInfo::Extensions3},
        {"Category", 255, &TIndexInfo::Category},
        {"Description", 255, &TIndexInfo::Description},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.key);
        // A 300-character value comes back cut to the field's width.
        EXPECT_EQ(read(std::string(f.key) + "=" + longValue).*f.field,
                  longValue.substr(0, f.width));
    }
}

TEST_F(IndexInfoTest, IntegerValues) {
    // MaxWordLen defaults to 15, so a value that does not parse is told from a 0.
    struct Case {
        std::string value;
        std::int32_t result;
    };
    // Leading blanks are skipped, but a tab is not. An optional sign may precede a decimal value,
    // and '$' marks hex in either case, read as 32 bits so $FFFFFFFF wraps to -1. A sign before
    // '$', a trailing blank or other character, or a value outside the 32-bit range leaves the
    // field unchanged. The long cases show that leading blanks and zeros do not count toward
    // overflow, while 2147483648 and "+1" followed by forty zeros still overflow.
    const Case cases[] = {
        {"42", 42},
        {"   42", 42},
        {"+42", 42},
        {"-42", -42},
        {"0000000000000000000042", 42},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"$1F", 31},
        {"$ff", 255},
        {"  $7FFFFFFF", INT_MAX},
        {"$FFFFFFFF", -1},
        {"$000000000010", 16},
        {"0", 0},
        {"-0", 0},
        // Long runs of leading blanks and zeros, past what the reader keeps of a value.
        {std::string(40, ' ') + "-" + std::string(40, '0') + "2147483648", INT_MIN},
        {"$" + std::string(40, '0') + "FFFFFFFF", -1},
        // Left at the default:
        {std::string(40, '0') + "2147483648", 15},
        {std::string(40, '0') + " ", 15},
        {"+1" + std::string(40, '0'), 15},
        {"-$" + std::string(40, '0') + "1", 15},
        {"", 15},
        {" ", 15},
        {"abc", 15},
        {"12a", 15},
        {"42 ", 15},
        {"4 2", 15},
        {"- 5", 15},
        {"+", 15},
        {"-$5", 15},
        {"$", 15},
        {"$1G", 15},
        {"1F", 15},
        {"0x1F", 15},
        {"2147483648", 15},
        {"-2147483649", 15},
        {"99999999999999999999", 15},
        {"$100000000", 15},
        {"\t42", 15},
        {"4.0", 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("MaxWordLen=" + c.value);
        // The MinWordLen line that follows shows the value ends at the line break.
        EXPECT_EQ(read("MaxWordLen=" + c.value + "\r\nMinWordLen=4").MaxWordLen, c.result);
    }
    // A bad value leaves only its own field alone.
    const TIndexInfo info =
        read("FilesCount=12a\r\nTotalFilesCount=\r\nMaxWordLen=abc\r\nAddImages=3");
    // FilesCount's default is 0, so its rejected "12a" and the empty TotalFilesCount both show as
    // 0.
    EXPECT_EQ(info.FilesCount, 0);
    EXPECT_EQ(info.TotalFilesCount, 0);
    EXPECT_EQ(info.MaxWordLen, 15);
    EXPECT_EQ(info.AddImages, 3);
}

TEST_F(IndexInfoTest, CreateDateByFixedPositions) {
    struct Case {
        std::string value;
        double result;
    };
    // The date is read at fixed positions: two characters each for day and month, then four for
    // the year, then two each for hour, minute and second. The separators between them are not
    // examined, and blanks in front of a number are allowed. A time that is out of range or
    // incomplete is dropped, keeping only the date. An impossible date gives 0. Day 0 is
    // 30.12.1899, so 01.01.1900 is 2. "5.11.2001" fails because its day field is "5.". In
    // "05.11.01" the year field is "01", giving 01.11.0001 = -693593 + 304 + 4 = -693285.
    const Case cases[] = {
        {"05.11.2001 14:30:15", day(37200, 14, 30, 15)},
        {"05.11.2001", day(37200)},
        {"05.11.2001 ", day(37200)},
        {"05.11.2001 14:30", day(37200)},
        {"05.11.2001 14:3", day(37200)},  // minute "3", second missing
        {"05.11.2001 24:00:00", day(37200)},
        {"05.11.2001 23:60:00", day(37200)},
        {"05.11.2001 23:59:60", day(37200)},
        {"05.11.2001 14:30:15 and more", day(37200, 14, 30, 15)},
        {"05/11/2001T14-30-15", day(37200, 14, 30, 15)},  // separators not examined
        {" 5.11.2001  9:05: 7", day(37200, 9, 5, 7)},     // blanks before a number
        {"30.12.1899 12:00:00", 0.5},
        {"01.01.1900", 2},
        {"29.02.2000", day(36585)},
        {"31.12.9999 23:59:59", day(2958465, 23, 59, 59)},
        {"01.01.0001", -693593},
        // No valid date: 0.
        {"31.02.2001 10:00:00", 0},
        {"29.02.1900", 0},
        {"00.01.2001", 0},
        {"01.13.2001", 0},
        {"01.01.0000", 0},
        {"5.11.2001 14:30:15", 0},
        {"05.11.01", -693285},  // the year is "01"
        {"", 0},
        {"garbage", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("CreateDate=" + c.value);
        EXPECT_EQ(read("CreateDate=" + c.value).CreateDate, c.result);
    }
}

TEST_F(IndexInfoTest, CategoryFallsBackToMediumType) {
    struct Case {
        std::string text;
        std::string category;
    };
    const Case cases[] = {
        {"MediumType=CD-ROM", "CD-ROM"},
        {"MediumType=CD-ROM\r\nCategory=", "CD-ROM"},
        {"Category=\r\nMediumType=CD-ROM", "CD-ROM"},
        {"MediumType=CD-ROM\r\nCategory=Backups", "Backups"},
        {"Category=Backups", "Backups"},
        {"MediumType=" + std::string(70, 'm'), std::string(64, 'm')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read(c.text).Category, c.category);
    }
}

TEST_F(IndexInfoTest, ValuesOfAnyLengthAcrossReadChunks) {
    // Lines far longer than one read, and a key line that straddles a chunk boundary.
    std::string text = "Description=" + std::string(200000, 'd') + "\r\n";
    text += "MaxWordLen=" + std::string(100000, ' ') + "00000000007\r\n";
    // The padding ends the text 5 bytes short of a multiple of 65536, so the "\r\n" takes two of
    // those bytes and "IndexName=" starts 3 bytes before the boundary and crosses it.
    text += std::string(65536 - text.size() % 65536 - 5, '#') + "\r\nIndexName=split\r\n";
    // A 100000-byte unknown key is skipped, and the MediumType line after it is still read.
    text += std::string(100000, 'x') + "=1\r\nMediumType=T";
    const TIndexInfo info = read(text);
    EXPECT_EQ(info.Description, std::string(255, 'd'));
    EXPECT_EQ(info.MaxWordLen, 7);
    EXPECT_EQ(info.IndexName, "split");
    EXPECT_EQ(info.MediumType, "T");
}

TEST_F(IndexInfoTest, AFileThatCannotBeReadRaises) {
    // A directory at the path raises EInOutError instead of giving defaults as a missing file
    // does.
    fs::create_directory(path_);
    TIndexInfo info;
    EXPECT_THROW(ReadIndexInfo(path_, info), EInOutError);
    fs::remove(path_);

    if (::geteuid() != 0) {  // root reads anything
        WriteFile(path_, "IndexName=X");
        // Removing all permissions makes opening fail; this is skipped for root, which can read it
        // anyway.
        fs::permissions(path_, fs::perms::none);
        EXPECT_THROW(ReadIndexInfo(path_, info), EInOutError);
    }
}

TEST_F(IndexInfoTest, WrittenTextHasEveryKeyInOrder) {
    // The text has one CRLF line per key, in a fixed order. IndexName is cut to 32 (10 + 32 + 2 =
    // 44 characters). Negative integers are written with their sign, and the date as DD.MM.YYYY
    // HH:MM:SS. Category is written empty even though MediumType is set, so the fallback happens
    // only on reading. The last two lines are 17 + 13 = 30 characters.
    TIndexInfo info;
    info.IndexName = std::string(40, 'n');
    info.MediumType = "CD-ROM";
    info.FilesCount = -5;
    info.CreateDate = day(37200, 14, 30, 15);
    const std::string text = IndexInfoText(info);
    EXPECT_EQ(text.substr(0, 44), "IndexName=" + std::string(32, 'n') + "\r\n");
    EXPECT_NE(text.find("\r\nFilesCount=-5\r\nTotalFilesCount=0\r\n"
                        "CreateDate=05.11.2001 14:30:15\r\nIndexedFileSize=0\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\nComressedIndex=1\r\nCategory=\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 30), "StoreFileInfo=1\r\nAddImages=0\r\n");
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 26u);

    // A CreateDate of 0 is written as an empty value, and the earliest valid day, -693593, is year
    // 1.
    info.CreateDate = 0;
    EXPECT_NE(IndexInfoText(info).find("\r\nCreateDate=\r\n"), std::string::npos);
    info.CreateDate = day(-693593, 0, 0, 1);
    EXPECT_NE(IndexInfoText(info).find("\r\nCreateDate=01.01.0001 00:00:01\r\n"),
              std::string::npos);
    // Rounded to the second.
    info.CreateDate = day(37200, 23, 59, 59) + 0.6 / 86400;
    EXPECT_NE(IndexInfoText(info).find("\r\nCreateDate=06.11.2001 00:00:00\r\n"),
              std::string::npos);
}

TEST_F(IndexInfoTest, WriteRefusesValuesThatCannotBeReadBack) {
    const auto withDescription = [](std::string d) {
        TIndexInfo info;
        info.Description = std::move(d);
        return info;
    };
    // CR, LF or NUL in a value would split or end the text when read back, so they raise
    // invalid_argument; past the 255-character width they are cut off and allowed.
    for (const std::string& bad :
         {std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3)})
        EXPECT_THROW(IndexInfoText(withDescription(bad)), std::invalid_argument);
    // Past the width a line break would be cut away anyway.
    EXPECT_NO_THROW(IndexInfoText(withDescription(std::string(255, 'd') + "\r\n")));

    TIndexInfo info;
    // Dates before 01.01.0001 or after 31.12.9999, NaN and infinities raise as well.
    for (double bad : {day(-693594), day(2958466), std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        info.CreateDate = bad;
        EXPECT_THROW(IndexInfoText(info), std::invalid_argument) << bad;
    }
    info.CreateDate = 0;
    // A write into a missing directory raises runtime_error.
    EXPECT_THROW(WriteIndexInfo((dir_ / "missing" / "INDEX.IDX").string(), info),
                 std::runtime_error);
}

TEST_F(IndexInfoTest, RandomRecordsReadBackAsWritten) {
    // A fixed seed keeps the run repeatable.
    std::mt19937 rng(4101);
    const auto randomText = [&rng](std::size_t maxLength) {
        std::string s(rng() % (maxLength + 1), '\0');
        for (char& c : s) {
            // CR, LF and NUL are excluded because the writer rejects them; lengths up to 300
            // exceed every width.
            do c = static_cast<char>(rng());
            while (c == '\r' || c == '\n' || c == '\0');
        }
        return s;
    };
    const auto randomInt = [&rng]() {
        // INT_MIN and INT_MAX each come up in about one case in four, so the extremes are always
        // exercised.
        switch (rng() % 4) {
            case 0:
                return std::int32_t{INT_MIN};
            case 1:
                return std::int32_t{INT_MAX};
            default:
                return static_cast<std::int32_t>(rng());
        }
    };
    for (int i = 0; i < 200; ++i) {
        TIndexInfo info;
        for (std::string* s :
             {&info.IndexName, &info.RootDir, &info.Version, &info.MediumLabel, &info.MediumType,
              &info.MediumSN, &info.Extensions, &info.Extensions2, &info.Extensions3,
              &info.Category, &info.Description})
            *s = randomText(300);
        for (std::int32_t* v :
             {&info.FilesCount, &info.TotalFilesCount, &info.IndexedFileSize, &info.TotalFileSize,
              &info.FileTypes, &info.MinWordLen, &info.MaxWordLen, &info.AddAllFiles,
              &info.MaxWordsCount, &info.ComressedIndex, &info.VolumeSize, &info.VolumeFree,
              &info.StoreFileInfo, &info.AddImages})
            *v = randomInt();
        // Days 1 to 28 are valid in every month, so EncodeCreateDate always has a value to
        // dereference; about one record in eight uses the empty date 0 instead.
        const TCalendarDateTime when{
            1 + static_cast<int>(rng() % 9999), 1 + static_cast<int>(rng() % 12),
            1 + static_cast<int>(rng() % 28),   static_cast<int>(rng() % 24),
            static_cast<int>(rng() % 60),       static_cast<int>(rng() % 60)};
        info.CreateDate = rng() % 8 == 0 ? 0 : *EncodeCreateDate(when);
        if (rng() % 4 == 0) info.Category.clear();

        WriteIndexInfo(path_, info);
        TIndexInfo back;
        ReadIndexInfo(path_, back);

        // The expected record follows the reader's rules: each text field is cut to its width, and
        // an empty Category takes MediumType.
        TIndexInfo want = info;
        const auto cut = [](std::string& s, std::size_t n) { s.resize(std::min(s.size(), n)); };
        cut(want.IndexName, 32);
        cut(want.RootDir, 255);
        cut(want.Version, 50);
        cut(want.MediumLabel, 64);
        cut(want.MediumType, 64);
        cut(want.MediumSN, 10);
        cut(want.Extensions, 255);
        cut(want.Extensions2, 255);
        cut(want.Extensions3, 255);
        cut(want.Category, 255);
        cut(want.Description, 255);
        if (want.Category.empty()) want.Category = want.MediumType;
        ASSERT_EQ(back, want) << i;
    }
}

TEST(CreateDateTest, CalendarConversions) {
    struct Case {
        TCalendarDateTime t;
        double value;
    };
    // Before day 0, whole days count down and the time then adds up: 29.12.1899 06:00 is -1 + 0.25
    // = -0.75.
    const Case cases[] = {
        {{1899, 12, 30, 0, 0, 0}, 0},     {{1899, 12, 30, 12, 0, 0}, 0.5},
        {{1899, 12, 29, 6, 0, 0}, -0.75},  // whole days below, then the time
        {{1800, 1, 1, 0, 0, 0}, -36522},  {{2001, 11, 5, 14, 30, 15}, day(37200, 14, 30, 15)},
        {{1, 1, 1, 0, 0, 0}, -693593},    {{9999, 12, 31, 23, 59, 59}, day(2958465, 23, 59, 59)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(EncodeCreateDate(c.t), c.value);
        EXPECT_EQ(DecodeCreateDate(c.value), c.t);
    }
    // Decoding rounds to the nearest second, so just over half a second before midnight becomes
    // the next day.
    EXPECT_EQ(DecodeCreateDate(day(37200, 23, 59, 59) + 0.5001 / 86400),
              (TCalendarDateTime{2001, 11, 6, 0, 0, 0}));

    // Encoding rejects year 0 or 10000, 29 February in a non-leap year, hour 24 and a negative
    // minute; decoding rejects values outside the valid days and non-finite values.
    for (const TCalendarDateTime& bad :
         {TCalendarDateTime{0, 1, 1}, TCalendarDateTime{10000, 1, 1},
          TCalendarDateTime{2001, 2, 29}, TCalendarDateTime{2001, 1, 1, 24, 0, 0},
          TCalendarDateTime{2001, 1, 1, 0, -1, 0}})
        EXPECT_FALSE(EncodeCreateDate(bad)) << bad.year << "-" << bad.month << "-" << bad.day;
    for (double bad : {day(-693594), day(2958466), std::nan(""), HUGE_VAL, -1e300, 1e300})
        EXPECT_FALSE(DecodeCreateDate(bad)) << bad;
}

TEST(CreateDateTest, FromTimeIsInLocalTime) {
    // TZ is saved and restored at the end so later tests see the original time zone.
    const char* saved = std::getenv("TZ");
    const std::optional<std::string> restore =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    // Unix time 0 in UTC is 25569 days after 30.12.1899.
    EXPECT_EQ(CreateDateFromTime(0), 25569);
    EXPECT_EQ(CreateDateFromTime(1004970615), day(37200, 14, 30, 15));
    ::setenv("TZ", "CET-1", 1);
    ::tzset();
    // CET-1 is one hour east of UTC, so the same instant reads as 15:30:15.
    EXPECT_EQ(CreateDateFromTime(1004970615), day(37200, 15, 30, 15));
    EXPECT_THROW(CreateDateFromTime(std::numeric_limits<std::time_t>::max()),
                 std::invalid_argument);
    if (restore)
        ::setenv("TZ", restore->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
