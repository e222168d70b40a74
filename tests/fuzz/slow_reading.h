// KeyValues text read a second way, slowly and plainly: a recursive descent over
// the grammar Steam reads, one byte at a time, written apart from steam::KvReader
// so that the two can be held against each other. It gives the same list of
// tokens (kind, role, byte range, depth) that KvReader documents; the rewriter's
// fuzz target and the reader's tests compare with it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "steam/keyvalues.h"

namespace slowkv {

using steam::KvRole;
using steam::KvTokenKind;

struct Token {
    KvTokenKind kind = KvTokenKind::kEnd;
    KvRole role = KvRole::kEnd;
    std::size_t begin = 0;
    std::size_t end = 0;
    int depth = 0;
    bool added = false;  // a close the text did not write
    std::string text;    // between the quotes of a quoted token, else its bytes
};

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

inline bool FoldedEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

class Reading {
  public:
    explicit Reading(std::string_view text) : text_(text) {
        end_ = text.size();
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\0') {
                end_ = i;
                break;
            }
        }
        if (end_ >= 3 && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF') begin_ = 3;
        pos_ = begin_;
        File();
        Token last;
        last.begin = last.end = end_;
        tokens_.push_back(last);
    }

    const std::vector<Token>& Tokens() const { return tokens_; }
    std::size_t ContentBegin() const { return begin_; }
    std::size_t ContentEnd() const { return end_; }

  private:
    // What starts at a byte where a token starts.
    struct Lexeme {
        KvTokenKind kind;  // kTrailing: a quote that is never closed
        std::size_t begin;
        std::size_t end;
    };

    enum class Went { kOn, kTextEnded, kBroke };

    Lexeme Lex(std::size_t i) const {
        const char c = text_[i];
        if (c == '{') return {KvTokenKind::kOpen, i, i + 1};
        if (c == '}') return {KvTokenKind::kClose, i, i + 1};
        if (c == '"') {
            std::size_t j = i + 1;
            while (j < end_) {
                if (text_[j] == '\\') {
                    j += 2;
                } else if (text_[j] == '"') {
                    return {KvTokenKind::kQuoted, i, j + 1};
                } else {
                    ++j;
                }
            }
            return {KvTokenKind::kTrailing, i, end_};
        }
        if (c == '/' && i + 1 < end_ && text_[i + 1] == '/') {
            std::size_t j = i;
            while (j < end_ && text_[j] != '\n') ++j;
            return {KvTokenKind::kComment, i, j};
        }
        std::size_t j = i;
        bool open = false, closed = false;
        while (j < end_ && !IsBlank(text_[j]) && text_[j] != '"' && text_[j] != '{' &&
               text_[j] != '}') {
            if (text_[j] == '[') open = true;
            if (text_[j] == ']' && open) closed = true;
            ++j;
        }
        return {closed ? KvTokenKind::kCondition : KvTokenKind::kUnquoted, i, j};
    }

    void Emit(const Lexeme& l, KvRole role, int depth) {
        Token t;
        t.kind = l.kind;
        t.role = role;
        t.begin = l.begin;
        t.end = l.end;
        t.depth = depth;
        t.text = std::string(l.kind == KvTokenKind::kQuoted
                                 ? text_.substr(l.begin + 1, l.end - l.begin - 2)
                                 : text_.substr(l.begin, l.end - l.begin));
        tokens_.push_back(t);
        pos_ = l.end;
    }

    // Past blanks and comments (each one a token at depth): the next token's start,
    // or the text's end.
    std::size_t Skip(int depth) {
        for (;;) {
            while (pos_ < end_ && IsBlank(text_[pos_])) ++pos_;
            if (pos_ == end_) return end_;
            const Lexeme l = Lex(pos_);
            if (l.kind != KvTokenKind::kComment) return pos_;
            Emit(l, KvRole::kComment, depth);
        }
    }

    Went Broke(std::size_t at) {
        breakAt_ = at;
        return Went::kBroke;
    }

    // A node whose key starts at pos_, at depth (blocks open around it).
    Went Node(int depth) {
        Lexeme l = Lex(pos_);
        if (l.kind == KvTokenKind::kOpen || l.kind == KvTokenKind::kClose ||
            l.kind == KvTokenKind::kTrailing) {
            return Broke(l.begin);
        }
        Emit(l, KvRole::kKey, depth);
        if (Skip(depth) == end_) return Went::kTextEnded;
        l = Lex(pos_);
        if (l.kind == KvTokenKind::kCondition) {
            Emit(l, KvRole::kKeyCondition, depth);
            if (Skip(depth) == end_) return Went::kTextEnded;
            l = Lex(pos_);
            if (l.kind == KvTokenKind::kCondition) return Broke(l.begin);
        }
        if (l.kind == KvTokenKind::kClose || l.kind == KvTokenKind::kTrailing) {
            return Broke(l.begin);
        }
        if (l.kind == KvTokenKind::kOpen) {
            if (depth == steam::kKvMaxDepth) return Broke(l.begin);
            Emit(l, KvRole::kOpen, depth);
            open_ = depth + 1;
            for (;;) {
                if (Skip(depth + 1) == end_) return Went::kTextEnded;
                l = Lex(pos_);
                if (l.kind == KvTokenKind::kClose) {
                    Emit(l, KvRole::kClose, depth);
                    open_ = depth;
                    return Went::kOn;
                }
                const Went went = Node(depth + 1);
                if (went != Went::kOn) return went;
            }
        }
        Emit(l, KvRole::kValue, depth);
        // A condition may follow the value; at the root, nothing else may.
        if (Skip(depth) == end_) return Went::kTextEnded;
        l = Lex(pos_);
        if (l.kind == KvTokenKind::kCondition) {
            Emit(l, KvRole::kValueCondition, depth);
        } else if (depth == 0) {
            return Broke(l.begin);
        }
        return Went::kOn;
    }

