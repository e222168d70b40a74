// The change of Steam's config files, made to tokens by their role in the tree as
// Steam reads it; the check that the result is the same tokens but for the change;
// and the file step around them.
#include "steam/config_rewriter.h"

#include <utility>
#include <vector>

#include "platform/file_store.h"
#include "settings/gbk_text.h"
#include "steam/keyvalues.h"
#include "steam/region_catalogue.h"

namespace {

using steam::KvReader;
using steam::KvReaderState;
using steam::KvRole;
using steam::KvToken;
using steam::KvTokenKind;

constexpr std::string_view kCmKey = "CM";
constexpr std::string_view kCmLineIndent = "\t\t\t\t";
constexpr std::string_view kHostLineIndent = "\t\t\t\t\t";
constexpr std::string_view kSteamPath[] = {"InstallConfigStore", "Software", "Valve", "Steam"};
constexpr int kSteamDepth = 3;  // the Steam block's key stands at this depth

constexpr std::string_view kFreshHead =
    "\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n\t\t\t{"
    "\n";
constexpr std::string_view kFreshTail = "\t\t\t}\n\t\t}\n\t}\n}\n";

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A byte that ends an unquoted token, so that one written right before or after it
// stays a token of its own.
bool Separates(char c) { return IsBlank(c) || c == '"' || c == '{' || c == '}'; }

// What the change asks for.
struct Intent {
    ConfigChange::Kind kind = ConfigChange::Kind::kPin;
    std::string_view endpoints;
    const GbkText* hostText = nullptr;  // a pin's new host keys; null: host keys stay
    std::string_view pattern;           // the CM host pattern
};

bool IsCmKey(std::string_view key) { return key.size() == 2 && steam::SameKey(key, kCmKey); }

bool IsHostKey(std::string_view key, std::string_view pattern) {
    return !pattern.empty() && key.size() >= pattern.size() &&
           key.find(pattern) != std::string_view::npos;
}

// The combined verdict of a node's conditions on Windows; no condition holds.
steam::KvCondition Accepted(std::string_view text, const KvToken* a, const KvToken* b) {
    steam::KvCondition verdict = steam::KvCondition::kTrue;
    for (const KvToken* c : {a, b}) {
        if (!c) continue;
        const steam::KvCondition one = steam::OnWindows(c->Text(text));
        if (one == steam::KvCondition::kFalse) return one;
        if (one == steam::KvCondition::kUnknown) verdict = one;
    }
    return verdict;
}

// ---- The edits ----

enum class EditKind : std::uint8_t {
    kCmValue,   // the value token of a CM pair
    kCmLine,    // the line(s) holding only a CM pair: key, then value
    kHostKey,   // a host key, as a token or as the line holding only it
    kInsertCm,  // the CM pair added to the Steam block
    kRemove,    // a CM pair or a host block, with its conditions
    kFinalLf,   // the LF the last line lacked
};

// The bytes [begin, end) of the old text give way to text. before is how the
// reading stood before the first token at or after begin, so that the check can
// start reading both texts there.
struct Edit {
    EditKind kind;
    std::size_t begin;
    std::size_t end;
    std::string text;
    KvReaderState before;
};

// Where the line holding pos starts, when only blanks other than LF stand between
// the two; else npos.
std::size_t LineStartBefore(std::string_view text, std::size_t contentBegin, std::size_t pos) {
    std::size_t j = pos;
    while (j > contentBegin && text[j - 1] != '\n' && IsBlank(text[j - 1])) --j;
    return (j == contentBegin || text[j - 1] == '\n') ? j : std::string_view::npos;
}

// Past the LF that ends the line holding pos (or the text's end), when only blanks
// stand between the two; else npos.
std::size_t LineEndAfter(std::string_view text, std::size_t contentEnd, std::size_t pos) {
    std::size_t j = pos;
    while (j < contentEnd && text[j] != '\n' && IsBlank(text[j])) ++j;
    if (j == contentEnd) return j;
    return text[j] == '\n' ? j + 1 : std::string_view::npos;
}

std::string CmLine(std::string_view key, std::string_view endpoints) {
    std::string line;
    line.reserve(kCmLineIndent.size() + key.size() + endpoints.size() + 5);
    line.append(kCmLineIndent).append(key).append("\t\t\"").append(endpoints).append("\"\n");
    return line;
}

// A node being read: its key, conditions and value, with the reading before each.
struct Node {
    KvToken key;
    KvReaderState beforeKey;
    bool haveKeyCondition = false;
    KvToken keyCondition;
    bool commentInside = false;  // a comment between its tokens
    KvToken value;               // a pair's value or a block's "{"
    KvReaderState beforeValue;
    KvToken valueCondition;
    bool haveValueCondition = false;
};

// Reads the old text once and lists the edits the change asks for.
class Planner {
  public:
    // reading: a reader of text that has read nothing yet.
    Planner(std::string_view text, const Intent& x, const KvReader& reading)
        : text_(text), x_(x), reader_(reading) {}

