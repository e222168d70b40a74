// The CM line transform of Steam's config files, and the file step around it.
#include "steam/config_rewriter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/file_store.h"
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

// Where a text position stands in the character stepping. The stepping starts
// afresh after every LF that ends a line (and every ASCII byte is a whole character
// or a trail byte), so p starts a character exactly when the run of bytes >= 0x80
// right before it has even length: they pair up from the run's first byte. Config
// files are nearly all ASCII, so the run is almost always empty.
bool StartsCharacter(const char* text, std::size_t p) {
    std::size_t run = 0;
    while (run < p && gbk::IsLeadByte(text[p - 1 - run])) ++run;
    return run % 2 == 0;
}

// An LF at p ends a line unless it is the trail byte of a two-byte character.
bool EndsLine(const char* text, std::size_t p) {
    return text[p] == '\n' && StartsCharacter(text, p);
}

// A byte of the needle that is rare in config.vdf text, to search for with memchr:
// config files are mostly lower-case keys, digits, quotes, TABs and braces, so a
// byte outside those (":" of the host pattern, "M" of the CM key) is preferred.
std::size_t AnchorOffset(std::string_view needle) {
    auto rank = [](unsigned char c) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return 3;
        if (c == '"' || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '{' || c == '}' ||
            c == '.' || c == '_') {
            return 3;
        }
        if (c >= 'A' && c <= 'Z') return 2;
        return 1;
    };
    std::size_t best = 0;
    for (std::size_t i = 1; i < needle.size(); ++i) {
        if (rank(static_cast<unsigned char>(needle[i])) <=
            rank(static_cast<unsigned char>(needle[best]))) {
            best = i;
        }
    }
    return best;
}

// Finds the needle where the character stepping would try it, in whole-text
// positions: the first match at or after from that starts a character.
class Finder {
  public:
    Finder(std::string_view text, std::string_view needle)
        : text_(text), needle_(needle), anchor_(needle.empty() ? 0 : AnchorOffset(needle)) {}

    std::size_t Next(std::size_t from) const {
        if (needle_.empty() || needle_.size() > text_.size()) return gbk::npos;
        const char* const text = text_.data();
        const std::size_t last = text_.size() - needle_.size();  // last possible start
        if (from > last) return gbk::npos;
        const char anchor = needle_[anchor_];
        const std::size_t anchorEnd = last + anchor_ + 1;  // past the last anchor position
        for (std::size_t at = from + anchor_; at < anchorEnd;) {
            const void* hit = std::memchr(text + at, anchor, anchorEnd - at);
            if (!hit) break;
            const std::size_t start =
                static_cast<std::size_t>(static_cast<const char*>(hit) - text) - anchor_;
            if (std::memcmp(text + start, needle_.data(), needle_.size()) == 0 &&
                StartsCharacter(text, start)) {
                return start;
            }
            at = start + anchor_ + 1;
        }
        return gbk::npos;
    }

  private:
    std::string_view text_;
    std::string_view needle_;
    std::size_t anchor_;  // offset of the byte searched with memchr
};

}  // namespace

std::string RewriteConfigText(std::string_view bytes, std::string_view endpoints,
                              const GbkText* hostText, std::string_view hostPattern) {
    const char* const text = bytes.data();
    const std::size_t size = bytes.size();
    std::string out;
    if (size == 0) return out;
    out.reserve(size + size / 64 + 64);

    // Copied lines come out as the same bytes they went in as (line, then its LF),
    // so only the lines holding a pattern need finding: the whole text is searched
    // for each pattern, and the line around a match is worked out from there. The
    // bytes between rewritten lines are appended in one piece.
    const Finder cmFinder(bytes, kCmKeyMarker);
    const Finder hostFinder(bytes, hostPattern);
    std::size_t nextCm = cmFinder.Next(0);
    std::size_t nextHost = hostFinder.Next(0);
    std::size_t runStart = 0;   // first byte not yet appended
    std::size_t lineFloor = 0;  // a line starts here; nothing before it is looked at again
    while (nextCm != gbk::npos || nextHost != gbk::npos) {
        const std::size_t match = std::min(nextCm, nextHost);
        std::size_t lineStart = match;
        while (lineStart > lineFloor && !EndsLine(text, lineStart - 1)) --lineStart;
        std::size_t lineEnd = match;  // its LF, or the end of the text
        for (;;) {
            const void* lf = std::memchr(text + lineEnd, '\n', size - lineEnd);
            lineEnd = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) : size;
            if (lineEnd == size || StartsCharacter(text, lineEnd)) break;
            ++lineEnd;
        }
        const std::size_t next = lineEnd < size ? lineEnd + 1 : size;

        // The first match of each pattern in the line decides; one that runs past
        // the line's end (a pattern holding an LF) is no match.
        const bool cmLine = nextCm < lineEnd && nextCm + kCmKeyMarker.size() <= lineEnd;
        const bool hostLine = nextHost < lineEnd && nextHost + hostPattern.size() <= lineEnd;
        if (cmLine || hostLine) {
            out.append(text + runStart, lineStart - runStart);
            if (cmLine) {
                out.append(kCmLineHead).append(endpoints).append(kCmLineTail);
            } else if (hostText) {
                out.append(kHostLineHead).append(*hostText).push_back('\n');
            }
            runStart = next;
        }
        lineFloor = next;
        if (nextCm != gbk::npos && nextCm < next) nextCm = cmFinder.Next(next);
        if (nextHost != gbk::npos && nextHost < next) nextHost = hostFinder.Next(next);
    }
    out.append(text + runStart, size - runStart);
    // A copied last line without its LF gets one.
    if (runStart < size && !EndsLine(text, size - 1)) out.push_back('\n');
    return out;
}

ConfigRewriter::ConfigRewriter(const IniDocument& catalogue, steam::Notifier& notifier,
                               std::function<void(unsigned)> wait)
    : catalogue_(catalogue), notifier_(notifier), wait_(std::move(wait)) {}

bool ConfigRewriter::Rewrite(const platform::Path& path, const GbkText& region) const {
    // A read-only file would make the replace below fail; clearing the attribute
    // first is what lets it through. For a missing file this fails, harmlessly.
    filestore::SetArchiveOnly(path);

    std::string bytes;
    const filestore::ReadResult read = RetryBriefLocks(
        [&] { return filestore::ReadWholeFile(path, &bytes); },
        [](const filestore::ReadResult& r) {
            return r.status == filestore::ReadStatus::kFailed && filestore::IsBriefLock(r.error);
        },
        wait_);
    if (read.status == filestore::ReadStatus::kFailed) {
        // The file is there but unreadable (held open without sharing, a folder, no
        // access): writing our empty reading of it back would wipe the user's config.
        notifier_.Show(kWriteFailedText, kWriteFailedTitle, steam::kStyleInformation);
        return false;
    }

    const GbkText endpoints = catalogue_.GetValue(kCatalogueSection, region);
    const char* host = FindCmHost(region);
    const GbkText hostText = host ? host : "";
    const std::string rewritten =
        RewriteConfigText(bytes, endpoints, host ? &hostText : nullptr, CmHostPattern());
    const filestore::WriteResult written = RetryBriefLocks(
        [&] { return filestore::ReplaceWholeFile(path, rewritten); },
        [](const filestore::WriteResult& r) { return !r.ok() && filestore::IsBriefLock(r.error); },
        wait_);
    if (!written) {
        notifier_.Show(kWriteFailedText, kWriteFailedTitle, steam::kStyleInformation);
        return false;
    }
    return true;
}
