/*
 * Reads and writes INDEX.IDX, a text of Name=value lines. The kFields table drives both
 * directions: it maps each key to a TIndexInfo member, gives its kind and gives a text field's
 * width. Reading opens the file (a missing file leaves defaults), then parseFile feeds 64 KiB
 * chunks to IndexInfoParser, which builds each name and value byte by byte and stores the value at
 * the line's end. Writing emits every key in table order. CreateDate is a day count from 30
 * December 1899 whose fraction is the time of day, converted through proleptic Gregorian day
 * arithmetic.
 */
#include "indexfiles/IndexInfo.h"

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "indexfiles/DosDateTime.h"
#include "indexfiles/FileRead.h"
#include "indexfiles/OutputFile.h"
#include "text/AsciiCase.h"
#include "text/LegacyInteger.h"

namespace {

// Selects which member pointer of a FieldDef is used.
enum class FieldKind { Text, Integer, Date };

// Text fields use only `text`, and integer fields use only `integer`. The date entry has neither
// and goes to TIndexInfo::CreateDate directly.
struct FieldDef {
    const char* name;
    FieldKind kind;
    std::size_t width;  // text fields
    std::string TIndexInfo::*text;
    std::int32_t TIndexInfo::*integer;
};

constexpr FieldDef text(const char* name, std::size_t width, std::string TIndexInfo::*field) {
    return {name, FieldKind::Text, width, field, nullptr};
}
constexpr FieldDef integer(const char* name, std::int32_t TIndexInfo::*field) {
    return {name, FieldKind::Integer, 0, nullptr, field};
}

// The keys of INDEX.IDX in the order they are written.
constexpr std::array kFields = {
    text("IndexName", 32, &TIndexInfo::IndexName),
    text("RootDir", 255, &TIndexInfo::RootDir),
    text("Version", 50, &TIndexInfo::Version),
    text("MediumLabel", 64, &TIndexInfo::MediumLabel),
    text("MediumType", 64, &TIndexInfo::MediumType),
    text("MediumSN", 10, &TIndexInfo::MediumSN),
    text("Extensions", 255, &TIndexInfo::Extensions),
    text("Extensions2", 255, &TIndexInfo::Extensions2),
    text("Extensions3", 255, &TIndexInfo::Extensions3),
    integer("FilesCount", &TIndexInfo::FilesCount),
    integer("TotalFilesCount", &TIndexInfo::TotalFilesCount),
    FieldDef{"CreateDate", FieldKind::Date, 0, nullptr, nullptr},
    integer("IndexedFileSize", &TIndexInfo::IndexedFileSize),
    integer("TotalFileSize", &TIndexInfo::TotalFileSize),
    integer("FileTypes", &TIndexInfo::FileTypes),
    integer("MinWordLen", &TIndexInfo::MinWordLen),
    integer("MaxWordLen", &TIndexInfo::MaxWordLen),
    integer("AddAllFiles", &TIndexInfo::AddAllFiles),
    integer("MaxWordsCount", &TIndexInfo::MaxWordsCount),
    integer("ComressedIndex", &TIndexInfo::ComressedIndex),
    text("Category", 255, &TIndexInfo::Category),
    text("Description", 255, &TIndexInfo::Description),
    integer("VolumeSize", &TIndexInfo::VolumeSize),
    integer("VolumeFree", &TIndexInfo::VolumeFree),
    integer("StoreFileInfo", &TIndexInfo::StoreFileInfo),
    integer("AddImages", &TIndexInfo::AddImages),
};

// Names longer than this match no key.
constexpr std::size_t kMaxNameLength = 32;

// "dd.mm.yyyy hh:nn:ss": 0-based start and length of each part.
struct DatePart {
    // Positions in "dd.mm.yyyy hh:nn:ss". In "05.03.2021 14:07:09", the year "2021" starts at 6
    // and the second "09" starts at 17. The separator bytes are never checked.
    std::size_t at, length;
};
constexpr DatePart kDay{0, 2}, kMonth{3, 2}, kYear{6, 4}, kHour{11, 2}, kMinute{14, 2},
    kSecond{17, 2};
constexpr std::size_t kDateTextLength = 19;

constexpr std::int64_t kSecondsPerDay = 86400;
// Days from 1 January 1970 back to 30 December 1899, the day CreateDate counts from.
constexpr std::int64_t kUnixDayOfCreateDateZero = -25569;
// The year range that validDate accepts and that DecodeCreateDate returns.
constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;

// An INDEX.IDX integer's kept text is at most 13 bytes (" -02147483648") once
// repeated leading blanks and zeros are dropped; a longer one is no number,
// whatever follows.
constexpr std::size_t kLongestIntegerText = 32;

// A nullopt leaves an integer field at its earlier value, and it makes parseCreateDate return 0.
std::optional<std::int32_t> parseInteger(std::string_view s) {
    return ParseLegacyInteger<std::int32_t>(s, LegacySyntax::kStrict);
}

// Days since 1 January 1970 of a proleptic Gregorian date (the era-based method).
std::int64_t unixDayFromCivil(std::int64_t y, int m, int d) {
    // Counting years from March puts a leap day at the end of its year. Traced for 1970-01-01:
    // y=1969, era=4, yoe=369, doy=306, doe=135080, and 4*146097+135080-719468 = 0.
    y -= m <= 2;
    // Floor division, so negative years fall into the right 400-year era of 146097 days.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of unixDayFromCivil: day 0 gives 1970-01-01. January and February count toward the
// next year, hence the final + (month <= 2).
void civilFromUnixDay(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// An invalid month gives DaysInMonth 0, so it fails the day test.
bool validDate(int year, int month, int day) {
    return year >= kMinYear && year <= kMaxYear && day >= 1 && day <= DaysInMonth(year, month);
}

bool validTime(int hour, int minute, int second) {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// For example, 1970-01-01 12:00:00 gives 25569 + 43200/86400 = 25569.5.
double createDateOf(int year, int month, int day, std::int64_t secondOfDay) {
    const std::int64_t days = unixDayFromCivil(year, month, day) - kUnixDayOfCreateDateZero;
    return static_cast<double>(days) +
           static_cast<double>(secondOfDay) / static_cast<double>(kSecondsPerDay);
}

// A part that starts beyond a short value parses an empty view. An invalid date makes the whole
// value 0. A missing or invalid time keeps the date at midnight, so "05.03.2021" alone yields
// midnight of that day.
double parseCreateDate(std::string_view v) {
    const auto part = [v](DatePart p) {
        return parseInteger(p.at < v.size() ? v.substr(p.at, p.length) : std::string_view{});
    };
    const auto day = part(kDay), month = part(kMonth), year = part(kYear);
    if (!day || !month || !year || !validDate(*year, *month, *day)) return 0;
    const auto hour = part(kHour), minute = part(kMinute), second = part(kSecond);
    std::int64_t secondOfDay = 0;
    if (hour && minute && second && validTime(*hour, *minute, *second))
        secondOfDay = std::int64_t{*hour} * 3600 + std::int64_t{*minute} * 60 + *second;
    return createDateOf(*year, *month, *day, secondOfDay);
}

// The whole name must match the key, with ASCII case ignored.
bool nameIs(std::string_view name, const char* key) {
    const std::string_view k(key);
    if (name.size() != k.size()) return false;
    for (std::size_t i = 0; i < k.size(); ++i)
        if (!AsciiEqualFold(name[i], k[i])) return false;
    return true;
}

// Line-by-line reader of the file text, fed in chunks. Keeps only what a value can
// contribute: a text field's first `width` bytes, the date's first 19 bytes, an
// integer's text without its repeated leading blanks and zeros.
class IndexInfoParser {
  public:
    explicit IndexInfoParser(TIndexInfo& info) : info_(info) {}

    // False once a NUL has ended the text.
    bool feed(std::string_view chunk) {
        // All state lives in members, so a line may be split across chunks.
        for (char c : chunk) {
            // A NUL stores the current line's value and ends the text; nothing after it is read.
            if (c == '\0') {
                endLine();
                return false;
            }
            // CR and LF each end a line. The empty line between them stores nothing, because the
            // name stage is still open.
            if (c == '\r' || c == '\n') {
                endLine();
                continue;
            }
            // name_ stops growing at kMaxNameLength + 1 bytes, which is longer than any key, so an
            // over-long name matches nothing and memory stays bounded.
            if (inName_) {
                // Only the first '=' of a line ends the name; later ones belong to the value.
                if (c == '=') {
                    startValue();
                } else if (name_.size() <= kMaxNameLength) {
                    name_ += c;
                }
            } else if (field_ >= 0) {
                addValueByte(c);
            }
        }
        return true;
    }

    void finish() { endLine(); }

  private:
    // The first line with a key wins. A repeated key is marked seen but gets field_ -1, so its
    // value is dropped even when the first value did not parse.
    void startValue() {
        inName_ = false;
        field_ = -1;
        for (std::size_t i = 0; i < kFields.size(); ++i) {
            if (nameIs(name_, kFields[i].name)) {
                if (!seen_[i]) field_ = static_cast<int>(i);
                seen_[i] = true;
                break;
            }
        }
        value_.clear();
    }

    void addValueByte(char c) {
        const FieldDef& f = kFields[static_cast<std::size_t>(field_)];
        switch (f.kind) {
            case FieldKind::Text:
                // For example, IndexName keeps its first 32 bytes.
                if (value_.size() < f.width) value_ += c;
                break;
            case FieldKind::Date:
                if (value_.size() < kDateTextLength) value_ += c;
                break;
            case FieldKind::Integer:
                addIntegerByte(c);
                break;
        }
    }

    // Leading blanks and leading zeros do not change the number, so only the first
    // of each is kept, and a value of any length needs only a few bytes.
    void addIntegerByte(char c) {
        // Traced for "   007": the first blank is kept and the others are dropped, giving " ". The
        // first '0' gives " 0", the second '0' is dropped, and '7' gives " 07". Zeros after a
        // nonzero digit are kept, as in "100".
        if (c == ' ' && value_ == " ") return;
        std::string_view head = value_;
        if (head.starts_with(' ')) head.remove_prefix(1);
        if (head.starts_with('+') || head.starts_with('-') || head.starts_with('$'))
            head.remove_prefix(1);
        if (c == '0' && head == "0") return;
        if (value_.size() < kLongestIntegerText) value_ += c;
    }

    // A line without '=' or with an unknown key stores nothing. A text field takes its value even
    // when that value is empty.
    void endLine() {
        if (!inName_ && field_ >= 0) {
            const FieldDef& f = kFields[static_cast<std::size_t>(field_)];
            switch (f.kind) {
                case FieldKind::Text:
                    info_.*f.text = value_;
                    break;
                case FieldKind::Date:
                    info_.CreateDate = parseCreateDate(value_);
                    break;
                case FieldKind::Integer:
                    if (const auto v = parseInteger(value_)) info_.*f.integer = *v;
                    break;
            }
        }
        inName_ = true;
        name_.clear();
        field_ = -1;
    }

    TIndexInfo& info_;
    // One flag per kFields entry, set when that key's '=' is first seen.
    std::array<bool, kFields.size()> seen_{};
    bool inName_ = true;
    std::string name_;
    int field_ = -1;  // the field taking this line's value, or -1
    std::string value_;
};

// The open file, or -1 when there is no such file. Throws for a file that exists
// but cannot be opened, or is not a regular file.
int openExisting(const std::string& path) {
    // ENOTDIR arises when a component of the path is not a directory. Both ENOENT and ENOTDIR
    // count as no file.
    try {
        return OpenRegularFile(path);
    } catch (const EInOutError& e) {
        if (e.code() == ENOENT || e.code() == ENOTDIR) return -1;
        throw;
    }
}

// Reads by position from offset 0, so the descriptor's own offset is neither used nor moved.
// Reading stops at end of file or at the first NUL.
void parseFile(int fd, const std::string& path, TIndexInfo& info) {
    IndexInfoParser parser(info);
    char buf[1 << 16];
    off_t at = 0;
    for (;;) {
        const ssize_t r = ::pread(fd, buf, sizeof buf, at);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw EInOutError(errno, path);
        }
        at += r;
        if (r == 0 || !parser.feed(std::string_view(buf, static_cast<std::size_t>(r)))) break;
        // A regular file reads short only at its end.
        if (static_cast<std::size_t>(r) < sizeof buf) break;
    }
    // Stores the last line when the text does not end with a line break.
    parser.finish();
}

// A CreateDate of 0 is written as an empty value, and parseCreateDate turns an empty value back
// into 0.
std::string createDateText(double createDate) {
    if (createDate == 0) return {};
    const auto t = DecodeCreateDate(createDate);
    if (!t) throw std::invalid_argument("CreateDate outside the years 1 to 9999");
    char s[32];
    // DecodeCreateDate limits the year to 1..9999, so the text is always 19 characters.
    std::snprintf(s, sizeof s, "%02d.%02d.%04d %02d:%02d:%02d", t->day, t->month, t->year, t->hour,
                  t->minute, t->second);
    return s;
}

}  // namespace

// info is reset before anything is read, so after a throw or for a missing file it holds the
// defaults. The parse fills a separate TIndexInfo.
void ReadIndexInfo(const std::string& path, TIndexInfo& info) {
    info = TIndexInfo{};
    const int fd = openExisting(path);
    if (fd < 0) return;
    TIndexInfo read;
    try {
        parseFile(fd, path, read);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    // An empty Category is replaced with MediumType.
    if (read.Category.empty()) read.Category = read.MediumType;
    info = std::move(read);
}

// The caller keeps ownership of fd; this overload never closes it.
void ReadIndexInfo(int fd, const std::string& shownName, TIndexInfo& info) {
    info = TIndexInfo{};
    TIndexInfo read;
    parseFile(fd, shownName, read);
    if (read.Category.empty()) read.Category = read.MediumType;
    info = std::move(read);
}

// Each key is written, in table order, on its own CRLF-ended line, including the last one.
std::string IndexInfoText(const TIndexInfo& info) {
    std::string out;
    for (const FieldDef& f : kFields) {
        out += f.name;
        out += '=';
        switch (f.kind) {
            case FieldKind::Text: {
                // Truncation comes before the check, so a line break past the field's width is cut
                // off rather than rejected.
                const std::string_view v = std::string_view(info.*f.text).substr(0, f.width);
                if (v.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
                    throw std::invalid_argument(std::string(f.name) + " holds a line break or NUL");
                out += v;
                break;
            }
            case FieldKind::Integer:
                out += std::to_string(info.*f.integer);
                break;
            case FieldKind::Date:
                out += createDateText(info.CreateDate);
                break;
        }
        out += "\r\n";
    }
    return out;
}

void WriteIndexInfo(const std::string& path, const TIndexInfo& info) {
    // The text is built before the file is opened, so an invalid_argument from IndexInfoText is
    // thrown before the file is touched.
    const std::string text = IndexInfoText(info);
    TOutputFile file(path);
    file.Append(text);
    file.Close();
}

// 1899-12-30 00:00:00 encodes to 0, which IndexInfoText writes as an empty value.
std::optional<double> EncodeCreateDate(const TCalendarDateTime& t) {
    if (!validDate(t.year, t.month, t.day) || !validTime(t.hour, t.minute, t.second))
        return std::nullopt;
    return createDateOf(t.year, t.month, t.day,
                        std::int64_t{t.hour} * 3600 + std::int64_t{t.minute} * 60 + t.second);
}

std::optional<TCalendarDateTime> DecodeCreateDate(double createDate) {
    // Bounds a little wider than years 1..9999, so the rounding below cannot overflow.
    if (!std::isfinite(createDate) || createDate < -700000.0 || createDate > 3000000.0)
        return std::nullopt;
    // Rounds to whole seconds: 0.75 gives 64800 s, which is 18:00:00 on 30 December 1899.
    const std::int64_t seconds = std::llround(createDate * static_cast<double>(kSecondsPerDay));
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t secondOfDay = seconds % kSecondsPerDay;
    // Makes the split a floor for negative values. For example, -0.25 is -21600 s, which becomes
    // day -1 at second 64800, that is 29 December 1899 at 18:00:00.
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
    TCalendarDateTime t;
    civilFromUnixDay(days + kUnixDayOfCreateDateZero, t.year, t.month, t.day);
    if (t.year < kMinYear || t.year > kMaxYear) return std::nullopt;
    t.hour = static_cast<int>(secondOfDay / 3600);
    t.minute = static_cast<int>(secondOfDay / 60 % 60);
    t.second = static_cast<int>(secondOfDay % 60);
    return t;
}

double CreateDateFromTime(std::time_t t) {
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr)
        throw std::invalid_argument("time outside the local calendar");
    const long long year = 1900LL + tm.tm_year;
    // Clamping keeps the int cast in range, and years outside 1..9999 arrive as 0 or 10000, which
    // fail validDate. A leap second (:60) counts as :59.
    const auto v =
        EncodeCreateDate({static_cast<int>(std::clamp<long long>(year, 0, 10000)), tm.tm_mon + 1,
                          tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec});
    if (!v) throw std::invalid_argument("time outside the years 1 to 9999");
    return *v;
}