    enum class Result { kEdits, kNoPlace, kUnsafe };

    // Most of a file is keys and values that no rule looks at: the reader steps
    // over them and stops at the tokens that may matter, and the nodes they start
    // are read on token by token.
    Result Run() {
        KvToken t = reader_.NextWanted(Wanted());
        for (;;) {
            switch (t.role) {
                case KvRole::kKey:
                    t = ReadNode(t);
                    break;
                case KvRole::kClose:
                    CloseBlock(t);
                    t = reader_.NextWanted(Wanted());
                    break;
                case KvRole::kTrailing:
                    trailing_ = true;
                    t = reader_.NextWanted(Wanted());
                    break;
                case KvRole::kEnd:
                    endBefore_ = reader_.Before();
                    return Finish();
                default:
                    t = reader_.NextWanted(Wanted());
                    break;
            }
            if (unsafe_) return Result::kUnsafe;
        }
    }

    std::vector<Edit>& Edits() { return edits_; }
    // The value of the Steam block's first CM child, when that is a pair.
    std::optional<std::string_view> SteamCmValue() const {
        return steamHasCmPair_ ? std::optional<std::string_view>(steamCmValue_) : std::nullopt;
    }
    const KvReader& Reader() const { return reader_; }

  private:
    // The tokens the rules may look at: the keys of the Steam block's path, keys as
    // long as "CM" or as a host key, and the closes of the path's blocks and of a
    // block being removed.
    KvReader::Wanted Wanted() const {
        KvReader::Wanted wanted;
        const bool path = !pathFailed_ && !steamClosed_;
        wanted.maxKeyDepth = path && level_ <= kSteamDepth ? kSteamDepth : -1;
        wanted.keyLength = kCmKey.size();
        if (!x_.pattern.empty()) {
            // A host key holds the pattern, and so its last byte.
            wanted.minKeyLength = x_.pattern.size();
            wanted.longKeyHolds = x_.pattern.back();
        }
        wanted.maxCloseDepth = path ? kSteamDepth : -1;
        if (removing_ && removed_.key.depth > wanted.maxCloseDepth) {
            wanted.maxCloseDepth = removed_.key.depth;
        }
        return wanted;
    }

    // Reads the node that key starts up to its value or "{" (and a condition after
    // the value); gives the token to go on with.
    KvToken ReadNode(const KvToken& key) {
        node_ = Node();
        node_.key = key;
        node_.beforeKey = reader_.Before();
        KvToken t = reader_.Next();
        for (;; t = reader_.Next()) {
            if (t.role == KvRole::kComment) {
                node_.commentInside = true;
            } else if (t.role == KvRole::kKeyCondition) {
                node_.keyCondition = t;
                node_.haveKeyCondition = true;
            } else {
                break;
            }
        }
        node_.value = t;
        node_.beforeValue = reader_.Before();
        if (t.role == KvRole::kOpen) {
            OpenBlock(t);
            return reader_.NextWanted(Wanted());
        }
        if (t.role != KvRole::kValue) return t;  // a key without a value
        do {
            t = reader_.Next();
        } while (t.role == KvRole::kComment);
        if (t.role == KvRole::kValueCondition) {
            node_.valueCondition = t;
            node_.haveValueCondition = true;
            FinishPair();
            return reader_.NextWanted(Wanted());
        }
        FinishPair();
        return t;
    }

