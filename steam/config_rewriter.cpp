// The CM line transforms of Steam's config files, the check that their result reads
// as the tree that was asked for, and the file step around them.
#include "steam/config_rewriter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/file_store.h"
#include "settings/gbk_text.h"
#include "settings/server_catalogue.h"
#include "steam/keyvalues.h"

namespace {

constexpr std::string_view kCmLineHead = "\t\t\t\t\"CM\"\t\t\"";
constexpr std::string_view kCmLineTail = "\"\n";
constexpr std::string_view kHostLineHead = "\t\t\t\t\t";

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

// The end of the line that holds p: its LF, or the end of the text. Only an LF
// that starts a character ends a line.
std::size_t LineEnd(const char* text, std::size_t size, std::size_t p) {
    for (;;) {
        const void* lf = std::memchr(text + p, '\n', size - p);
        p = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) : size;
        if (p == size || StartsCharacter(text, p)) return p;
        ++p;
    }
}

// Where the line after the one ending at lineEnd starts (the end of the text when
// none follows).
std::size_t NextLine(std::size_t lineEnd, std::size_t size) {
    return lineEnd < size ? lineEnd + 1 : size;
}

// One of the two kinds of lines the transforms react to, found by searching the
// whole text for each pattern: most of a config file is neither, and the stretches
// between hits are copied in one piece.
class PatternLines {
  public:
    PatternLines(std::string_view bytes, std::string_view hostPattern)
        : text_(bytes.data()),
          size_(bytes.size()),
          cmFinder_(bytes, kCmKeyMarker),
          hostFinder_(bytes, hostPattern),
          hostLength_(hostPattern.size()),
          nextCm_(cmFinder_.Next(0)),
          nextHost_(hostFinder_.Next(0)) {}

    struct Line {
        std::size_t start, end, next;  // its first byte, its LF (or the text's end), the next line
        bool cm, host;                 // it holds the CM key marker, the host pattern
    };

    // The next line at or after from (a line start) that holds either pattern, and
    // whether it does; false when none is left. The first match of each pattern in
    // a line decides; one that runs past the line's end (a pattern holding an LF)
    // is no match.
    bool Next(std::size_t from, Line* line) {
        if (nextCm_ != gbk::npos && nextCm_ < from) nextCm_ = cmFinder_.Next(from);
        if (nextHost_ != gbk::npos && nextHost_ < from) nextHost_ = hostFinder_.Next(from);
        while (nextCm_ != gbk::npos || nextHost_ != gbk::npos) {
            const std::size_t match = std::min(nextCm_, nextHost_);
            std::size_t start = match;
            while (start > from && !EndsLine(text_, start - 1)) --start;
            const std::size_t end = LineEnd(text_, size_, match);
            const std::size_t next = NextLine(end, size_);
            line->start = start;
            line->end = end;
            line->next = next;
            line->cm = nextCm_ < end && nextCm_ + kCmKeyMarker.size() <= end;
            line->host = nextHost_ < end && nextHost_ + hostLength_ <= end;
            if (nextCm_ != gbk::npos && nextCm_ < next) nextCm_ = cmFinder_.Next(next);
            if (nextHost_ != gbk::npos && nextHost_ < next) nextHost_ = hostFinder_.Next(next);
            if (line->cm || line->host) return true;
            from = next;
        }
        return false;
    }

  private:
    const char* text_;
    std::size_t size_;
    Finder cmFinder_;
    Finder hostFinder_;
    std::size_t hostLength_;
    std::size_t nextCm_;
    std::size_t nextHost_;
};

// A line as the brace and key rules see it: without one CR at its end, trimmed of
// spaces and TABs.
std::string_view TrimLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return gbk::TrimSpacesAndTabs(line);
}

// '{' or '}' for a line that is that brace alone, else NUL.
char BraceLine(std::string_view line) {
    line = TrimLine(line);
    return line.size() == 1 && (line[0] == '{' || line[0] == '}') ? line[0] : '\0';
}

// The host line ending right before at is a block's key when the line at at is
// "{": then where the line after the block's closing "}" line starts, else at.
std::size_t PastHostBlock(const char* text, std::size_t size, std::size_t at) {
    if (at >= size) return at;
    std::size_t end = LineEnd(text, size, at);
    if (BraceLine(std::string_view(text + at, end - at)) != '{') return at;
    int depth = 1;
    std::size_t p = NextLine(end, size);
    while (p < size && depth > 0) {
        end = LineEnd(text, size, p);
        const char brace = BraceLine(std::string_view(text + p, end - p));
        if (brace == '{') ++depth;
        if (brace == '}') --depth;
        p = NextLine(end, size);
    }
    return p;
}

