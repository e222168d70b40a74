// The CM line transform of Steam's config files, and the file step around it.
#include "steam/config_rewriter.h"

#include <cstdint>
#include <cstring>

#include "settings/platform/file_store.h"
#include "settings/server_catalogue.h"

namespace {

constexpr std::string_view kCmLineHead = "\t\t\t\t\"CM\"\t\t\"";
constexpr std::string_view kCmLineTail = "\"\n";
constexpr std::string_view kHostLineHead = "\t\t\t\t\t";

// "写出配置文件失败,请重试." / "写出失败" (CP936; ASCII comma and full stop).
constexpr const char* kWriteFailedText =
    "\xD0\xB4\xB3\xF6\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC,"
    "\xC7\xEB\xD6\xD8\xCA\xD4.";
constexpr const char* kWriteFailedTitle = "\xD0\xB4\xB3\xF6\xCA\xA7\xB0\xDC";

// Offset of the first byte >= 0x80 in [p, p + n), or n. Config files are almost
// all ASCII, so this runs a word at a time.
std::size_t FirstHighByte(const char* p, std::size_t n) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        if (word & kHighBits) break;
    }
    for (; i < n; ++i) {
        if (gbk::IsLeadByte(p[i])) return i;
    }
    return n;
}

// On an all-ASCII line every byte starts a character, so a plain search finds
// the same first match as the two-byte-stepping one.
bool LineContains(std::string_view line, bool ascii, std::string_view needle) {
    if (needle.empty() || needle.size() > line.size()) return false;
    return ascii ? line.find(needle) != std::string_view::npos : gbk::Contains(line, needle);
}

}  // namespace

std::string RewriteConfigText(std::string_view bytes, std::string_view endpoints,
                              const GbkText* hostText, std::string_view hostPattern) {
    const char* const text = bytes.data();
    const std::size_t size = bytes.size();
    std::string out;
    out.reserve(size + size / 64 + 64);

    // Copied lines come out as the same bytes they went in as (line, then its LF),
    // so a run of them is appended in one piece when a rewritten line or the end
    // of the text closes it.
    std::size_t runStart = 0;
    bool lastLineOpen = false;  // the text ends in a copied line without its LF
    std::size_t pos = 0;
    while (pos < size) {
        const void* lf = std::memchr(text + pos, '\n', size - pos);
        std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) : size;
        const std::size_t high = FirstHighByte(text + pos, end - pos);
        const bool ascii = high == end - pos;
        if (!ascii) {
            // Step by characters from the first two-byte one (everything before it is
            // single bytes, and holds no LF): an LF that is a trail byte joins lines.
            std::size_t i = pos + high;
            while (i < size && text[i] != '\n') i += gbk::CharLength(bytes, i);
            end = i;
        }
        const bool terminated = end < size;
        const std::string_view line(text + pos, end - pos);
        const std::size_t next = terminated ? end + 1 : size;

        const bool cmLine = LineContains(line, ascii, kCmKeyMarker);
        if (cmLine || LineContains(line, ascii, hostPattern)) {
            out.append(text + runStart, pos - runStart);
            if (cmLine) {
                out.append(kCmLineHead).append(endpoints).append(kCmLineTail);
            } else if (hostText) {
                out.append(kHostLineHead).append(*hostText).push_back('\n');
            }
            runStart = next;
        } else if (!terminated) {
            lastLineOpen = true;
        }
        pos = next;
    }
    out.append(text + runStart, size - runStart);
    if (lastLineOpen) out.push_back('\n');
    return out;
}

ConfigRewriter::ConfigRewriter(const IniDocument& catalogue, ui::Notifier& notifier)
    : catalogue_(catalogue), notifier_(notifier) {}

void ConfigRewriter::Rewrite(const GbkText& path, const GbkText& region) const {
    // A read-only file would make the replace below fail; clearing the attribute
    // first is what lets it through. For a missing file this fails, harmlessly.
    filestore::SetArchiveOnly(path);

    std::string bytes;
    if (filestore::ReadWholeFile(path, &bytes) == filestore::ReadStatus::kFailed) {
        // The file is there but unreadable (held open without sharing, a folder, no
        // access): writing our empty reading of it back would wipe the user's config.
        notifier_.Show(kWriteFailedText, kWriteFailedTitle, ui::kStyleInformation);
        return;
    }

    const GbkText endpoints = catalogue_.GetValue(kCatalogueSection, region);
    const char* host = FindCmHost(region);
    const GbkText hostText = host ? host : "";
    const std::string rewritten =
        RewriteConfigText(bytes, endpoints, host ? &hostText : nullptr, CmHostPattern());
    if (!filestore::ReplaceWholeFile(path, rewritten)) {
        notifier_.Show(kWriteFailedText, kWriteFailedTitle, ui::kStyleInformation);
    }
}