    void FinishPair() {
        const std::string_view key = node_.key.Text(text_);
        const steam::KvCondition accepted =
            Accepted(text_, node_.haveKeyCondition ? &node_.keyCondition : nullptr,
                     node_.haveValueCondition ? &node_.valueCondition : nullptr);
        // The Steam block is looked for as Steam finds it: a pair where the next key
        // of the path belongs ends the search.
        if (PathLevel(node_.key) && steam::SameKey(key, kSteamPath[level_]) &&
            accepted != steam::KvCondition::kFalse) {
            pathFailed_ = true;
        }
        if (!IsCmKey(key)) return;
        if (InSteamBlock(node_.key) && !steamCmDecided_ && accepted != steam::KvCondition::kFalse) {
            steamCmDecided_ = true;
            steamHasCmPair_ = true;
            steamCmValue_ = node_.value.Text(text_);
        }
        anyCm_ = true;
        if (removing_) return;
        const KvToken& last = node_.haveValueCondition ? node_.valueCondition : node_.value;
        if (x_.kind == ConfigChange::Kind::kUnpin) {
            Remove(last);
            return;
        }
        const std::size_t lineStart =
            LineStartBefore(text_, reader_.ContentBegin(), node_.key.begin);
        const std::size_t lineEnd = LineEndAfter(text_, reader_.ContentEnd(), node_.value.end);
        if (lineStart != std::string_view::npos && lineEnd != std::string_view::npos &&
            !node_.haveKeyCondition && !node_.haveValueCondition && !node_.commentInside) {
            edits_.push_back({EditKind::kCmLine, lineStart, lineEnd,
                              CmLine(text_.substr(node_.key.begin, node_.key.end - node_.key.begin),
                                     x_.endpoints),
                              node_.beforeKey});
            return;
        }
        std::string value;
        value.reserve(x_.endpoints.size() + 2);
        value.append("\"").append(x_.endpoints).append("\"");
        edits_.push_back({EditKind::kCmValue, node_.value.begin, node_.value.end, std::move(value),
                          node_.beforeValue});
    }

    void OpenBlock(const KvToken& open) {
        const std::string_view key = node_.key.Text(text_);
        const steam::KvCondition accepted =
            Accepted(text_, node_.haveKeyCondition ? &node_.keyCondition : nullptr, nullptr);
        if (PathLevel(node_.key) && steam::SameKey(key, kSteamPath[level_])) {
            if (accepted == steam::KvCondition::kUnknown) {
                pathFailed_ = true;
            } else if (accepted == steam::KvCondition::kTrue) {
                ++level_;
                if (level_ == kSteamDepth + 1) EnterSteamBlock(open);
            }
        }
        if (InSteamBlock(node_.key) && IsCmKey(key) && !steamCmDecided_ &&
            accepted != steam::KvCondition::kFalse) {
            steamCmDecided_ = true;  // a block keyed CM comes first: Steam reads no CM value
        }
        if (removing_ || !IsHostKey(key, x_.pattern)) return;
        if (x_.kind == ConfigChange::Kind::kUnpin) {
            removing_ = true;
            removed_ = node_;
            return;
        }
        if (x_.hostText) ReplaceHostKey();
    }

    void CloseBlock(const KvToken& close) {
        if (removing_ && close.depth == removed_.key.depth) {
            removing_ = false;
            // A block cut off by text that does not read goes no further than that text.
            if (close.Added() && close.begin != reader_.ContentEnd()) {
                unsafe_ = true;
                return;
            }
            node_ = removed_;
            Remove(close);
        }
        if (!pathFailed_ && !steamClosed_ && level_ > 0 && close.depth == level_ - 1) {
            if (level_ == kSteamDepth + 1) {
                steamClosed_ = true;
            } else {
                pathFailed_ = true;  // the block Steam follows ends without the next key
            }
        }
    }

    // Whether key stands where the next key of the Steam block's path is looked for.
    bool PathLevel(const KvToken& key) const {
        return !pathFailed_ && level_ <= kSteamDepth && key.depth == level_;
    }

    bool SteamFound() const { return level_ == kSteamDepth + 1; }

    bool InSteamBlock(const KvToken& key) const {
        return SteamFound() && !steamClosed_ && key.depth == kSteamDepth + 1;
    }