// The text copied up to runStart, then the rest; a copied last line without its LF
// gets one.
void FinishCopy(std::string_view bytes, std::size_t runStart, std::string* out) {
    out->append(bytes.data() + runStart, bytes.size() - runStart);
    if (runStart < bytes.size() && !EndsLine(bytes.data(), bytes.size() - 1)) out->push_back('\n');
}

void AppendCmLine(std::string_view endpoints, std::string* out) {
    out->append(kCmLineHead).append(endpoints).append(kCmLineTail);
}

// ---- The check of a rewrite against the tree it was asked to give ----

enum class Verdict {
    kAsAsked,      // the new text reads as the tree the change asks for
    kDiffers,      // the old text reads as a tree and the new one is not the one asked for
    kInputUnread,  // the old text does not read as a tree: nothing to compare
};

// The tree a change asks for, described against the old tree.
struct Expectation {
    ConfigChange::Kind kind = ConfigChange::Kind::kPin;
    std::string_view endpoints;
    const GbkText* hostText = nullptr;  // a pin's new host keys; null: host keys stay
    std::string_view hostPattern;
    // A pin that inserted its CM pair: the offset of the "{" in the old text that the
    // pair now follows.
    std::size_t insertedAfter = gbk::npos;
};

bool IsCmKey(std::string_view key) { return key == "CM"; }

bool HoldsHost(std::string_view key, std::string_view pattern) {
    return !pattern.empty() && key.find(pattern) != std::string_view::npos;
}

bool SameToken(const steam::KvToken& a, const steam::KvToken& b) {
    return a.quoted == b.quoted && a.text == b.text;
}

// Whether the new event b is what the old event a must become. cmKey: a's node is
// keyed "CM".
bool Matches(const steam::KvEvent& a, const steam::KvEvent& b, const Expectation& x, bool cmKey) {
    using steam::KvEventKind;
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case KvEventKind::kKey:
            if (x.kind == ConfigChange::Kind::kPin && x.hostText &&
                HoldsHost(a.token.text, x.hostPattern)) {
                return !b.token.quoted && b.token.text == *x.hostText;
            }
            return SameToken(a.token, b.token);
        case KvEventKind::kValue:
            if (a.condition != b.condition || a.trailingCondition != b.trailingCondition) {
                return false;
            }
            if (cmKey && x.kind == ConfigChange::Kind::kPin) {
                return b.token.quoted && b.token.text == x.endpoints;
            }
            return SameToken(a.token, b.token);
        case KvEventKind::kOpen:
            return a.condition == b.condition;
        default:  // kClose, kEnd
            return true;
    }
}

// After a mismatch: whether the old text reads at all decides what it means.
Verdict Drain(steam::KvReader& before) {
    for (;;) {
        const steam::KvEventKind kind = before.Next().kind;
        if (kind == steam::KvEventKind::kEnd) return Verdict::kDiffers;
        if (kind == steam::KvEventKind::kBad) return Verdict::kInputUnread;
    }
}

// Reads past the rest of the node whose key was just read; false when the text
// stops reading inside it.
bool SkipNode(steam::KvReader& reader) {
    using steam::KvEventKind;
    int depth = 0;
    for (;;) {
        switch (reader.Next().kind) {
            case KvEventKind::kValue:
                if (depth == 0) return true;
                break;
            case KvEventKind::kOpen:
                ++depth;
                break;
            case KvEventKind::kClose:
                if (--depth == 0) return true;
                break;
            case KvEventKind::kKey:
                break;
            default:
                return false;
        }
    }
}

// The inserted pair: "CM" and the endpoints, both quoted, with no conditions.
bool ReadsInsertedPair(steam::KvReader& after, std::string_view endpoints) {
    const steam::KvEvent key = after.Next();
    if (key.kind != steam::KvEventKind::kKey || !key.token.quoted || !IsCmKey(key.token.text)) {
        return false;
    }
    const steam::KvEvent value = after.Next();
    return value.kind == steam::KvEventKind::kValue && value.token.quoted &&
           value.token.text == endpoints && value.condition.empty() &&
           value.trailingCondition.empty();
}

// Walks both texts' events side by side, once each, with no tree in memory: the
// old node that an unpin removes is read past, everything else must pair up with
// the new text's next event as the change says.
Verdict CheckTree(std::string_view before, std::string_view after, const Expectation& x) {
    using steam::KvEventKind;
    steam::KvReader oldText(before);
    steam::KvReader newText(after);
    bool cmKey = false;
    for (;;) {
        const steam::KvEvent a = oldText.Next();
        if (a.kind == KvEventKind::kBad) return Verdict::kInputUnread;
        if (a.kind == KvEventKind::kKey && x.kind == ConfigChange::Kind::kUnpin &&
            (IsCmKey(a.token.text) || HoldsHost(a.token.text, x.hostPattern))) {
            if (!SkipNode(oldText)) return Verdict::kInputUnread;
            continue;
        }
        if (!Matches(a, newText.Next(), x, cmKey)) return Drain(oldText);
        if (a.kind == KvEventKind::kEnd) return Verdict::kAsAsked;
        if (a.kind == KvEventKind::kKey) cmKey = IsCmKey(a.token.text);
        if (a.kind == KvEventKind::kOpen && a.token.offset == x.insertedAfter &&
            !ReadsInsertedPair(newText, x.endpoints)) {
            return Drain(oldText);
        }
    }
}

