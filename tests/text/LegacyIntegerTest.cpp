/*
 * Checks ParseLegacyInteger under every LegacySyntax and target width against one table. Each row
 * holds a text and the expected result per syntax, where nullopt means the text is rejected. Rows
 * sit at the edges: empty text, bare signs and prefixes, spaces, leading zeros, and each range
 * limit and one past it.
 */
#include "text/LegacyInteger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

using I32 = std::optional<std::int32_t>;
using I64 = std::optional<std::int64_t>;
using U64 = std::optional<std::uint64_t>;
constexpr std::nullopt_t no = std::nullopt;
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

TEST(LegacyInteger, EverySyntaxAtItsEdges) {
    struct Case {
        std::string text;
        I32 form, profile, strict, signed32;
        I64 signed64;
        I32 digits32;
        U64 saturating;
    };
    const Case cases[] = {
        // text, then the value as form, profile, strict, signed32, signed64, digits32, saturating
        {"", no, no, no, no, no, no, no},
        {"   ", no, no, no, no, no, no, no},
        {"+", no, no, no, no, no, no, no},
        {"-", no, no, no, no, no, no, no},
        {"$", no, no, no, no, no, no, no},
        {"0x", no, no, no, no, no, no, no},
        {"$-1", no, no, no, no, no, no, no},
        {"-$1", -1, no, no, no, no, no, no},
        {"+$1", 1, no, no, no, no, no, no},
        {"-0x1", no, no, no, no, no, no, no},
        {"$1F", 31, no, 31, no, no, no, no},
        {"$ff", 255, no, 255, no, no, no, no},
        {"0x1F", no, 31, no, no, no, no, no},
        {"0X1f", no, 31, no, no, no, no, no},
        {"7", 7, 7, 7, 7, 7, 7, 7},
        {"+7", 7, 7, 7, 7, 7, no, no},
        {"-0", 0, 0, 0, 0, 0, no, no},
        {"  12", 12, no, 12, no, no, no, no},
        {" -12", -12, no, -12, no, no, no, no},
        {"\t12", no, no, no, no, no, no, no},
        {"- 12", no, no, no, no, no, no, no},
        {"12 ", no, no, no, no, no, no, no},
        {"12x", no, no, no, no, no, no, no},
        {std::string{'1', '\0', '2'}, no, no, no, no, no, no, no},
        {"007", 7, 7, 7, 7, 7, 7, 7},
        {"00000000000000000000042", 42, 42, 42, 42, 42, 42, 42},
        {"$0000000000FF", 255, no, 255, no, no, no, no},
        {"0x0000000000FF", no, 255, no, no, no, no, no},
        {"2147483647", 2147483647, 2147483647, 2147483647, 2147483647, 2147483647, 2147483647,
         2147483647},
        {"2147483648", no, no, no, no, 2147483648, no, 2147483648},
        {"-2147483648", kMin32, kMin32, kMin32, kMin32, -2147483648, no, no},
        {"-2147483649", no, no, no, no, -2147483649, no, no},
        {"$7FFFFFFF", 2147483647, no, 2147483647, no, no, no, no},
        {"$80000000", no, no, kMin32, no, no, no, no},
        {"-$80000000", kMin32, no, no, no, no, no, no},
        {"-$80000001", no, no, no, no, no, no, no},
        {"$FFFFFFFF", no, no, -1, no, no, no, no},
        {"0xFFFFFFFF", no, -1, no, no, no, no, no},
        {"$100000000", no, no, no, no, no, no, no},
        {"0x100000000", no, no, no, no, no, no, no},
        {"9223372036854775807", no, no, no, no, kMax64, no, 9223372036854775807u},
        {"9223372036854775808", no, no, no, no, no, no, 9223372036854775808u},
        {"-9223372036854775808", no, no, no, no, kMin64, no, no},
        {"-9223372036854775809", no, no, no, no, no, no, no},
        {"18446744073709551615", no, no, no, no, no, no, kMaxU64},
        {"18446744073709551616", no, no, no, no, no, no, kMaxU64},
        {"99999999999999999999999", no, no, no, no, no, no, kMaxU64},
        {"99999999999999999999x", no, no, no, no, no, no, no},
        {"$10000000000000000", no, no, no, no, no, no, no},
    };
    // Empty text, text of spaces, an embedded NUL and trailing junk are rejected under every
    // syntax, while any number of leading zeros is fine.
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        // kForm allows leading spaces but not a tab, and a sign before '$' hex; the range is
        // checked after the sign, so "$80000000" fails while "-$80000000" gives the minimum.
        EXPECT_EQ(ParseLegacyInteger<std::int32_t>(c.text, LegacySyntax::kForm), c.form);
        // kProfile takes no spaces, and "0x" hex without a sign is read as a 32-bit pattern, so
        // "0xFFFFFFFF" is -1.
        EXPECT_EQ(ParseLegacyInteger<std::int32_t>(c.text, LegacySyntax::kProfile), c.profile);
        // kStrict allows spaces and unsigned '$' hex, also read as a bit pattern: "$FFFFFFFF" is
        // -1 but "-$1" is rejected.
        EXPECT_EQ(ParseLegacyInteger<std::int32_t>(c.text, LegacySyntax::kStrict), c.strict);
        // Signed decimal has an optional sign and no spaces or hex; 2147483648 fails here yet fits
        // in 64 bits.
        EXPECT_EQ(ParseLegacyInteger<std::int32_t>(c.text, LegacySyntax::kSignedDecimal),
                  c.signed32);
        EXPECT_EQ(ParseLegacyInteger<std::int64_t>(c.text, LegacySyntax::kSignedDecimal),
                  c.signed64);
        // kDigits takes no sign at all, so even "+7" and "-0" fail.
        EXPECT_EQ(ParseLegacyInteger<std::int32_t>(c.text, LegacySyntax::kDigits), c.digits32);
        // Too many digits clamp to the uint64 maximum instead of failing, but a non-digit anywhere
        // still rejects the text.
        EXPECT_EQ(ParseLegacyInteger<std::uint64_t>(c.text, LegacySyntax::kSaturatingDigits),
                  c.saturating);
    }
}

}  // namespace