    // The insertion's place: the line after the "{" (after a comment on it), or
    // right after the "{" when more follows on its line.
    void EnterSteamBlock(const KvToken& open) {
        insertBefore_ = reader_.State();
        std::size_t j = open.end;
        const std::size_t end = reader_.ContentEnd();
        while (j < end && text_[j] != '\n' && IsBlank(text_[j])) ++j;
        if (j + 1 < end && text_[j] == '/' && text_[j + 1] == '/') {
            while (j < end && text_[j] != '\n') ++j;
        }
        if (j < end && text_[j] == '\n') {
            insertAt_ = j + 1;
            insertText_ = CmLine("\"CM\"", x_.endpoints);
        } else if (j == end) {
            insertAt_ = end;
            insertText_ = "\n" + CmLine("\"CM\"", x_.endpoints);
        } else {
            // More follows on the brace's line: the pair goes in right after the brace,
            // on that line too, so that a second pin finds every token where it was.
            insertAt_ = open.end;
            insertText_.assign(" \"CM\" \"").append(x_.endpoints).append("\"");
        }
    }

    void ReplaceHostKey() {
        const KvToken& key = node_.key;
        const std::size_t lineStart = LineStartBefore(text_, reader_.ContentBegin(), key.begin);
        const std::size_t lineEnd = LineEndAfter(text_, reader_.ContentEnd(), key.end);
        if (lineStart != std::string_view::npos && lineEnd != std::string_view::npos &&
            lineEnd != reader_.ContentEnd()) {
            std::string line(kHostLineIndent);
            line.append(*x_.hostText).push_back('\n');
            edits_.push_back(
                {EditKind::kHostKey, lineStart, lineEnd, std::move(line), node_.beforeKey});
            return;
        }
        std::string token;
        if (key.begin > reader_.ContentBegin() && !Separates(text_[key.begin - 1])) {
            token.push_back(' ');
        }
        token.append(*x_.hostText);
        if (key.end < reader_.ContentEnd() && !Separates(text_[key.end])) token.push_back(' ');
        edits_.push_back(
            {EditKind::kHostKey, key.begin, key.end, std::move(token), node_.beforeKey});
    }

    // Removes node_, which ends with last: whole lines where it holds them alone.
    void Remove(const KvToken& last) {
        if (node_.key.depth == 0) {
            unsafe_ = true;  // the root key is never removed
            return;
        }
        std::size_t begin = node_.key.begin;
        std::size_t end = last.end;
        KvReaderState before = node_.beforeKey;
        // Nodes removed side by side are one removal, so that what stands on either
        // side of all of them is kept apart.
        if (!edits_.empty() && edits_.back().kind == EditKind::kRemove &&
            edits_.back().end == begin) {
            begin = edits_.back().begin;
            before = edits_.back().before;
            edits_.pop_back();
        }
        const std::size_t lineStart = LineStartBefore(text_, reader_.ContentBegin(), begin);
        const std::size_t lineEnd = LineEndAfter(text_, reader_.ContentEnd(), end);
        std::string text;
        if (lineStart != std::string_view::npos && lineEnd != std::string_view::npos) {
            begin = lineStart;
            end = lineEnd;
        } else if (begin > reader_.ContentBegin() && !Separates(text_[begin - 1]) &&
                   end < reader_.ContentEnd() && !Separates(text_[end])) {
            text = " ";  // so that the tokens on either side do not run together
        }
        edits_.push_back({EditKind::kRemove, begin, end, std::move(text), before});
    }

    Result Finish() {
        if (unsafe_) return Result::kUnsafe;
        if (x_.kind == ConfigChange::Kind::kPin) {
            const bool insert = SteamFound() && !steamHasCmPair_;
            if (!insert && !anyCm_) return Result::kNoPlace;
            if (insert) {
                // Before any edit that starts at the same place.
                auto at = edits_.begin();
                while (at != edits_.end() && at->begin < insertAt_) ++at;
                edits_.insert(at, Edit{EditKind::kInsertCm, insertAt_, insertAt_, insertText_,
                                       insertBefore_});
            }
        }
        if (!trailing_ && NeedsFinalLf()) {
            edits_.push_back(Edit{EditKind::kFinalLf, reader_.ContentEnd(), reader_.ContentEnd(),
                                  "\n", endBefore_});
        }
        return Result::kEdits;
    }

