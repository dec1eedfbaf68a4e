#pragma once
// A small JSON writer: objects, arrays, strings, numbers, booleans and null,
// written compactly in order. Commas are placed by the writer. Strings are byte
// strings taken as UTF-8; bytes that are not well-formed UTF-8 come out as U+FFFD,
// so the text is always valid JSON in UTF-8. The caller keeps begin/end paired
// and puts a key before every value inside an object.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// `bytes` as a JSON string literal, quotes included.
void AppendJsonString(std::string& out, std::string_view bytes);

class JsonWriter {
  public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);

    JsonWriter& string(std::string_view bytes);
    JsonWriter& number(std::int64_t value);
    JsonWriter& number(std::uint64_t value);
    JsonWriter& number(int value) { return number(static_cast<std::int64_t>(value)); }
    // Shortest text that reads back as the same double; NaN and infinities as null.
    JsonWriter& number(double value);
    JsonWriter& boolean(bool value);
    JsonWriter& null();

    // key(name) followed by the value.
    template <typename Value>
    JsonWriter& field(std::string_view name, const Value& value) {
        key(name);
        return this->value(value);
    }

    const std::string& text() const { return text_; }
    std::string take() { return std::move(text_); }

  private:
    JsonWriter& value(std::string_view bytes) { return string(bytes); }
    JsonWriter& value(const std::string& bytes) { return string(bytes); }
    JsonWriter& value(const char* bytes) { return string(bytes); }
    JsonWriter& value(bool b) { return boolean(b); }
    JsonWriter& value(double d) { return number(d); }
    template <typename Integer>
    requires std::is_integral_v<Integer> JsonWriter& value(Integer n) {
        if constexpr (std::is_signed_v<Integer>)
            return number(static_cast<std::int64_t>(n));
        else
            return number(static_cast<std::uint64_t>(n));
    }

    void beforeValue();
    void open(char bracket);
    void close(char bracket);

    std::string text_;
    // One entry per open object or array: whether it holds an element yet.
    std::vector<bool> hasElement_;
    bool afterKey_ = false;
};
