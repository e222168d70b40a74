// Splitting and parsing of CM endpoint lists.
#include "steam/cm_endpoints.h"

#include "settings/gbk_text.h"

namespace steam {
namespace {

// Reads 1..maxDigits decimal digits from the front of *text into *value.
bool TakeNumber(std::string_view* text, std::size_t maxDigits, std::uint32_t* value) {
    std::size_t n = 0;
    std::uint32_t v = 0;
    while (n < text->size() && n < maxDigits + 1 && (*text)[n] >= '0' && (*text)[n] <= '9') {
        v = v * 10 + static_cast<std::uint32_t>((*text)[n] - '0');
        ++n;
    }
    if (n == 0 || n > maxDigits) return false;
    text->remove_prefix(n);
    *value = v;
    return true;
}

}  // namespace

std::vector<std::string_view> SplitEndpointList(std::string_view list) {
    std::vector<std::string_view> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t cut = list.find(';', start);
        const std::string_view item = gbk::TrimSpacesAndTabs(
            list.substr(start, cut == std::string_view::npos ? cut : cut - start));
        if (!item.empty()) items.push_back(item);
        if (cut == std::string_view::npos) break;
        start = cut + 1;
    }
    return items;
}

bool ParseEndpoint(std::string_view text, CmEndpoint* out) {
    std::uint32_t address = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t octet = 0;
        if (!TakeNumber(&text, 3, &octet) || octet > 255) return false;
        address = (address << 8) | octet;
        const char separator = i < 3 ? '.' : ':';
        if (text.empty() || text.front() != separator) return false;
        text.remove_prefix(1);
    }
    std::uint32_t port = 0;
    if (!TakeNumber(&text, 5, &port) || port == 0 || port > 65535 || !text.empty()) return false;
    out->address = address;
    out->port = static_cast<std::uint16_t>(port);
    return true;
}

}  // namespace steam