    // Whether the new text, as the edits leave it, ends in something other than LF.
    bool NeedsFinalLf() const {
        std::size_t p = reader_.ContentEnd();
        for (auto e = edits_.rbegin(); e != edits_.rend() && e->end == p; ++e) {
            if (!e->text.empty()) return e->text.back() != '\n';
            p = e->begin;
        }
        return p > reader_.ContentBegin() && text_[p - 1] != '\n';
    }

    std::string_view text_;
    const Intent& x_;
    KvReader reader_;
    std::vector<Edit> edits_;

    Node node_;              // the node being read
    bool removing_ = false;  // inside removed_, a block the unpin takes out
    Node removed_;
    bool unsafe_ = false;
    bool trailing_ = false;
    bool anyCm_ = false;
    KvReaderState endBefore_;

    // The path to the Steam block: level_ blocks of it are open.
    int level_ = 0;
    bool pathFailed_ = false;
    bool steamClosed_ = false;
    bool steamCmDecided_ = false;  // its first CM child, as Windows reads it, was seen
    bool steamHasCmPair_ = false;  // ... and is a pair
    std::string_view steamCmValue_;
    std::size_t insertAt_ = 0;
    std::string insertText_;
    KvReaderState insertBefore_;
};

// ---- The check ----

// A token the new text must hold where the old one held another, or none.
struct Expected {
    KvTokenKind kind;
    KvRole role;
    std::string_view text;
};

bool Holds(std::string_view text, const KvToken& t, const Expected& e) {
    return t.kind == e.kind && t.role == e.role && t.Text(text) == e.text;
}

bool SameToken(std::string_view a, const KvToken& t, std::string_view b, const KvToken& u) {
    return t.kind == u.kind && t.role == u.role && t.depth == u.depth && t.Added() == u.Added() &&
           t.Text(a) == u.Text(b);
}

// The tokens an edit's old tokens must become.
bool ExpectedFor(std::string_view text, const Edit& e, const std::vector<KvToken>& old,
                 const Intent& x, std::vector<Expected>* out) {
    out->clear();
    switch (e.kind) {
        case EditKind::kCmValue:
            if (old.size() != 1 || old[0].role != KvRole::kValue) return false;
            out->push_back({KvTokenKind::kQuoted, KvRole::kValue, x.endpoints});
            return true;
        case EditKind::kCmLine:
            if (old.size() != 2 || old[0].role != KvRole::kKey || old[1].role != KvRole::kValue ||
                !IsCmKey(old[0].Text(text))) {
                return false;
            }
            out->push_back({old[0].kind, KvRole::kKey, old[0].Text(text)});
            out->push_back({KvTokenKind::kQuoted, KvRole::kValue, x.endpoints});
            return true;
        case EditKind::kHostKey:
            if (old.size() != 1 || old[0].role != KvRole::kKey || !x.hostText) return false;
            out->push_back({KvTokenKind::kUnquoted, KvRole::kKey, *x.hostText});
            return true;
        case EditKind::kInsertCm:
            if (!old.empty()) return false;
            out->push_back({KvTokenKind::kQuoted, KvRole::kKey, kCmKey});
            out->push_back({KvTokenKind::kQuoted, KvRole::kValue, x.endpoints});
            return true;
        case EditKind::kRemove: {
            // Whole CM pairs and host blocks below the root, side by side: each key at
            // their depth is a CM key with a value or a host key with a block, and
            // nothing reaches above them.
            if (old.size() < 2 || old[0].role != KvRole::kKey || old[0].depth == 0) return false;
            const int depth = old[0].depth;
            for (std::size_t i = 0; i < old.size(); ++i) {
                if (old[i].depth < depth) return false;
                if (old[i].depth > depth || old[i].role != KvRole::kKey) continue;
                std::size_t v = i + 1;
                while (v < old.size() &&
                       (old[v].role == KvRole::kComment || old[v].role == KvRole::kKeyCondition)) {
                    ++v;
                }
                if (v == old.size()) return false;
                const std::string_view key = old[i].Text(text);
                const bool block = old[v].role == KvRole::kOpen;
                if (block ? !IsHostKey(key, x.pattern) : !IsCmKey(key)) return false;
            }
            return true;
        }
        case EditKind::kFinalLf:
            return old.empty();
    }
    return false;
}

// The text from..to of old with the changes [first, last) made (each with begin,
// end and text, in order, none overlapping, all within from..to): its pieces in
// order, each a stretch of old or a change's text, handed to piece.
template <typename ChangeIt, typename Piece>
void ForEachPiece(std::string_view old, std::size_t from, std::size_t to, ChangeIt first,
                  ChangeIt last, Piece piece) {
    std::size_t copied = from;
    for (; first != last; ++first) {
        if (first->begin > copied) piece(old.substr(copied, first->begin - copied));
        if (!first->text.empty()) piece(std::string_view(first->text));
        copied = first->end;
    }
    if (to > copied) piece(old.substr(copied, to - copied));
}

// A stretch of the new text: the old text from from to to (old positions) with the
// edits that start in it made, built when the check reads past the last one. Edits
// before firstEdit end before from.
struct Stretch {
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t firstEdit = 0;
    bool whole = false;  // it runs to the new text's end
    bool built = false;
    std::string text;
};

// Builds the stretch from the old position from, which lies before edits[k], to
// reach bytes past the end of edits[k] or further, to the end of every edit that
// starts before its end; at the content's end, an insertion there is made too.
void Build(std::string_view oldText, std::size_t oldEnd, const std::vector<Edit>& edits,
           std::size_t k, std::size_t from, std::size_t reach, Stretch* s) {
    std::size_t to = std::min(oldEnd, edits[k].end + reach);
    std::size_t last = k;
    for (; last < edits.size() && edits[last].begin < to; ++last) {
        to = std::max(to, edits[last].end);
    }
    s->whole = to == oldEnd;
    if (s->whole) last = edits.size();
    s->from = from;
    s->to = to;
    s->firstEdit = k;
    s->built = true;
    s->text.clear();
    ForEachPiece(oldText, from, to, edits.begin() + static_cast<std::ptrdiff_t>(k),
                 edits.begin() + static_cast<std::ptrdiff_t>(last),
                 [s](std::string_view piece) { s->text.append(piece); });
}

enum class Verdict { kSame, kDifferent, kReadFurther };

// Reads the new text again beside the old and compares them token by token, from
// where edits[k]'s reading stood, in step, as far as the stretch goes. Where both
// readings stand on the same copied token in the same state, the bytes up to the
// next edit are the same in both, and so are their tokens: *next is the edit to go
// on with there. A token of the new text that may run on past the stretch asks for
// a longer one. moved[j] is how far the edits before edits[j] move the old text.
Verdict CheckFrom(std::string_view oldText, const KvReader& oldReading,
                  const std::vector<Edit>& edits, const std::vector<std::ptrdiff_t>& moved,
                  std::size_t k, std::size_t from, const Stretch& stretch, const Intent& x,
                  std::size_t* next) {
    const std::size_t oldEnd = oldReading.ContentEnd();
    const std::size_t begin = oldReading.ContentBegin();
    const KvReaderState& start = edits[k].before;
    const std::string_view newText = stretch.text;
    const std::size_t newEnd = newText.size();
    // New positions: old ones moved by the edits before; the stretch's 0 is base.
    const std::ptrdiff_t base =
        static_cast<std::ptrdiff_t>(stretch.from) + moved[stretch.firstEdit];
    auto local = [&](std::size_t old, std::size_t edit) {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(old) + moved[edit] - base);
    };

