#pragma once
// The IP allow list: client addresses that may use the gateway, read once per
// process from the IPFILTER file. Loaded on the main thread; looked up from any
// thread without waiting on it (a reader lock, uncontended once loaded).

#include <optional>
#include <set>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A failure while reading the list file; what() is "Exception CRIPF :" and the reason.
class EAllowListError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The lines of an allow-list file: each line exactly as written (no trimming), ended
// by CR LF, LF or CR; a line end at the very end starts no further line.
std::vector<std::string> SplitAllowListLines(std::string_view text);

class TIpAllowList {
  public:
    // Reads `path` when no list has been loaded in this object's life and returns
    // the list's text for the event log (every entry in sorted order, each followed
    // by CR LF); nullopt when a list was loaded before, which leaves it unchanged.
    // Throws EAllowListError when the file cannot be read; the list then counts as
    // loaded all the same, holding what was read before the failure.
    std::optional<std::string> LoadOnce(const std::string& path);

    // Adds the lines of `text` (the parsing half of LoadOnce). A line holding an
    // IPv6 address is kept in its standard text form (shell/ClientAddress.h).
    void AddLines(std::string_view text);

    bool Loaded() const { return loaded_; }

    // True when an entry equals `address`, without regard to ASCII letter case (an
    // IPv6 address in any of its forms).
    bool IsAddressAllowed(std::string_view address) const;

    // Every entry in sorted order, each followed by CR LF.
    std::string Text() const;

  private:
    struct CaseInsensitiveLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };

    mutable std::shared_mutex mutex_;
    bool loaded_ = false;
    std::set<std::string, CaseInsensitiveLess> entries_;
};
