// Valve KeyValues text read the way Steam reads it, without recursion, so that no
// file can run the stack out however deep it nests.
#include "steam/keyvalues.h"

#include <cstring>

namespace steam {
namespace {

// isspace in the C locale, which is what Valve's reader asks.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool EndsUnquoted(char c) { return IsBlank(c) || c == '"' || c == '{' || c == '}'; }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

KvToken KvTokenizer::Next() {
    KvToken token;
    const char* const p = text_.data();
    const std::size_t n = text_.size();
    if (bad_) {
        token.kind = KvTokenKind::kBad;
        token.offset = token.end = n;
        return token;
    }
    std::size_t i = pos_;
    for (;;) {
        while (i < n && IsBlank(p[i])) ++i;
        if (i + 1 < n && p[i] == '/' && p[i + 1] == '/') {
            const void* lf = std::memchr(p + i, '\n', n - i);
            i = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) + 1 : n;
            continue;
        }
        break;
    }
    token.offset = i;
    if (i == n) {
        pos_ = token.end = n;
        return token;  // kEnd
    }
    const char c = p[i];
    if (c == '"') {
        // A backslash takes the byte after it, so a quote closes the string when the
        // run of backslashes right before it has even length (the run cannot reach
        // back past a byte that is no backslash, escaped or not).
        std::size_t j = i + 1;
        for (;;) {
            const void* quote = std::memchr(p + j, '"', n - j);
            if (!quote) {
                bad_ = true;
                pos_ = token.end = n;
                token.kind = KvTokenKind::kBad;
                return token;
            }
            j = static_cast<std::size_t>(static_cast<const char*>(quote) - p);
            std::size_t run = 0;
            while (p[j - 1 - run] == '\\') ++run;
            if (run % 2 == 0) break;
            ++j;
        }
        token.kind = KvTokenKind::kString;
        token.quoted = true;
        token.text = text_.substr(i + 1, j - i - 1);
        pos_ = token.end = j + 1;
        return token;
    }
    if (c == '{' || c == '}') {
        token.kind = c == '{' ? KvTokenKind::kOpen : KvTokenKind::kClose;
        pos_ = token.end = i + 1;
        return token;
    }
    std::size_t j = i;
    bool bracket = false;
    for (; j < n && !EndsUnquoted(p[j]); ++j) {
        if (p[j] == '[') {
            bracket = true;
        } else if (p[j] == ']' && bracket) {
            token.condition = true;
        }
    }
    token.kind = KvTokenKind::kString;
    token.text = text_.substr(i, j - i);
    pos_ = token.end = j;
    return token;
}

KvToken KvReader::Take() {
    if (haveLookAhead_) {
        haveLookAhead_ = false;
        return lookAhead_;
    }
    return tokens_.Next();
}

KvEvent KvReader::Bad() {
    state_ = State::kDone;
    done_ = KvEvent();
    done_.kind = KvEventKind::kBad;
    return done_;
}

KvEvent KvReader::Next() {
    KvEvent event;
    switch (state_) {
        case State::kDone:
            return done_;
        case State::kNodes: {
            event.token = Take();
            switch (event.token.kind) {
                case KvTokenKind::kString:
                    state_ = State::kAfterKey;
                    event.kind = KvEventKind::kKey;
                    return event;
                case KvTokenKind::kClose:
                    if (depth_ == 0) return Bad();
                    --depth_;
                    event.kind = KvEventKind::kClose;
                    return event;
                case KvTokenKind::kEnd:
                    if (depth_ != 0) return Bad();
                    state_ = State::kDone;
                    event.kind = KvEventKind::kEnd;
                    done_ = event;
                    return event;
                default:  // "{" where a key belongs, or a broken string
                    return Bad();
            }
        }
        case State::kAfterKey: {
            event.token = Take();
            if (event.token.kind == KvTokenKind::kString && event.token.condition) {
                event.condition = event.token.text;
                event.token = Take();
                if (event.token.kind == KvTokenKind::kString && event.token.condition) return Bad();
            }
            if (event.token.kind == KvTokenKind::kOpen) {
                if (depth_ == kKvMaxDepth) return Bad();
                ++depth_;
                state_ = State::kNodes;
                event.kind = KvEventKind::kOpen;
                return event;
            }
            if (event.token.kind != KvTokenKind::kString) return Bad();
            // Steam looks one token past a value for its condition; anything else is
            // kept for the next node.
            const KvToken next = tokens_.Next();
            if (next.kind == KvTokenKind::kString && next.condition) {
                event.trailingCondition = next.text;
            } else {
                lookAhead_ = next;
                haveLookAhead_ = true;
            }
            state_ = State::kNodes;
            event.kind = KvEventKind::kValue;
            return event;
        }
    }
    return Bad();
}

std::optional<KvTree> ReadKeyValues(std::string_view text) {
    KvTree tree;
    std::vector<std::size_t> open;  // indexes of the blocks not yet closed
    KvReader reader(text);
    for (;;) {
        const KvEvent event = reader.Next();
        switch (event.kind) {
            case KvEventKind::kKey: {
                KvNode node;
                node.key = event.token;
                tree.nodes.push_back(node);
                break;
            }
            case KvEventKind::kValue: {
                KvNode& node = tree.nodes.back();
                node.value = event.token;
                node.condition = event.condition;
                node.trailingCondition = event.trailingCondition;
                node.end = tree.nodes.size();
                break;
            }
            case KvEventKind::kOpen: {
                KvNode& node = tree.nodes.back();
                node.value = event.token;
                node.condition = event.condition;
                node.block = true;
                open.push_back(tree.nodes.size() - 1);
                break;
            }
            case KvEventKind::kClose:
                tree.nodes[open.back()].end = tree.nodes.size();
                open.pop_back();
                break;
            case KvEventKind::kEnd:
                return tree;
            case KvEventKind::kBad:
                return std::nullopt;
        }
    }
}

std::optional<std::size_t> FindBlock(const KvTree& tree,
                                     std::initializer_list<std::string_view> keys) {
    std::size_t begin = 0;
    std::size_t end = tree.nodes.size();
    std::optional<std::size_t> found;
    for (const std::string_view key : keys) {
        found.reset();
        for (std::size_t i = begin; i < end; i = tree.After(i)) {
            if (SameKey(tree.nodes[i].key.text, key)) {
                found = i;
                break;
            }
        }
        if (!found || !tree.nodes[*found].block) return std::nullopt;
        begin = *found + 1;
        end = tree.nodes[*found].end;
    }
    return found;
}

bool SameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

}  // namespace steam