    // The token before where the readings start must end there in the new text too.
    const std::size_t at = local(start.pos, k);
    if (start.pos > begin && !Separates(oldText[start.pos - 1]) && at < newEnd &&
        !Separates(newText[at])) {
        return Verdict::kDifferent;
    }
    KvReaderState shifted = start;
    shifted.pos = at;
    shifted.trailing = start.trailing >= from ? local(start.trailing, k) : 0;
    KvReader a(oldText, start, oldEnd, begin);
    KvReader b(newText, shifted, newEnd, 0);
    auto readNew = [&](KvToken* u) {
        *u = b.Next();
        return stretch.whole || (u->end < newEnd && u->kind != KvTokenKind::kEnd &&
                                 u->kind != KvTokenKind::kTrailing && !u->Added());
    };

    std::vector<KvToken> old;
    std::vector<Expected> expected;
    KvToken t = a.Next();
    KvToken u;
    for (;;) {
        while (k < edits.size() && edits[k].begin <= t.begin) {
            const Edit& e = edits[k];
            old.clear();
            while (t.kind != KvTokenKind::kEnd && t.begin < e.end && !t.Added()) {
                old.push_back(t);
                t = a.Next();
            }
            if (e.kind == EditKind::kRemove) {
                // A block that the text leaves open ends at the text's end.
                while (t.Added() && !old.empty() && t.depth >= old[0].depth) {
                    old.push_back(t);
                    t = a.Next();
                }
            }
            if (!ExpectedFor(oldText, e, old, x, &expected)) return Verdict::kDifferent;
            for (const Expected& want : expected) {
                if (!readNew(&u)) return Verdict::kReadFurther;
                if (!Holds(newText, u, want)) return Verdict::kDifferent;
            }
            ++k;
        }
        if (!readNew(&u)) return Verdict::kReadFurther;
        if (!SameToken(oldText, t, newText, u) || u.begin != local(t.begin, k)) {
            return Verdict::kDifferent;
        }
        if (t.kind == KvTokenKind::kEnd) {
            if (k != edits.size()) return Verdict::kDifferent;
            *next = k;
            return Verdict::kSame;
        }
        // In step once both readings stand in the same state: a value that was
        // inserted before a comment, say, waits for a condition in the new text
        // only, until the next token.
        if (a.State().SameReading(b.State())) {
            // The rest is the same bytes, or both go on where the next edit's
            // reading stood.
            if (k == edits.size() || edits[k].before.pos >= a.State().pos) {
                *next = k;
                return Verdict::kSame;
            }
        }
        t = a.Next();
    }
}

