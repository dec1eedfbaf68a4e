/*
 * Checks ValidUtf8 and the JSON output built on it: string escaping through AppendJsonString,
 * separators placed by JsonWriter as containers nest, and number formatting. Expected outputs are
 * whole strings, so any stray or missing byte fails a case.
 */
#include "text/JsonWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "text/ValidUtf8.h"

namespace {

TEST(ValidUtf8, EveryByteOutsideAWellFormedSequenceBecomesOneReplacement) {
    struct Case {
        std::string bytes;
        std::string expected;
    };
    // Each bad byte gets its own copy of r, so a rejected four-byte sequence expects four and a
    // sequence cut short at the end expects one per byte left.
    const std::string r(kReplacementCharacter);
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", "\xE2\x82\xAC\xF0\x9F\x98\x80"},  // 3 and 4 bytes
        {"caf\xE9", "caf" + r},                                            // Latin-1
        {"\x80x", r + "x"},                                                // stray continuation
        {"\xC0\xAF", r + r},                                               // overlong '/'
        {"\xE0\x80\xAF", r + r + r},                                       // overlong 3 bytes
        {"\xED\xA0\x80", r + r + r},                                       // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},                               // above U+10FFFF
        {"\xF5\x80", r + r},
        {"\xE2\x82", r + r},  // cut short at the end
        {"\xE2(x", r + "(x"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(ValidUtf8(c.bytes), c.expected) << c.bytes;
}

TEST(JsonWriter, StringsAreEscapedAndValidUtf8) {
    struct Case {
        std::string bytes;
        std::string expected;
    };
    // Quote and backslash are escaped while '/' and "</script>" are kept; control bytes and 0x7F
    // become short or four-digit lowercase hex escapes, and an invalid byte is replaced before
    // escaping.
    const Case cases[] = {
        {"", "\"\""},
        {"a\"b\\c/", "\"a\\\"b\\\\c/\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        {std::string("\0\x01\x1F\x7F", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
        {"</script>", "\"</script>\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"caf\xE9\"", "\"caf\xEF\xBF\xBD\\\"\""},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendJsonString(out, c.bytes);
        EXPECT_EQ(out, c.expected) << c.bytes;
    }
}

TEST(JsonWriter, NestingPlacesCommasAndColons) {
    JsonWriter json;
    // Each builder call returns the writer, so calls chain; it tracks nesting so a comma goes
    // before every value but a container's first, and a colon after each key.
    json.beginObject()
        .field("query", "a b")
        .field("total", 3)
        .field("full", false)
        .key("hits")
        .beginArray();
    // Two identical passes check the comma between sibling objects and that empty arrays and
    // objects close with nothing inside.
    for (int i = 0; i < 2; ++i) {
        json.beginObject().field("rank", i).key("ranges").beginArray();
        json.beginArray().number(1).number(2).endArray();
        json.beginArray().endArray();
        json.endArray().endObject();
    }
    json.endArray().key("empty").beginObject().endObject().key("none").null().endObject();
    EXPECT_EQ(json.text(),
              "{\"query\":\"a b\",\"total\":3,\"full\":false,\"hits\":["
              "{\"rank\":0,\"ranges\":[[1,2],[]]},{\"rank\":1,\"ranges\":[[1,2],[]]}],"
              "\"empty\":{},\"none\":null}");
}

TEST(JsonWriter, Numbers) {
    struct Case {
        double value;
        std::string expected;
    };
    // JSON has no literal for NaN or infinity, so both are written as null; 1e21 comes out in
    // exponent form.
    const Case cases[] = {
        {0.0, "0"},
        {0.125, "0.125"},
        {-2.5, "-2.5"},
        {1e21, "1e+21"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        JsonWriter json;
        json.number(c.value);
        EXPECT_EQ(json.text(), c.expected) << c.value;
    }
    JsonWriter json;
    // The integer extremes come out digit for digit, which a trip through double could not give,
    // since it cannot hold the uint64 maximum exactly.
    json.beginArray()
        .number(std::numeric_limits<std::int64_t>::min())
        .number(std::numeric_limits<std::uint64_t>::max())
        .boolean(true)
        .endArray();
    EXPECT_EQ(json.text(), "[-9223372036854775808,18446744073709551615,true]");
}

}  // namespace
