/*
 * Formats a KiB count with the largest fitting binary unit.
 */
#include "search/SizeText.h"

#include "query/LocaleFormat.h"

std::string KibibytesText(std::int64_t kibibytes) {
    constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    if (kibibytes < 0) kibibytes = 0;
    // Tenths of the unit, rounded, so 1023.96 KiB reads as 1.0 MiB and not 1024 KiB.
    std::int64_t tenths = kibibytes * 10;
    std::size_t unit = 0;
    while (unit + 1 < std::size(kUnits) && tenths >= 1024 * 10 - 5) {
        // Each step divides by 1024, rounding to nearest: 1536 KiB gives 15360 tenths, then 15,
        // read as 1.5 MiB. Negative input counts as 0.
        tenths = (tenths + 512) / 1024;
        ++unit;
    }
    std::string text;
    if (unit > 0 && tenths < 100) {
        text = std::to_string(tenths / 10) + DecimalSeparator() + std::to_string(tenths % 10);
    } else {
        text = std::to_string((tenths + 5) / 10);
    }
    return text + " " + kUnits[unit];
}
