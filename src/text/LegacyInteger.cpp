/*
 * Parses integers under a configurable syntax of optional leading spaces, optional sign and
 * optional hex prefix, then digits. from_chars reads the digits into a 64-bit magnitude, which is
 * then range-checked for the target type; on overflow the result saturates or fails. Three
 * instantiations are provided.
 */
#include "text/LegacyInteger.h"

#include <charconv>
#include <limits>
#include <system_error>
#include <type_traits>

namespace {

// Removes a "$" or "0x"/"0X" prefix only when it is present and the syntax names it, and returns
// whether it did.
bool takePrefix(std::string_view& text, EHexPrefix prefix) {
    switch (prefix) {
        case EHexPrefix::None:
            return false;
        case EHexPrefix::Dollar:
            if (!text.starts_with('$')) return false;
            text.remove_prefix(1);
            return true;
        case EHexPrefix::ZeroX:
            if (text.size() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
                return false;
            text.remove_prefix(2);
            return true;
    }
    return false;
}

}  // namespace

template <class Int>
std::optional<Int> ParseLegacyInteger(std::string_view text, const TLegacyIntegerSyntax& syntax) {
    using Unsigned = std::make_unsigned_t<Int>;
    if (syntax.blanksBefore) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    bool signGiven = false;
    bool negative = false;
    if (syntax.sign && !text.empty() && (text.front() == '+' || text.front() == '-')) {
        signGiven = true;
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // After a sign, a prefix is taken only when signBeforeHex allows it; otherwise "-$FF" keeps
    // its "$" and from_chars rejects it.
    const bool hex = (!signGiven || syntax.signBeforeHex) && takePrefix(text, syntax.hexPrefix);
    // Inputs such as "", "-" or "$" leave nothing to parse.
    if (text.empty()) return std::nullopt;

    // Unsigned from_chars takes digits only: no blank, sign or prefix of its own.
    std::uint64_t magnitude = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, magnitude, hex ? 16 : 10);
    // Any unread byte rejects the text, trailing blanks included, and so does a text with no
    // digits at all.
    if (stop != end) return std::nullopt;
    const bool tooLarge = error == std::errc::result_out_of_range;

    if (hex && syntax.hexBitPattern && !signGiven) {
        // Read as a bit pattern: for int32, "$FFFFFFFF" fits 4294967295 and gives -1.
        if (!tooLarge && magnitude <= std::numeric_limits<Unsigned>::max())
            return static_cast<Int>(static_cast<Unsigned>(magnitude));
    } else {
        // A negative limit is the magnitude of min: for int32 it is 2147483648, so "-2147483648"
        // parses; for uint64 min is 0, so only "-0" does.
        const std::uint64_t limit =
            negative
                ? std::uint64_t{0} - static_cast<std::uint64_t>(std::numeric_limits<Int>::min())
                : static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
        if (!tooLarge && magnitude <= limit) {
            if (negative)
                return static_cast<Int>(static_cast<Unsigned>(std::uint64_t{0} - magnitude));
            return static_cast<Int>(magnitude);
        }
    }
    if (!syntax.saturate) return std::nullopt;
    // A sign given as "-" saturates to min; every other overflow, including an oversized hex bit
    // pattern, saturates to max.
    return negative ? std::numeric_limits<Int>::min() : std::numeric_limits<Int>::max();
}

template std::optional<std::int32_t> ParseLegacyInteger(std::string_view,
                                                        const TLegacyIntegerSyntax&);
template std::optional<std::int64_t> ParseLegacyInteger(std::string_view,
                                                        const TLegacyIntegerSyntax&);
template std::optional<std::uint64_t> ParseLegacyInteger(std::string_view,
                                                         const TLegacyIntegerSyntax&);
