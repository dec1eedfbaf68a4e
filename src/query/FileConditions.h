#pragma once
// The extension, size and date conditions of a query (query/QueryConditions.h),
// parsed once from their lists and then tested for every candidate file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "query/LocaleFormat.h"
#include "query/QueryConditions.h"

// 1 024 000 bytes to the MB; a size in KB is the whole KiB count plus 1.
inline constexpr std::int64_t kBytesPerMB = 1024000;
inline constexpr std::int64_t kBytesPerKB = 1024;

class TFileConditions {
  public:
    TFileConditions() = default;
    explicit TFileConditions(const TQueryConditions& lists);

    bool Empty() const { return extensions_.empty() && sizes_.empty() && dates_.empty(); }
    bool HasDates() const { return !dates_.empty(); }

    // True without extension items, or when the file's extension is not empty and
    // some item, used as a mask, matches the extension + "|" exactly (an item
    // matches every extension that begins with it). Letters beyond ASCII match in
    // either case where both are UTF-8.
    bool ExtensionPasses(std::string_view fileName) const;
    // Every size item: "<", "=" or ">" and a number made of all the value's
    // digits, in MB or KB when the value ends so, in bytes otherwise. An item
    // with another operator, no digit, or digits beyond a 32-bit signed number
    // passes every file.
    bool SizePasses(std::int64_t fileSize) const;
    // Every date item: the operator and a date (optionally with a time) in the
    // short date format, compared by whole days. An item that is no date or has
    // another operator passes every file.
    bool DatePasses(const TLocalDateTime& fileDate) const;

  private:
    struct TExtensionItem {
        std::string mask;
        std::string folded;  // Utf8FoldCase of mask, for a mask or name beyond ASCII
        bool ascii = true;
    };
    enum class TSizeUnit { Bytes, MB, KB };
    struct TSizeItem {
        char op = '=';
        std::int64_t number = 0;
        TSizeUnit unit = TSizeUnit::Bytes;
    };
    struct TDateItem {
        char op = '=';
        TLocalDateTime date;
    };

    std::vector<TExtensionItem> extensions_;
    std::vector<TSizeItem> sizes_;  // only items that can fail
    std::vector<TDateItem> dates_;  // likewise
};