    void File() {
        std::size_t at = Skip(0);
        while (at < end_) {
            const Lexeme l = Lex(at);
            if (l.kind != KvTokenKind::kUnquoted) break;
            const std::string_view word = text_.substr(l.begin, l.end - l.begin);
            if (!FoldedEqual(word, "#include") && !FoldedEqual(word, "#base")) break;
            std::size_t lf = at;
            while (lf < end_ && text_[lf] != '\n') ++lf;
            Emit({KvTokenKind::kDirective, at, lf}, KvRole::kDirective, 0);
            at = Skip(0);
        }
        if (at == end_) return;
        const Went went = Node(0);
        std::size_t rest = pos_;
        if (went == Went::kBroke) rest = breakAt_;
        const std::size_t closesAt = went == Went::kTextEnded ? end_ : rest;
        if (went != Went::kOn) {
            for (int d = open_ - 1; d >= 0; --d) {
                Token close;
                close.kind = KvTokenKind::kClose;
                close.role = KvRole::kClose;
                close.begin = close.end = closesAt;
                close.depth = d;
                close.added = true;
                close.text.clear();
                tokens_.push_back(close);
            }
        }
        if (went == Went::kTextEnded) return;
        while (rest < end_ && IsBlank(text_[rest])) ++rest;
        if (rest < end_) {
            Token trailing;
            trailing.kind = KvTokenKind::kTrailing;
            trailing.role = KvRole::kTrailing;
            trailing.begin = rest;
            trailing.end = end_;
            trailing.text = std::string(text_.substr(rest, end_ - rest));
            tokens_.push_back(trailing);
        }
    }

    std::string_view text_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t pos_ = 0;
    int open_ = 0;  // blocks open
    std::size_t breakAt_ = 0;
    std::vector<Token> tokens_;
};

// A condition's verdict on Windows, worked out term by term from the left.
inline steam::KvCondition OnWindows(std::string_view c) {
    using steam::KvCondition;
    if (c.size() < 2 || c.front() != '[' || c.back() != ']') return KvCondition::kUnknown;
    c = c.substr(1, c.size() - 2);
    // Split at && and ||; every term is [!]$NAME.
    std::vector<std::string_view> terms;
    std::vector<char> ops;
    std::size_t start = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (c[i] == '&' || c[i] == '|') {
            if (i + 1 >= c.size() || c[i + 1] != c[i]) return KvCondition::kUnknown;
            terms.push_back(c.substr(start, i - start));
            ops.push_back(c[i]);
            start = i + 2;
            ++i;
        }
    }
    terms.push_back(c.substr(start));
    KvCondition value = KvCondition::kUnknown;
    for (std::size_t t = 0; t < terms.size(); ++t) {
        std::string_view term = terms[t];
        const bool negate = !term.empty() && term[0] == '!';
        if (negate) term.remove_prefix(1);
        if (term.size() < 2 || term[0] != '$') return KvCondition::kUnknown;
        term.remove_prefix(1);
        KvCondition v = KvCondition::kUnknown;
        if (FoldedEqual(term, "WIN32") || FoldedEqual(term, "WINDOWS")) v = KvCondition::kTrue;
        if (FoldedEqual(term, "OSX") || FoldedEqual(term, "LINUX") || FoldedEqual(term, "POSIX")) {
            v = KvCondition::kFalse;
        }
        if (negate && v == KvCondition::kTrue) {
            v = KvCondition::kFalse;
        } else if (negate && v == KvCondition::kFalse) {
            v = KvCondition::kTrue;
        }
        if (t == 0) {
            value = v;
        } else if (ops[t - 1] == '&') {
            const bool anyFalse = value == KvCondition::kFalse || v == KvCondition::kFalse;
            const bool bothTrue = value == KvCondition::kTrue && v == KvCondition::kTrue;
            value = anyFalse   ? KvCondition::kFalse
                    : bothTrue ? KvCondition::kTrue
                               : KvCondition::kUnknown;
        } else {
            const bool anyTrue = value == KvCondition::kTrue || v == KvCondition::kTrue;
            const bool bothFalse = value == KvCondition::kFalse && v == KvCondition::kFalse;
            value = anyTrue     ? KvCondition::kTrue
                    : bothFalse ? KvCondition::kFalse
                                : KvCondition::kUnknown;
        }
    }
    return value;
}

}  // namespace slowkv
