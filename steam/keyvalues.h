// A reader of Valve's KeyValues text, the format of Steam's config.vdf, that reads
// every input the way Steam reads it: one token at a time, each with its byte range
// and its role in the tree, with no tree in memory and no recursion. Every byte of
// a file belongs to a token, to the blanks between two, to the byte-order mark in
// front, or to the tail after the first NUL, so a file can be rebuilt exactly from
// what the reader saw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace steam {

// Blocks nested deeper than this end the reading (the rest is trailing bytes).
// Steam's own files nest about eight deep; the bound keeps a hostile file of
// nothing but openings cheap.
inline constexpr int kKvMaxDepth = 100;

enum class KvTokenKind : std::uint8_t {
    kQuoted,     // "text": a quote, the text (a backslash takes the byte after it), a quote
    kUnquoted,   // text up to a blank, a quote, "{" or "}"
    kCondition,  // unquoted text holding "[" with a later "]", as [$WIN32]
    kComment,    // "//" where a token would start, up to the end of its line (LF excluded)
    kOpen,       // "{"
    kClose,      // "}", or the close the reader adds for a block the text leaves open
    kDirective,  // a #include or #base line in front of the root key, to its LF
    kTrailing,   // what follows where the reading ended: everything up to the first NUL
    kEnd,        // nothing left
};

enum class KvRole : std::uint8_t {
    kKey,
    kValue,           // a pair's value (kQuoted or kUnquoted)
    kKeyCondition,    // between a key and its value or "{"
    kValueCondition,  // right after a value
    kOpen,
    kClose,
    kComment,
    kDirective,
    kTrailing,
    kEnd,
};

struct KvToken {
    KvTokenKind kind = KvTokenKind::kEnd;
    KvRole role = KvRole::kEnd;
    std::size_t begin = 0;  // first byte as written (an opening quote)
    std::size_t end = 0;    // one past the last (a closing quote); a close the reader adds
                            // is empty, where the reading ended
    int depth = 0;          // blocks open before the token

    // The text: between the quotes of a quoted token (escapes as written), else the
    // token's bytes.
    std::string_view Text(std::string_view bytes) const {
        return kind == KvTokenKind::kQuoted ? bytes.substr(begin + 1, end - begin - 2)
                                            : bytes.substr(begin, end - begin);
    }
    bool Added() const { return begin == end; }  // a close the text did not write
};

// Where the reading stands between two tokens: enough to go on reading from there,
// in the same text or in another one that holds the same bytes from there on.
struct KvReaderState {
    enum class Expect : std::uint8_t {
        kKey,           // a key, or "}" closing the innermost block
        kAfterKey,      // a key condition, a value or "{"
        kAfterKeyCond,  // a value or "{"
        kAfterValue,    // a value condition, or what kKey takes
        kClosing,       // adding the closes of the blocks left open, then kTrailing
        kTrailing,      // the trailing bytes, then kEnd
        kEnd,
    };
    std::size_t pos = 0;       // the next byte to read
    std::size_t trailing = 0;  // kClosing, kTrailing: where the trailing bytes start
    int depth = 0;
    Expect expect = Expect::kKey;
    bool rootRead = false;  // the root key has been read: a key at depth 0 ends the tree

    bool SameReading(const KvReaderState& o) const {
        return expect == o.expect && depth == o.depth && rootRead == o.rootRead;
    }
};

// The grammar Steam reads:
//   file := [BOM] directive* node [trailing]
//   node := key [condition] ( value [condition] | "{" node* "}" )
// A UTF-8 byte-order mark is skipped. Reading stops at the first NUL: the bytes
// from there on are the tail, never looked into. A comment may stand between any
// two tokens. Where the text stops fitting the grammar (a stray "}", text after the
// root node, a "{" where a key belongs, two conditions in a row, a quoted string
// without its closing quote, nesting deeper than kKvMaxDepth), the blocks still open
// are closed there and the rest up to the tail is one kTrailing token; where the
// text ends with blocks open, they are closed at its end. A key without a value at
// the end is a key. Keys may look like conditions; they are keys.
class KvReader {
  public:
    // bytes is borrowed: tokens index into it.
    explicit KvReader(std::string_view bytes);
    // Reading bytes from a state another reader was in; contentEnd is where its
    // tail starts (the first NUL, or its size).
    KvReader(std::string_view bytes, const KvReaderState& state, std::size_t contentEnd,
             std::size_t contentBegin);

    // The next token; kEnd repeats once reached.
    KvToken Next();

    // What NextWanted stops at: keys at most maxKeyDepth deep or of the lengths
    // given, closes at most maxCloseDepth deep, trailing bytes and the end. Lengths
    // are those of a key's text (within its quotes); kNoLength asks for none.
    static constexpr std::size_t kNoLength = static_cast<std::size_t>(-1);
    struct Wanted {
        int maxKeyDepth = -1;
        std::size_t keyLength = kNoLength;     // keys of exactly this length
        std::size_t minKeyLength = kNoLength;  // keys of at least this length...
        char longKeyHolds = 0;                 // ...that hold this byte (0: any)
        int maxCloseDepth = -1;
    };
    // The next token that wanted asks for: the same as calling Next until one comes,
    // for a caller that cares about few of a file's tokens. Plain stretches (quoted
    // keys and values, braces, blanks) are stepped over 64 bytes at a time, the
    // rest one token at a time in one tight loop.
    KvToken NextWanted(const Wanted& wanted);

    // How the reading stood before the token Next or NextWanted gave last, and now.
    const KvReaderState& Before() const { return before_; }
    const KvReaderState& State() const { return state_; }
    std::size_t ContentBegin() const { return contentBegin_; }  // after a byte-order mark
    std::size_t ContentEnd() const { return contentEnd_; }      // the first NUL, or the size

  private:
    KvToken Read();
    KvToken Token(KvTokenKind kind, KvRole role, std::size_t begin, std::size_t end);
    KvToken Break(std::size_t at);
    KvToken Closing();

    std::string_view bytes_;
    std::size_t contentBegin_ = 0;
    std::size_t contentEnd_ = 0;
    KvReaderState state_;
    KvReaderState before_;
};

// Whether two keys are equal to Steam: bytes compared with ASCII letters folded.
bool SameKey(std::string_view a, std::string_view b);

enum class KvCondition : std::uint8_t { kTrue, kFalse, kUnknown };

// What a condition such as [$WIN32], [!$OSX] or [$WIN32||$POSIX] gives on Windows:
// $WIN32 and $WINDOWS hold, $OSX, $LINUX and $POSIX do not; ! negates, && and ||
// join from left to right. Any other name, or a condition that does not parse, is
// kUnknown.
KvCondition OnWindows(std::string_view condition);

}  // namespace steam
