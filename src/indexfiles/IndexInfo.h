#pragma once
// INDEX.IDX, the index info of one index directory: a text file of Name=Value
// lines, one per key of TIndexInfo.
//
// Reading: lines end at CR, LF or CR LF, and a NUL ends the text. The name is
// everything before the first '=', matched without regard to ASCII case; the value
// is everything after it, untrimmed. The first line of a name counts; other lines
// are ignored. Text values are cut to their field's width. Integers are signed
// 32-bit: blanks, then an optional sign and decimal digits, or '$' and hexadecimal
// digits (up to $FFFFFFFF, taken as the 32-bit pattern); nothing may follow. A
// missing or unparsable value leaves the default. CreateDate is read by fixed
// positions of "dd.mm.yyyy hh:nn:ss".

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

struct TIndexInfo {
    std::string IndexName;    // 32
    std::string RootDir;      // 255
    std::string Version;      // 50
    std::string MediumLabel;  // 64
    std::string MediumType;   // 64
    std::string MediumSN;     // 10
    std::string Extensions;   // 255
    std::string Extensions2;  // 255
    std::string Extensions3;  // 255
    std::int32_t FilesCount = 0;
    std::int32_t TotalFilesCount = 0;
    // Days since 30 December 1899 plus the time of day as a fraction; 0 = unknown.
    double CreateDate = 0;
    std::int32_t IndexedFileSize = 0;
    std::int32_t TotalFileSize = 0;
    std::int32_t FileTypes = 2;
    std::int32_t MinWordLen = 3;
    std::int32_t MaxWordLen = 15;
    std::int32_t AddAllFiles = 1;
    std::int32_t MaxWordsCount = 2000;
    std::int32_t ComressedIndex = 1;  // the key is spelled this way
    std::string Category;             // 255; MediumType when empty
    std::string Description;          // 255
    std::int32_t VolumeSize = 0;
    std::int32_t VolumeFree = 0;
    std::int32_t StoreFileInfo = 1;
    std::int32_t AddImages = 0;

    bool operator==(const TIndexInfo&) const = default;
};

// Fills `info` from the file `path`: first every field gets its default, then a
// missing file leaves it so. Throws EInOutError (indexfiles/FileRead.h) when the file
// exists but cannot be opened or read (no access, a directory, a read error).
void ReadIndexInfo(const std::string& path, TIndexInfo& info);
// The same from the open file `fd`, read by position from its start; errors name
// `shownName`.
void ReadIndexInfo(int fd, const std::string& shownName, TIndexInfo& info);

// The file text of `info`: every key in the order of TIndexInfo, "Name=Value" and
// CR LF each. Text values are cut to their widths (as reading would cut them); a
// text value holding CR, LF or NUL throws std::invalid_argument, since it would end
// its line. CreateDate is written as "dd.mm.yyyy hh:nn:ss" rounded to the second, or
// empty when 0; a date outside the years 1 to 9999 (or not finite) throws
// std::invalid_argument. Reading the text back gives `info`, except that an empty
// Category reads back as MediumType.
std::string IndexInfoText(const TIndexInfo& info);

// Writes IndexInfoText(info) to `path` (created or truncated). Throws what
// IndexInfoText throws, and std::runtime_error with the errno text when writing fails.
void WriteIndexInfo(const std::string& path, const TIndexInfo& info);

// A calendar date and time of day, as CreateDate holds it.
struct TCalendarDateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool operator==(const TCalendarDateTime&) const = default;
};

// The CreateDate value of a date-time; nullopt unless it is a valid date of the
// years 1 to 9999 and a valid time of day.
std::optional<double> EncodeCreateDate(const TCalendarDateTime& t);

// The date-time of a CreateDate value rounded to the second (the whole days below
// the value, then the fraction as the time); nullopt when it falls outside the years
// 1 to 9999 or is not finite.
std::optional<TCalendarDateTime> DecodeCreateDate(double createDate);

// The CreateDate of `t` in local time (e.g. CreateDateFromTime(std::time(nullptr))).
// Throws std::invalid_argument for a time the local calendar cannot show.
double CreateDateFromTime(std::time_t t);
