/*
 * The constructor parses three '|'-ended lists once into extension, size and date items. The
 * Passes methods then test each file against those items, and every item must hold.
 */
#include "query/FileConditions.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "query/MatchMask.h"
#include "text/AsciiCase.h"
#include "text/Utf8Case.h"

namespace {

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isOperator(char op) {
    return op == '<' || op == '=' || op == '>';
}

bool passesOperator(char op, int comparison) {
    switch (op) {
        case '<':
            return comparison < 0;
        case '=':
            return comparison == 0;
        default:
            return comparison > 0;
    }
}

// The items of a '|'-ended list; text after the last '|' is no item.
template <typename Visit>
void forEachItem(std::string_view list, Visit visit) {
    // "a|b|c" yields a and b; the unended c is dropped.
    for (std::size_t bar; (bar = list.find('|')) != std::string_view::npos;) {
        visit(std::string(list.substr(0, bar)));
        list.remove_prefix(bar + 1);
    }
}

}  // namespace

TFileConditions::TFileConditions(const TQueryConditions& lists) {
    forEachItem(lists.extensions, [this](const std::string& item) {
        extensions_.push_back({item, Utf8FoldCase(item), isAscii(item)});
    });
    forEachItem(lists.sizes, [this](const std::string& value) {
        if (value.empty() || !isOperator(value.front())) return;
        long long number = 0;
        bool anyDigit = false;
        for (const char c : value) {
            if (!AsciiIsDigit(c)) continue;
            // Digits are taken wherever they stand, so ">1,5 MB" becomes 15 MB.
            number = number * 10 + (c - '0');
            // Checked after each digit, so number never exceeds INT_MAX plus one digit and never
            // overflows a long long.
            if (number > INT_MAX) return;
            anyDigit = true;
        }
        if (!anyDigit) return;
        const std::string upper = AsciiUpperCase(value);
        const TSizeUnit unit = upper.ends_with("MB")   ? TSizeUnit::MB
                               : upper.ends_with("KB") ? TSizeUnit::KB
                                                       : TSizeUnit::Bytes;
        sizes_.push_back({value.front(), static_cast<std::int64_t>(number), unit});
    });
    forEachItem(lists.dates, [this](const std::string& value) {
        if (value.empty() || !isOperator(value.front())) return;
        const std::optional<TLocalDateTime> date = ParseShortDateTime(value.substr(1));
        if (date) dates_.push_back({value.front(), *date});
    });
}

bool TFileConditions::ExtensionPasses(std::string_view fileName) const {
    if (extensions_.empty()) return true;
    const std::string extension = FileExtension(fileName);
    if (extension.empty()) return false;
    const std::string text = extension + "|";
    const bool asciiText = isAscii(text);
    std::string folded;
    for (const TExtensionItem& item : extensions_) {
        if (asciiText && item.ascii) {
            // When both the extension and the item are ASCII, the unfolded mask is used and no
            // case folding is needed.
            if (MatchMask(text, item.mask, false)) return true;
            continue;
        }
        // Folding happens at most once per call, and only when some item needs it.
        if (folded.empty()) folded = Utf8FoldCase(text);
        if (MatchMask(folded, item.folded, false)) return true;
    }
    return false;
}

bool TFileConditions::SizePasses(std::int64_t fileSize) const {
    return std::all_of(sizes_.begin(), sizes_.end(), [fileSize](const TSizeItem& item) {
        std::int64_t size = fileSize;
        if (item.unit == TSizeUnit::MB) {
            // Whole MB, rounded down: 1 500 000 bytes gives 1.
            size = fileSize / kBytesPerMB;
        } else if (item.unit == TSizeUnit::KB) {
            // 2 048 bytes gives 3 KB, and 0 bytes gives 1.
            size = fileSize / kBytesPerKB + 1;
        }
        // passesOperator treats any operator other than '<' and '=' as '>', which is safe because
        // the constructor stores only these three.
        return passesOperator(item.op, size < item.number ? -1 : size == item.number ? 0 : 1);
    });
}

bool TFileConditions::DatePasses(const TLocalDateTime& fileDate) const {
    return std::all_of(dates_.begin(), dates_.end(), [&fileDate](const TDateItem& item) {
        return passesOperator(item.op, CompareDays(fileDate, item.date));
    });
}
