#pragma once
// Sizes counted in KiB (the index info's volume and file totals) as short texts
// with binary units and the locale's decimal separator: "0 KiB", "980 KiB",
// "1.5 MiB", "12 GiB", "3.2 TiB". One decimal below 10 units, none from 10 on.

#include <cstdint>
#include <string>

std::string KibibytesText(std::int64_t kibibytes);
