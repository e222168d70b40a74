// libFuzzer target for the config pin transform. The transform finds its lines by
// searching the whole text with memchr and works out line bounds and character
// starts backwards from each hit; here its result must equal the rule it documents,
// applied the slow way: split at every LF that starts a character (stepping over
// two-byte characters from the text's start), then per line
//   holds "CM" (searched from the line's start)       -> the CM line,
//   else with host text, holds the host pattern      -> the host line,
//   else                                              -> the line unchanged, plus LF.
// So every line without the CM key or the host pattern passes through byte for
// byte, and no byte outside the rewritten lines is lost or added.
//
// Input: the config bytes, then one control byte (the last one) choosing the host
// pattern (the real one, a piece of the text, or empty) and the host text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "line_rules.h"
#include "settings/server_catalogue.h"
#include "steam/config_rewriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned control = data[size - 1];
    const std::string_view bytes(reinterpret_cast<const char*>(data), size - 1);

    std::string_view pattern = CmHostPattern();
    switch ((control >> 2) & 3) {
        case 2: {
            // A piece from the middle of the text, so that it matches somewhere.
            const std::size_t length = 1 + (control >> 4);
            pattern = bytes.substr(bytes.size() / 2, length);
            break;
        }
        case 3:
            pattern = std::string_view();
            break;
        default:
            break;
    }
    const GbkText hostText = (control & 2) ? "cm2-hkg1.cm.steampowered.com:27017" : "";
    const GbkText* host = (control & 1) ? &hostText : nullptr;
    const std::string endpoints = "1.2.3.4:27017;\xCF\xE3\xB8\xDB";

    const std::string fast = RewriteConfigText(bytes, endpoints, host, pattern);
    if (fast != linerules::Pin(bytes, endpoints, host, pattern)) {
        std::fprintf(stderr, "config_rewriter_fuzz: differs from the line-by-line rule\n");
        std::abort();
    }
    return 0;
}
