// A reader of Valve's KeyValues text, the format of Steam's config.vdf: whether a
// text reads as a tree at all, the tree itself, and the events a comparison of two
// texts walks through. Bytes are read as Steam reads them, one by one; tokens keep
// their byte offsets so that a change can be placed by line.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace steam {

// Blocks nested deeper than this do not read. Steam's own files nest about eight
// deep; the bound keeps a hostile file of nothing but openings cheap to refuse.
inline constexpr int kKvMaxDepth = 100;

enum class KvTokenKind {
    kString,  // quoted or unquoted text
    kOpen,    // an unquoted "{"
    kClose,   // an unquoted "}"
    kEnd,     // nothing but blanks and comments left
    kBad,     // a quoted string without its closing quote
};

struct KvToken {
    KvTokenKind kind = KvTokenKind::kEnd;
    // kString: written between quotes. Quoted "{" and "}" are plain text.
    bool quoted = false;
    // kString: unquoted and holding "[" with a later "]", as "[$WIN32]". Where a value
    // or the look-ahead after one is read, such a token is a condition; as a key it
    // is an ordinary key.
    bool condition = false;
    // kString: the bytes between the quotes, escapes as written, or the whole
    // unquoted token.
    std::string_view text;
    std::size_t offset = 0;  // first byte (an opening quote)
    std::size_t end = 0;     // one past the last byte (a closing quote)
};

// Valve's token rules: blanks are space, TAB, LF, VT, FF and CR; "//" where a token
// would start comments out the rest of the line; a quoted string runs to the next
// quote that no backslash escapes (a backslash takes the byte after it, LF
// included); an unquoted token ends at a blank, a quote, "{" or "}". Every other
// byte, NUL and bytes of 0x80 and above included, is text.
class KvTokenizer {
  public:
    // text is borrowed: tokens point into it.
    explicit KvTokenizer(std::string_view text) : text_(text) {}
    // The next token; kEnd and kBad repeat once reached.
    KvToken Next();

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
    bool bad_ = false;
};

enum class KvEventKind {
    kKey,    // a node starts; token is its key
    kValue,  // the node is a pair; token is its value
    kOpen,   // the node is a block; token is its "{", its children follow
    kClose,  // the innermost open block ends; token is its "}"
    kEnd,    // the text ends with every block closed
    kBad,    // the text does not read as a tree
};

struct KvEvent {
    KvEventKind kind = KvEventKind::kEnd;
    KvToken token;
    // kValue and kOpen: the condition written between the key and the value or "{"
    // ("" when none). kValue: the condition written right after the value.
    std::string_view condition;
    std::string_view trailingCondition;
};

// Reads the grammar Steam reads, one event at a time, with no tree in memory:
//   nodes := node*          (at the top level and inside every block)
//   node  := key [condition] ( value [condition] | "{" nodes "}" )
// Keys and values are strings; a key may look like a condition. It does not read
// when a key is missing where "{" stands, a value or "{" is missing, two
// conditions follow each other, a "}" has no block to close, a block is still open
// at the end, blocks nest deeper than kKvMaxDepth, or a quoted string is not closed.
class KvReader {
  public:
    // text is borrowed: events point into it.
    explicit KvReader(std::string_view text) : tokens_(text) {}
    // The next event; kEnd and kBad repeat once reached.
    KvEvent Next();
    // Blocks open right now.
    int Depth() const { return depth_; }

  private:
    KvToken Take();
    KvEvent Bad();

    enum class State { kNodes, kAfterKey, kDone };
    KvTokenizer tokens_;
    KvToken lookAhead_;  // read after a value and found not to be a condition
    bool haveLookAhead_ = false;
    State state_ = State::kNodes;
    int depth_ = 0;
    KvEvent done_;  // kEnd or kBad, repeated
};

// One node of a tree read whole. A block's children are the nodes at indexes
// [index + 1, end), in text order; a pair's end is index + 1.
struct KvNode {
    KvToken key;
    KvToken value;  // a pair's value, or a block's "{"
    std::string_view condition;
    std::string_view trailingCondition;
    bool block = false;
    std::size_t end = 0;
};

// The nodes of a text in text order: each block is followed by its subtree.
struct KvTree {
    std::vector<KvNode> nodes;

    // The node after node i and its subtree.
    std::size_t After(std::size_t i) const { return nodes[i].end; }
};

// The tree of text, or none when it does not read (see KvReader). The nodes point
// into text.
std::optional<KvTree> ReadKeyValues(std::string_view text);

// Follows keys from the top level down, as Steam looks a key up: at each level the
// first node whose key equals the next key without regard to ASCII letter case,
// which must be a block. Gives its index, or none.
std::optional<std::size_t> FindBlock(const KvTree& tree,
                                     std::initializer_list<std::string_view> keys);

// Whether two keys are equal to Steam: bytes compared with ASCII letters folded.
bool SameKey(std::string_view a, std::string_view b);

}  // namespace steam