ConfigPlan Checked(std::string_view before, std::string after, const Expectation& x) {
    ConfigPlan plan;
    if (CheckTree(before, after, x) == Verdict::kDiffers) {
        plan.outcome = ConfigPlan::Outcome::kUnsafeShape;
        return plan;
    }
    plan.outcome = ConfigPlan::Outcome::kRewrite;
    plan.bytes = std::move(after);
    return plan;
}

// ---- Where a pin puts a CM line that is not there ----

constexpr std::string_view kFreshHead =
    "\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n\t\t\t{"
    "\n";
constexpr std::string_view kFreshTail = "\t\t\t}\n\t\t}\n\t}\n}\n";

struct CmPlace {
    std::size_t open;      // the Steam block's "{"
    std::size_t insertAt;  // the start of the line after it
};

// The Steam block as Steam finds it, when its key, quoted, is alone on its line and
// its "{" alone on the next (lines trimmed as TrimLine does).
std::optional<CmPlace> FindCmPlace(std::string_view text) {
    const std::optional<steam::KvTree> tree = steam::ReadKeyValues(text);
    if (!tree) return std::nullopt;
    const std::optional<std::size_t> found =
        steam::FindBlock(*tree, {"InstallConfigStore", "Software", "Valve", "Steam"});
    if (!found) return std::nullopt;
    const steam::KvNode& steamBlock = tree->nodes[*found];
    if (!steamBlock.key.quoted) return std::nullopt;
    const std::size_t lineStart = text.rfind('\n', steamBlock.key.offset);
    const std::size_t keyStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    const std::size_t keyEnd = text.find('\n', steamBlock.key.end);
    if (keyEnd == std::string_view::npos) return std::nullopt;
    const std::string_view key =
        text.substr(steamBlock.key.offset, steamBlock.key.end - steamBlock.key.offset);
    if (TrimLine(text.substr(keyStart, keyEnd - keyStart)) != key) return std::nullopt;
    const std::size_t braceEnd = text.find('\n', keyEnd + 1);
    if (braceEnd == std::string_view::npos ||
        BraceLine(text.substr(keyEnd + 1, braceEnd - keyEnd - 1)) != '{') {
        return std::nullopt;
    }
    return CmPlace{steamBlock.value.offset, braceEnd + 1};
}

bool OnlyBlanks(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

ConfigPlan FreshTree(Expectation x) {
    std::string tree(kFreshHead);
    AppendCmLine(x.endpoints, &tree);
    tree.append(kFreshTail);
    // Checked as an insertion into the empty tree, so that endpoints which would not
    // read back as the one value are refused rather than written.
    const std::string empty = std::string(kFreshHead).append(kFreshTail);
    x.insertedAfter = kFreshHead.size() - 2;  // the Steam block's "{"
    ConfigPlan plan;
    if (CheckTree(empty, tree, x) != Verdict::kAsAsked) {
        plan.outcome = ConfigPlan::Outcome::kUnsafeShape;
        return plan;
    }
    plan.outcome = ConfigPlan::Outcome::kRewrite;
    plan.bytes = std::move(tree);
    return plan;
}

}  // namespace

std::string RewriteConfigText(std::string_view bytes, std::string_view endpoints,
                              const GbkText* hostText, std::string_view hostPattern) {
    std::string out;
    if (bytes.empty()) return out;
    out.reserve(bytes.size() + bytes.size() / 64 + 64);
    // Copied lines come out as the same bytes they went in as (line, then its LF),
    // so only the lines holding a pattern need finding. Without host text the host
    // lines are copied too, so their pattern is not looked for.
    PatternLines lines(bytes, hostText ? hostPattern : std::string_view());
    std::size_t runStart = 0;  // first byte not yet appended
    PatternLines::Line line;
    while (lines.Next(runStart, &line)) {
        out.append(bytes.data() + runStart, line.start - runStart);
        if (line.cm) {
            AppendCmLine(endpoints, &out);
        } else {
            out.append(kHostLineHead).append(*hostText).push_back('\n');
        }
        runStart = line.next;
    }
    FinishCopy(bytes, runStart, &out);
    return out;
}

