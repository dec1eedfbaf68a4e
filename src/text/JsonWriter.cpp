/*
 * Writes compact JSON into one string. AppendJsonString escapes a byte string into a UTF-8 JSON
 * literal, and every JsonWriter value goes through beforeValue, which either consumes a pending
 * key or adds a comma by consulting the hasElement_ stack that open and close push and pop.
 */
#include "text/JsonWriter.h"

#include <charconv>
#include <cmath>

#include "text/ValidUtf8.h"

void AppendJsonString(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[pos]);
        if (c >= 0x80) {
            // A length of 0 marks a byte that does not begin a well-formed sequence; each such
            // byte becomes one U+FFFD and scanning resumes at the next byte.
            const std::size_t length = Utf8SequenceLength(bytes, pos);
            if (length == 0) {
                out += kReplacementCharacter;
                ++pos;
            } else {
                out.append(bytes.substr(pos, length));
                pos += length;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++pos;
    }
    out += '"';
}

void JsonWriter::beforeValue() {
    // A value that follows a key takes no comma, because the key already placed one.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // At top level the stack is empty and no comma is written, so successive top-level values are
    // simply concatenated.
    if (!hasElement_.empty()) {
        if (hasElement_.back()) text_ += ',';
        hasElement_.back() = true;
    }
}

void JsonWriter::open(char bracket) {
    beforeValue();
    text_ += bracket;
    hasElement_.push_back(false);
}

void JsonWriter::close(char bracket) {
    if (!hasElement_.empty()) hasElement_.pop_back();
    // Cleared so that a key left without a value does not suppress the comma before the next
    // element.
    afterKey_ = false;
    text_ += bracket;
}

JsonWriter& JsonWriter::beginObject() {
    open('{');
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    close('}');
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    open('[');
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    close(']');
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    beforeValue();
    AppendJsonString(text_, name);
    text_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view bytes) {
    beforeValue();
    AppendJsonString(text_, bytes);
    return *this;
}

JsonWriter& JsonWriter::number(std::int64_t value) {
    beforeValue();
    text_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::number(std::uint64_t value) {
    beforeValue();
    text_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::number(double value) {
    // JSON has no spelling for NaN or infinity; null() calls beforeValue itself, so it is not
    // called here first.
    if (!std::isfinite(value)) return null();
    beforeValue();
    char buffer[32];
    // to_chars with no format gives the shortest text that reads back as the same double, which
    // fits well within 32 bytes.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text_.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
    beforeValue();
    text_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    beforeValue();
    text_ += "null";
    return *this;
}
