#pragma once
// The gateway's settings, one field per key of HTTPGATE.INI (section CONFIG),
// named as the key. Written by the start sequence on the main thread before the
// acceptor runs; only read while the service runs.

#include <cstdint>
#include <memory>
#include <string>

class TIndexCache;
class TLinkMap;

struct TGatewaySettings {
    std::int32_t HTTP_PORT = 0;
    std::int32_t RECEIVING_BUFFER = 0;
    bool LOGENABLED = false;
    std::string LOGFILE;
    std::string HTML_DIR;
    std::string INDEX_DIR;
    std::string ROOT_URL;
    bool USE_BLANK = false;
    std::int32_t MAX_CONTENT_LENGTH = 0;
    std::int32_t BOLD_CONTENT = 0;
    // Not 0: an extract shows the text around the first match, not the file's start.
    std::int32_t EXTRACT_CONTEXT = 0;
    std::int32_t MAX_LISTED_COUNT = 0;
    std::int32_t DISPLAY_COUNT = 0;
    std::int32_t SEARCH_LEVEL = 0;
    std::int32_t SEARCH_LEVEL_AUTO = 0;
    // Queries of more words are refused; 0 or less: no cap.
    std::int32_t MAX_QUERY_WORDS = 0;
    // Seconds one search may run before it ends with the hits found so far; 0 or
    // less: no limit.
    std::int32_t SEARCH_TIME_LIMIT = 0;
    bool IPFENABLED = false;
    std::string IPFILTER;
    bool CDROM_MODE = false;
    bool ENABLECACHE = false;
    std::string CACHEDIR;
    // The HTTP side's bounds; 0 or less: the default (SOMAXCONN, 30 s, 32).
    std::int32_t LISTEN_BACKLOG = 0;
    std::int32_t REQUEST_TIMEOUT = 0;
    std::int32_t MAX_CONNECTIONS_PER_ADDRESS = 0;
    // Reverse lookups of client addresses for the log; off: the name is empty.
    bool NAME_LOOKUPS = false;
    // The file of path-prefix=url-prefix lines for file links (search/LinkMap.h);
    // empty: none.
    std::string LINK_MAP;
    // Result links to files inside their catalogue's RootDir go to the gateway,
    // which sends them.
    bool SERVE_FILES = false;
    // Reverse proxies (comma-separated addresses) whose X-Forwarded-For names the
    // client; empty: none (shell/TrustedProxies.h).
    std::string TRUSTED_PROXIES;
    // Mebibytes of index files kept between searches (query/IndexCache.h); 0 or
    // less: none kept.
    std::int32_t INDEX_CACHE_MB = 0;

    // Zero or one upper-case letter A-Z that replaces the drive letter of listed
    // file paths; set by the start sequence when CDROM_MODE is on.
    std::string CdromDriveLetter;
    // LINK_MAP as read by the start sequence (LoadLinkMap); null: no mapping.
    std::shared_ptr<const TLinkMap> LinkMap;
    // The start sequence's cache, made from INDEX_CACHE_MB; empty: none. Weak, so
    // that a copy of the settings kept by a stopped listener keeps no cache.
    std::weak_ptr<TIndexCache> IndexCache;
};

// The process-wide record.
TGatewaySettings& GatewaySettings();