std::string UnpinConfigText(std::string_view bytes, std::string_view hostPattern) {
    std::string out;
    if (bytes.empty()) return out;
    out.reserve(bytes.size() + 1);
    PatternLines lines(bytes, hostPattern);
    std::size_t runStart = 0;
    PatternLines::Line line;
    while (lines.Next(runStart, &line)) {
        out.append(bytes.data() + runStart, line.start - runStart);
        runStart = line.host ? PastHostBlock(bytes.data(), bytes.size(), line.next) : line.next;
    }
    FinishCopy(bytes, runStart, &out);
    return out;
}

bool HasCmLine(std::string_view bytes) { return Finder(bytes, kCmKeyMarker).Next(0) != gbk::npos; }

ConfigPlan PlanConfigRewrite(std::optional<std::string_view> bytes, const ConfigChange& change,
                             ConfigFileRole role) {
    Expectation x;
    x.kind = change.kind;
    x.endpoints = change.endpoints;
    x.hostText = change.hostText ? &*change.hostText : nullptr;
    x.hostPattern = CmHostPattern();

    ConfigPlan plan;  // kLeaveAlone
    if (change.kind == ConfigChange::Kind::kUnpin) {
        if (!bytes) return plan;
        return Checked(*bytes, UnpinConfigText(*bytes, x.hostPattern), x);
    }
    if (!bytes && role == ConfigFileRole::kPendingCopy) return plan;
    if (!bytes || (role == ConfigFileRole::kMain && OnlyBlanks(*bytes))) return FreshTree(x);
    if (HasCmLine(*bytes)) {
        return Checked(*bytes, RewriteConfigText(*bytes, x.endpoints, x.hostText, x.hostPattern),
                       x);
    }
    const std::optional<CmPlace> place = FindCmPlace(*bytes);
    if (!place) {
        plan.outcome = ConfigPlan::Outcome::kNoPlaceForPin;
        return plan;
    }
    std::string inserted;
    inserted.reserve(bytes->size() + kCmLineHead.size() + x.endpoints.size() + 2);
    inserted.append(bytes->substr(0, place->insertAt));
    AppendCmLine(x.endpoints, &inserted);
    inserted.append(bytes->substr(place->insertAt));
    x.insertedAfter = place->open;
    return Checked(*bytes, RewriteConfigText(inserted, x.endpoints, x.hostText, x.hostPattern), x);
}

ConfigRewriter::ConfigRewriter(std::function<void(unsigned)> wait) : wait_(std::move(wait)) {}

RewriteOutcome ConfigRewriter::Rewrite(const platform::Path& path, const ConfigChange& change,
                                       ConfigFileRole role) const {
    RewriteOutcome outcome;
    std::string bytes;
    const filestore::ReadResult read = RetryBriefLocks(
        [&] { return filestore::ReadWholeFile(path, &bytes); },
        [](const filestore::ReadResult& r) {
            return r.status == filestore::ReadStatus::kFailed && filestore::IsBriefLock(r.error);
        },
        wait_);
    if (read.status == filestore::ReadStatus::kFailed) {
        // The file is there but unreadable (held open without sharing, a folder, no
        // access): writing our reading of it back would wipe the user's config.
        outcome.result = RewriteResult::kWriteFailed;
        outcome.readFailed = true;
        outcome.error = read.error;
        return outcome;
    }

    const bool exists = read.status == filestore::ReadStatus::kOk;
    const ConfigPlan plan = PlanConfigRewrite(
        exists ? std::optional<std::string_view>(bytes) : std::nullopt, change, role);
    switch (plan.outcome) {
        case ConfigPlan::Outcome::kLeaveAlone:
            outcome.result = RewriteResult::kLeftAlone;
            return outcome;
        case ConfigPlan::Outcome::kNoPlaceForPin:
            outcome.result = RewriteResult::kNoPlaceForPin;
            return outcome;
        case ConfigPlan::Outcome::kUnsafeShape:
            outcome.result = RewriteResult::kUnsafeShape;
            return outcome;
        case ConfigPlan::Outcome::kRewrite:
            break;
    }

    // A read-only file would make the replace below fail; clearing the attribute
    // first is what lets it through. It is cleared only now, so that a file left
    // as it was keeps its attributes too. For a missing file this fails, harmlessly.
    filestore::SetArchiveOnly(path);
    const filestore::WriteResult written = RetryBriefLocks(
        [&] { return filestore::ReplaceWholeFile(path, plan.bytes); },
        [](const filestore::WriteResult& r) { return !r.ok() && filestore::IsBriefLock(r.error); },
        wait_);
    if (!written) {
        outcome.result = RewriteResult::kWriteFailed;
        outcome.failedStep = written.failedStep;
        outcome.error = written.error;
        return outcome;
    }
    outcome.result = RewriteResult::kRewritten;
    return outcome;
}
