/*
 * Splits the comma-separated TRUSTED_PROXIES text, trims spaces and tabs from each entry, and
 * sorts the entries into normalised addresses or malformed originals.
 */
#include "shell/TrustedProxies.h"

#include <optional>

#include "shell/ClientAddress.h"

TTrustedProxies ParseTrustedProxies(std::string_view text) {
    TTrustedProxies proxies;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        std::string_view entry = text.substr(0, comma);
        // npos marks the last entry, which consumes the rest of the text.
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
        const std::size_t first = entry.find_first_not_of(" \t");
        // A blank entry, as in "a, ,b", is skipped rather than reported as malformed.
        if (first == std::string_view::npos) continue;
        entry = entry.substr(first, entry.find_last_not_of(" \t") - first + 1);
        if (std::optional<std::string> address = NormalClientAddress(entry)) {
            proxies.addresses.insert(std::move(*address));
        } else {
            proxies.malformed.emplace_back(entry);
        }
    }
    return proxies;
}
