#pragma once
// The LINK_MAP file: where users open the files the catalogues list. One mapping
// a line, "path-prefix=url-prefix", split at the first '='; blanks around either
// half are dropped. Lines end at CR LF, LF or CR; blank lines and lines starting
// with '#' or ';' are comments; a line without '=' or with an empty prefix maps
// nothing. The first prefix a path begins with (bytes compared exactly) wins.
//
//   /srv/share/=smb://nas/share/
//   /data/=https://files.example.org/

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "search/GatewaySettings.h"

struct TLinkMapEntry {
    std::string pathPrefix;
    std::string urlPrefix;
};

class TLinkMap {
  public:
    // The mappings of a file's text; `skipped` counts lines that map nothing and
    // are no comment.
    static TLinkMap Parse(std::string_view text, std::size_t* skipped = nullptr);

    // The first entry whose prefix begins `path`, or null.
    const TLinkMapEntry* Match(std::string_view path) const;

    const std::vector<TLinkMapEntry>& Entries() const { return entries_; }

  private:
    std::vector<TLinkMapEntry> entries_;
};

// Reads settings.LINK_MAP into settings.LinkMap (none when LINK_MAP is empty or
// the file cannot be read as a regular file) and returns the line for the event
// log: the number of prefixes, or why there are none; empty when LINK_MAP is empty.
std::string LoadLinkMap(TGatewaySettings& settings);
