#pragma once
// Integers written as text in the legacy formats (form fields, settings files,
// INDEX.IDX, request headers). The formats differ in what may come before the
// digits and in how hexadecimal is marked; one syntax value names each.
//
// The text is, in order: blanks (' ') when allowed, a sign ('+' or '-') when
// allowed, a hexadecimal prefix when allowed, then one or more digits and
// nothing else. A number beyond the result type fails, or reads as the
// type's bound when the syntax saturates.

#include <cstdint>
#include <optional>
#include <string_view>

enum class EHexPrefix {
    None,    // decimal only
    Dollar,  // "$1F"
    ZeroX,   // "0x1F" or "0X1F"
};

struct TLegacyIntegerSyntax {
    bool blanksBefore = false;
    bool sign = false;
    EHexPrefix hexPrefix = EHexPrefix::None;
    // The hexadecimal prefix may follow a sign ("-$1F"); otherwise a sign means
    // decimal.
    bool signBeforeHex = false;
    // Unsigned hexadecimal up to the unsigned bound of the result type is taken
    // as its two's complement bit pattern ("$FFFFFFFF" is -1 in 32 bits).
    bool hexBitPattern = false;
    bool saturate = false;
};

namespace LegacySyntax {

// Decimal digits only.
inline constexpr TLegacyIntegerSyntax kDigits{};
// Decimal digits only; a number too large reads as the largest.
inline constexpr TLegacyIntegerSyntax kSaturatingDigits{.saturate = true};
// An optional sign and decimal digits.
inline constexpr TLegacyIntegerSyntax kSignedDecimal{.sign = true};
// Search form fields: blanks, a sign, then decimal or '$' hexadecimal, both
// within the signed range.
inline constexpr TLegacyIntegerSyntax kForm{
    .blanksBefore = true, .sign = true, .hexPrefix = EHexPrefix::Dollar, .signBeforeHex = true};
// Profile integers: signed decimal, or "0x" hexadecimal as a bit pattern.
inline constexpr TLegacyIntegerSyntax kProfile{
    .sign = true, .hexPrefix = EHexPrefix::ZeroX, .hexBitPattern = true};
// Strict profile integers and INDEX.IDX values: blanks, then signed decimal or
// '$' hexadecimal as a bit pattern.
inline constexpr TLegacyIntegerSyntax kStrict{
    .blanksBefore = true, .sign = true, .hexPrefix = EHexPrefix::Dollar, .hexBitPattern = true};

}  // namespace LegacySyntax

// The whole of `text` as a number of `syntax`; nullopt when it is anything else.
// Int is std::int32_t, std::int64_t or std::uint64_t.
template <class Int>
std::optional<Int> ParseLegacyInteger(std::string_view text, const TLegacyIntegerSyntax& syntax);