// The check of all edits. The new text is built in stretches, each reused by the
// readings that start in it; one too short for a reading is built again four times
// as long, so that the bytes built stay in proportion to the text's size.
bool CheckEdits(std::string_view oldText, const KvReader& oldReading,
                const std::vector<Edit>& edits, const Intent& x) {
    constexpr std::size_t kFirstReach = 4096;
    std::vector<std::ptrdiff_t> moved(edits.size() + 1, 0);
    for (std::size_t j = 0; j < edits.size(); ++j) {
        moved[j + 1] = moved[j] + static_cast<std::ptrdiff_t>(edits[j].text.size()) -
                       static_cast<std::ptrdiff_t>(edits[j].end - edits[j].begin);
    }
    Stretch stretch;
    std::size_t k = 0;
    std::size_t reach = kFirstReach;
    while (k < edits.size()) {
        const KvReaderState& start = edits[k].before;
        // Added closes and the trailing bytes stand where the state says they start.
        std::size_t from = start.pos;
        if (start.expect >= KvReaderState::Expect::kClosing) from = std::min(from, start.trailing);
        if (!stretch.built || k < stretch.firstEdit || from < stretch.from || from >= stretch.to) {
            Build(oldText, oldReading.ContentEnd(), edits, k, from, reach, &stretch);
        }
        std::size_t next = k;
        switch (CheckFrom(oldText, oldReading, edits, moved, k, from, stretch, x, &next)) {
            case Verdict::kDifferent:
                return false;
            case Verdict::kReadFurther:
                reach *= 4;
                Build(oldText, oldReading.ContentEnd(), edits, k, from, reach, &stretch);
                break;
            case Verdict::kSame:
                k = next;
                reach = kFirstReach;
                break;
        }
    }
    return true;
}

bool OnlyBlanks(std::string_view text) {
    for (const char c : text) {
        if (!IsBlank(c)) return false;
    }
    return true;
}

// Whether the edits leave a text that was not blank with nothing but blanks.
bool Emptied(std::string_view text, const KvReader& reading, const std::vector<Edit>& edits) {
    const std::size_t begin = reading.ContentBegin();
    const std::size_t end = reading.ContentEnd();
    if (OnlyBlanks(text.substr(begin, end - begin))) return false;
    bool blank = true;
    ForEachPiece(text, begin, end, edits.begin(), edits.end(),
                 [&blank](std::string_view piece) { blank = blank && OnlyBlanks(piece); });
    return blank;
}

