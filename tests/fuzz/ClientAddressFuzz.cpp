// Arbitrary bytes as a client address, as a TRUSTED_PROXIES value and as a request
// whose X-Forwarded-For names the client. An address text, once made standard,
// stays as it is; every proxy and every forwarded client is such a text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/ForwardedFor.h"
#include "shell/ClientAddress.h"
#include "shell/TrustedProxies.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool isStandard(const std::string& address) {
    const auto again = NormalClientAddress(address);
    return again && *again == address;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto normal = NormalClientAddress(text)) check(isStandard(*normal));

    const TTrustedProxies proxies = ParseTrustedProxies(text);
    for (const std::string& address : proxies.addresses) check(isStandard(address));
    for (const std::string& entry : proxies.malformed) {
        check(!entry.empty() && entry.find(',') == std::string::npos);
    }

    if (const auto client = ForwardedClient(text)) check(isStandard(*client));
    return 0;
}
