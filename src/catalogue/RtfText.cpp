#include "catalogue/RtfText.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "catalogue/XmlText.h"
#include "text/Utf8Case.h"

namespace {

// These destinations hold no document text. The group that names one is skipped, and so are its
// nested groups, because they inherit the flag.
constexpr std::string_view kSkippedDestinations[] = {
    "colortbl", "datastore",    "fldinst",           "fonttbl",   "generator",
    "info",     "latentstyles", "listoverridetable", "listtable", "object",
    "pict",     "rsidtbl",      "stylesheet",        "themedata", "xmlnstbl"};

// Windows-1252 at 80-9F; Latin-1 elsewhere.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Deeper groups are read as if they were at this depth: the state stack stays
// bounded whatever the input.
constexpr std::size_t kMaxDepth = 256;

// Each '{' pushes a copy of the current state, so a setting lasts only until the matching '}'.
struct TGroup {
    bool skip = false;
    int fallbackChars = 1;  // \ucN
};

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class TRtfReader {
  public:
    // The outermost group is pushed here, and '}' never pops it, so groups_ is never empty.
    TRtfReader(std::string_view rtf, std::size_t maxBytes) : in_(rtf), max_(maxBytes) {
        groups_.push_back({});
    }

    std::string Read() {
        while (at_ < in_.size() && out_.size() < max_) step();
        // A high surrogate still waiting at the end is written as U+FFFD.
        flushSurrogate();
        if (out_.size() > max_) out_.resize(max_);
        return std::move(out_);
    }

  private:
    TGroup& group() { return groups_.back(); }

    // Bytes 0x80 to 0x9F are looked up in kCp1252High; from 0xA0 up, the byte value is itself the
    // code point.
    void emitByte(unsigned char byte) {
        if (byte < 0x80) {
            out_ += static_cast<char>(byte);
        } else if (byte < 0xA0) {
            AppendUtf8(out_, kCp1252High[byte - 0x80]);
        } else {
            AppendUtf8(out_, byte);
        }
    }

    // A character of the document, unless it is the fallback of a \u character or
    // inside a skipped destination.
    void text(unsigned char byte) {
        // The fallback count goes down before the skip check, so fallback characters are used up
        // inside skipped groups as well.
        if (pendingFallback_ > 0) {
            --pendingFallback_;
            return;
        }
        if (group().skip) return;
        flushSurrogate();
        emitByte(byte);
    }

    void emit(std::string_view s) {
        if (group().skip) return;
        flushSurrogate();
        out_ += s;
    }

    void flushSurrogate() {
        if (highSurrogate_ != 0) AppendUtf8(out_, 0xFFFD);
        highSurrogate_ = 0;
    }

    void unicode(long value) {
        pendingFallback_ = group().fallbackChars;
        if (group().skip) return;
        const auto code = static_cast<char32_t>(value < 0 ? value + 65536 : value);
        if (code >= 0xD800 && code <= 0xDBFF) {
            flushSurrogate();
            highSurrogate_ = code;
            return;
        }
        if (code >= 0xDC00 && code <= 0xDFFF && highSurrogate_ != 0) {
            AppendUtf8(out_, 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (code - 0xDC00));
            highSurrogate_ = 0;
            return;
        }
        flushSurrogate();
        AppendUtf8(out_, code);
    }

    void step() {
        const char c = in_[at_++];
        switch (c) {
            case '{':
                // Past kMaxDepth a '{' is only counted, and each matching '}' lowers that count
                // rather than popping a real group. Text inside uses the deepest stored state.
                if (groups_.size() < kMaxDepth) {
                    groups_.push_back(group());
                } else {
                    ++overflow_;
                }
                pendingFallback_ = 0;
                return;
            case '}':
                if (overflow_ > 0) {
                    --overflow_;
                } else if (groups_.size() > 1) {
                    groups_.pop_back();
                }
                pendingFallback_ = 0;
                return;
            case '\\':
                control();
                return;
            // Bare line breaks in the RTF source are not text.
            case '\r':
            case '\n':
                return;
            default:
                text(static_cast<unsigned char>(c));
        }
    }

    void control() {
        // A backslash at the very end of the input is dropped.
        if (at_ >= in_.size()) return;
        const char c = in_[at_];
        if (!isLetter(c)) {
            ++at_;
            symbol(c);
            return;
        }
        const std::size_t start = at_;
        while (at_ < in_.size() && isLetter(in_[at_]) && at_ - start < 32) ++at_;
        const std::string_view word = in_.substr(start, at_ - start);
        bool hasValue = false;
        bool negative = false;
        long value = 0;
        // A '-' counts as a sign only when a digit follows it.
        if (at_ < in_.size() && in_[at_] == '-' && at_ + 1 < in_.size() && isDigit(in_[at_ + 1])) {
            negative = true;
            ++at_;
        }
        for (int digits = 0; at_ < in_.size() && isDigit(in_[at_]); ++at_, ++digits) {
            // Digits after the tenth are consumed but do not change the value.
            if (digits < 10) value = value * 10 + (in_[at_] - '0');
            hasValue = true;
        }
        if (negative) value = -value;
        // One blank after a control word is its delimiter, not text.
        if (at_ < in_.size() && in_[at_] == ' ') ++at_;
        word_(word, hasValue, value);
    }

    void symbol(char c) {
        switch (c) {
            case '\\':
            case '{':
            case '}':
                // Escaped braces and backslashes go through text, so they also count as fallback
                // characters.
                text(static_cast<unsigned char>(c));
                return;
            case '~':
                emit(" ");
                return;
            case '_':
                emit("-");
                return;
            case '\n':
            case '\r':
                emit("\n");
                return;
            case '*':
                // "\*" marks the current group as skipped, together with all groups nested in it.
                group().skip = true;
                return;
            case '\'': {
                // "\'" needs two hex digits. Without them it yields nothing, and the characters
                // that follow are read as text.
                if (at_ + 1 < in_.size() && hexValue(in_[at_]) >= 0 &&
                    hexValue(in_[at_ + 1]) >= 0) {
                    text(static_cast<unsigned char>(hexValue(in_[at_]) * 16 +
                                                    hexValue(in_[at_ + 1])));
                    at_ += 2;
                }
                return;
            }
            default:
                return;  // \- optional hyphen, \| and others: no text
        }
    }

    void word_(std::string_view word, bool hasValue, long value) {
        if (word == "bin") {
            // Binary data of `value` bytes follows.
            if (hasValue && value > 0)
                at_ = std::min(in_.size(), at_ + static_cast<std::size_t>(value));
            return;
        }
        if (word == "u" && hasValue) {
            unicode(value);
            return;
        }
        if (word == "uc" && hasValue) {
            group().fallbackChars = static_cast<int>(std::clamp(value, 0L, 8L));
            return;
        }
        if (std::find(std::begin(kSkippedDestinations), std::end(kSkippedDestinations), word) !=
            std::end(kSkippedDestinations)) {
            group().skip = true;
            return;
        }
        // Control words not handled here produce no text.
        if (word == "par" || word == "line" || word == "row" || word == "page" || word == "sect") {
            emit("\n");
        } else if (word == "tab" || word == "cell") {
            emit(" ");
        } else if (word == "emdash") {
            emit("\xE2\x80\x94");
        } else if (word == "endash") {
            emit("\xE2\x80\x93");
        } else if (word == "bullet") {
            emit("\xE2\x80\xA2");
        } else if (word == "lquote") {
            emit("\xE2\x80\x98");
        } else if (word == "rquote") {
            emit("\xE2\x80\x99");
        } else if (word == "ldblquote") {
            emit("\xE2\x80\x9C");
        } else if (word == "rdblquote") {
            emit("\xE2\x80\x9D");
        }
    }

    std::string_view in_;
    std::size_t max_;
    std::size_t at_ = 0;
    std::vector<TGroup> groups_;
    std::size_t overflow_ = 0;  // groups opened beyond kMaxDepth
    int pendingFallback_ = 0;
    char32_t highSurrogate_ = 0;
    std::string out_;
};

}  // namespace

std::string RtfToText(std::string_view rtf, std::size_t maxBytes) {
    // The prefix check is the only test of format; any text that starts with "{\rtf" is read.
    if (!rtf.starts_with("{\\rtf")) throw std::runtime_error("not an RTF document");
    return TRtfReader(rtf, maxBytes).Read();
}