ConfigPlan Unsafe() {
    ConfigPlan plan;
    plan.outcome = RewriteResult::kUnsafeShape;
    return plan;
}

// The change of a text, checked. reading: a fresh reader of text.
ConfigPlan Change(std::string_view text, const KvReader& reading, const Intent& x) {
    Planner planner(text, x, reading);
    ConfigPlan plan;
    switch (planner.Run()) {
        case Planner::Result::kNoPlace:
            plan.outcome = RewriteResult::kNoPlaceForPin;
            return plan;
        case Planner::Result::kUnsafe:
            return Unsafe();
        case Planner::Result::kEdits:
            break;
    }
    std::vector<Edit>& edits = planner.Edits();
    if (Emptied(text, reading, edits) || !CheckEdits(text, reading, edits, x)) return Unsafe();
    plan.outcome = RewriteResult::kRewritten;
    plan.splices.reserve(edits.size());
    for (Edit& e : edits) plan.splices.push_back({e.begin, e.end, std::move(e.text)});
    return plan;
}

}  // namespace

std::vector<std::string_view> ConfigPlan::NewPieces(std::string_view old) const {
    std::vector<std::string_view> pieces;
    pieces.reserve(splices.size() * 2 + 1);
    ForEachPiece(old, 0, old.size(), splices.begin(), splices.end(),
                 [&pieces](std::string_view piece) { pieces.push_back(piece); });
    return pieces;
}

std::string ConfigPlan::NewBytes(std::string_view old) const {
    std::string bytes;
    for (const std::string_view piece : NewPieces(old)) bytes.append(piece);
    return bytes;
}

ConfigPlan PlanConfigRewrite(std::optional<std::string_view> bytes, const ConfigChange& change,
                             ConfigFileRole role) {
    Intent x;
    x.kind = change.kind;
    x.endpoints = change.endpoints;
    x.hostText = change.hostText ? &*change.hostText : nullptr;
    x.pattern = steam::CmHostPattern();

    ConfigPlan plan;  // kLeftAlone
    if (!bytes) {
        if (change.kind == ConfigChange::Kind::kUnpin || role == ConfigFileRole::kPendingCopy) {
            return plan;
        }
        bytes = std::string_view();
    }
    const KvReader reading(*bytes);
    if (change.kind == ConfigChange::Kind::kPin && role == ConfigFileRole::kMain) {
        // A text that is empty or blank (in front of a NUL, behind a byte-order mark)
        // becomes the fresh tree: an insertion into its empty Steam block, checked as one.
        const std::size_t begin = reading.ContentBegin();
        if (OnlyBlanks(bytes->substr(begin, reading.ContentEnd() - begin))) {
            const std::string skeleton = std::string(kFreshHead).append(kFreshTail);
            ConfigPlan fresh = Change(skeleton, KvReader(skeleton), x);
            if (fresh.outcome != RewriteResult::kRewritten) return fresh;
            std::string tree = fresh.NewBytes(skeleton);
            fresh.splices.assign(1, Splice{begin, reading.ContentEnd(), std::move(tree)});
            return fresh;
        }
    }
    return Change(*bytes, reading, x);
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
    if (plan.outcome != RewriteResult::kRewritten) {
        outcome.result = plan.outcome;
        return outcome;
    }

    // A read-only file would make the replace below fail; clearing the attribute
    // first is what lets it through. It is cleared only now, so that a file left
    // as it was keeps its attributes too. For a missing file this fails, harmlessly.
    filestore::SetArchiveOnly(path);
    // The new content goes out as pieces of the old one and of the splices: a large
    // file is not held twice.
    const std::vector<std::string_view> pieces = plan.NewPieces(bytes);
    const filestore::WriteResult written = RetryBriefLocks(
        [&] { return filestore::ReplaceWholeFile(path, pieces); },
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

std::optional<std::string_view> SteamCmValue(std::string_view bytes) {
    Intent x;  // a pin: the reading that finds the Steam block's CM pair
    x.pattern = steam::CmHostPattern();
    Planner planner(bytes, x, KvReader(bytes));
    planner.Run();
    return planner.SteamCmValue();
}
