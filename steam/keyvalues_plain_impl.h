// The body of the plain stepper, included by one source file per instruction set:
// each gives it a policy type of its own (Masks, PrefixXor) from its anonymous
// namespace, so every function here is that file's own. Nothing from the standard
// library is used here: an inline library function compiled for AVX2 could be the
// copy that the SSE2 build ends up calling.
#pragma once

#include <cstddef>
#include <cstdint>

#include "steam/keyvalues.h"

namespace steam::plain {

// Bit i of each mask stands for byte i of a 64-byte block.
struct BlockMasks {
    std::uint64_t quote;
    std::uint64_t backslash;
    std::uint64_t brace;  // "{" or "}"
    std::uint64_t open;   // "{"
    std::uint64_t blank;  // isspace in the C locale
};

namespace impl {

constexpr std::uint64_t kAll = ~std::uint64_t{0};

// The bits below bit i (i < 64).
static inline std::uint64_t Below(unsigned i) { return (std::uint64_t{1} << i) - 1; }

static inline unsigned LowestBit(std::uint64_t x) {
    return static_cast<unsigned>(__builtin_ctzll(x));
}

static inline unsigned HighestBit(std::uint64_t x) {
    return 63 - static_cast<unsigned>(__builtin_clzll(x));
}

// A config.vdf is mostly keys and values in quotes and braces, with blanks between.
// Such a stretch is read 64 bytes at a time, from bit masks of each block's quotes,
// braces and blanks:
// - a string runs from a quote to the next: the running parity of quotes marks the
//   opening quotes and what follows them up to the closing ones;
// - between two braces, strings are key, value, key, value...: a key ends where an
//   odd number of strings have ended since the last brace. A "{" can only follow a
//   key, so counting it too makes the count even again, and a "}" only follows an
//   even count: the running parity of closing quotes and "{" marks the keys' closing
//   quotes, and a brace where it is odd is one the grammar does not allow there;
// - only the keys, to see whether NextWanted wants them, and the braces, to follow
//   the depth, are looked at one by one.
// The stepping stops in front of the first token that NextWanted would give, and in
// front of anything else (a comment, an unquoted token, a backslash, a brace out of
// place, the close of the root, the text's last bytes): Read takes over there, in
// the state the reading would be in had every token before gone through it.
template <typename Isa>
static inline void Step(const char* p, std::size_t n, const KvReader::Wanted& wanted,
                        KvReaderState* state) {
    using Expect = KvReaderState::Expect;
    int depth = state->depth;
    if (depth == 0 || state->expect >= Expect::kClosing) return;
    // The last token stepped over: where it ends, and what the reading expects after it.
    std::size_t lastEnd = state->pos;
    Expect lastExpect = state->expect;
    std::size_t opening = 0;     // in a string from a block before: its opening quote
    std::uint64_t inString = 0;  // all ones while a string runs on from the block before
    std::uint64_t odd =          // all ones while a key's value or "{" is due
        (lastExpect == Expect::kAfterKey || lastExpect == Expect::kAfterKeyCond) ? kAll : 0;
    for (std::size_t block = lastEnd; block + 64 <= n; block += 64) {
        const BlockMasks m = Isa::Masks(p + block);
        const std::uint64_t strings = Isa::PrefixXor(m.quote) ^ inString;
        const std::uint64_t closings = m.quote & ~strings;
        const std::uint64_t openings = m.quote & strings;
        const std::uint64_t braces = m.brace & ~strings;
        const std::uint64_t parity = Isa::PrefixXor(closings | (braces & m.open)) ^ odd;
        const std::uint64_t keys = closings & parity;
        const std::uint64_t ends = closings | braces;  // the last bytes of tokens
        // What stops the stepping: a byte outside strings that is neither blank nor
        // quote nor brace, a backslash, a brace the grammar does not allow there.
        const std::uint64_t stops =
            (~m.blank & ~m.quote & ~strings & ~m.brace) | m.backslash | (braces & parity);
        // The reading in front of the byte at block + x: after the last token that
        // ends before it, in this block or before.
        auto stopAt = [&](unsigned x) {
            const std::uint64_t before = ends & Below(x);
            if (before) {
                const unsigned h = HighestBit(before);
                lastEnd = block + h + 1;
                lastExpect = (braces >> h & 1)   ? Expect::kKey
                             : (parity >> h & 1) ? Expect::kAfterKey
                                                 : Expect::kAfterValue;
            }
            state->pos = lastEnd;
            state->depth = depth;
            state->expect = lastExpect;
        };
        std::uint64_t events = (keys | braces) & (stops ? Below(LowestBit(stops)) : kAll);
        while (events) {
            const unsigned b = LowestBit(events);
            events &= events - 1;
            if (keys >> b & 1) {
                const std::uint64_t opened = openings & Below(b);
                const std::size_t from = opened ? block + HighestBit(opened) : opening;
                const std::size_t length = block + b - from - 1;
                if (depth <= wanted.maxKeyDepth || length == wanted.keyLength ||
                    length >= wanted.minKeyLength) {
                    // A key that began in a block before has nothing before it here.
                    stopAt(opened ? HighestBit(opened) : 0);
                    return;
                }
            } else if (m.open >> b & 1) {
                if (depth == kKvMaxDepth) {
                    stopAt(b);
                    return;
                }
                ++depth;
            } else {
                if (depth == 1 || depth - 1 <= wanted.maxCloseDepth) {
                    stopAt(b);
                    return;
                }
                --depth;
            }
        }
        if (stops) {
            stopAt(LowestBit(stops));
            return;
        }
        if (ends) {
            const unsigned h = HighestBit(ends);
            lastEnd = block + h + 1;
            lastExpect = (braces >> h & 1)   ? Expect::kKey
                         : (parity >> h & 1) ? Expect::kAfterKey
                                             : Expect::kAfterValue;
        }
        inString = (strings >> 63) ? kAll : 0;
        odd = (parity >> 63) ? kAll : 0;
        if (inString && openings) opening = block + HighestBit(openings);
    }
    // The text's last bytes, and a string they cut, are Read's.
    state->pos = lastEnd;
    state->depth = depth;
    state->expect = lastExpect;
}

}  // namespace impl
}  // namespace steam::plain
