// The body of the plain stepper, included by one source file per instruction set:
// each gives it a policy type of its own (Masks, PrefixXor, Popcount) from its anonymous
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
    std::uint64_t brace;      // "{" or "}"
    std::uint64_t open;       // "{"
    std::uint64_t other;      // neither blank (isspace in the C locale) nor quote nor brace
    std::uint64_t backslash;  // (also other)
    std::uint64_t held;       // the byte long keys are wanted for holding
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

static inline bool Holds(const char* text, std::size_t length, char byte) {
    if (byte == 0) return true;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == byte) return true;
    }
    return false;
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
//   quotes (and is even inside keys, odd inside values), and a brace where it is odd
//   is one the grammar does not allow there;
// - a block is passed whole when its masks show no key NextWanted could want (none
//   of the exact length, whose opening quote stands that far before its closing one;
//   none holding the byte that long keys must hold) and its braces cannot take the
//   depth to one that matters; in any other, the keys and braces are looked at one
//   by one.
// The stepping stops in front of the first token that NextWanted would give, and in
// front of anything else (a comment, an unquoted token, a backslash, a brace out of
// place, the close of the root, the text's last bytes): Read takes over there, in
// the state the reading would be in had every token before gone through it.
template <typename Isa>
static inline void Step(const char* p, std::size_t n, const KvReader::Wanted& wanted,
                        KvReaderState* state) {
    using Expect = KvReaderState::Expect;
    constexpr std::size_t kNone = KvReader::kNoLength;
    int depth = state->depth;
    if (depth == 0 || state->expect >= Expect::kClosing) return;
    const char holds = wanted.longKeyHolds;
    const bool exact = wanted.keyLength != kNone;
    const bool anyLong = wanted.minKeyLength != kNone;
    const bool whole = (!exact || wanted.keyLength < 63) && (!anyLong || (holds && holds != '"'));
    const unsigned shift = exact && wanted.keyLength < 63
                               ? static_cast<unsigned>(wanted.keyLength) + 1
                               : 1;  // the opening quote of a key that long
    // Depths that matter: a key at or above maxKeyDepth, a close to maxCloseDepth or
    // to the root, a "{" at the bound.
    int floor =
        wanted.maxKeyDepth > wanted.maxCloseDepth ? wanted.maxKeyDepth : wanted.maxCloseDepth;
    if (floor < 0) floor = 0;
    // The last block in which a token ended, with what tells that token's kind.
    std::size_t tailBlock = 0;
    std::uint64_t tailEnds = 0, tailBraces = 0, tailParity = 0;
    // The last block with an opening quote, and its openings: where a string that
    // runs on from a block before began.
    std::size_t openedBlock = 0;
    std::uint64_t openedIn = 0;
    std::uint64_t inString = 0;          // all ones while a string runs on from the block before
    bool heldBefore = false;             // ... a key that may hold the byte before this block
    std::uint64_t previousOpenings = 0;  // the block before's
    std::uint64_t odd =                  // all ones while a key's value or "{" is due
        (state->expect == Expect::kAfterKey || state->expect == Expect::kAfterKeyCond) ? kAll : 0;
    // The reading after the last token that ends before block + x (x < 64), given
    // this block's masks, or else after the last one before the block.
    auto stopAt = [&](std::size_t block, unsigned x, std::uint64_t ends, std::uint64_t braces,
                      std::uint64_t parity) {
        std::uint64_t before = ends & Below(x);
        if (!before) {
            block = tailBlock;
            before = tailEnds;
            braces = tailBraces;
            parity = tailParity;
        }
        if (before) {
            const unsigned h = HighestBit(before);
            state->pos = block + h + 1;
            state->expect = (braces >> h & 1)   ? Expect::kKey
                            : (parity >> h & 1) ? Expect::kAfterKey
                                                : Expect::kAfterValue;
        }
        state->depth = depth;
    };
    std::size_t block = state->pos;
    for (; block + 64 <= n; block += 64) {
        const BlockMasks m = Isa::Masks(p + block, holds);
        const std::uint64_t strings = Isa::PrefixXor(m.quote) ^ inString;
        const std::uint64_t closings = m.quote & ~strings;
        const std::uint64_t openings = m.quote & strings;
        const std::uint64_t braces = m.brace & ~strings;
        const std::uint64_t opens = braces & m.open;
        const std::uint64_t parity = Isa::PrefixXor(closings | opens) ^ odd;
        const std::uint64_t keys = closings & parity;
        const std::uint64_t ends = closings | braces;               // the last bytes of tokens
        const bool held = anyLong && (m.held & strings & ~parity);  // in a key's bytes
        // What stops the stepping: a byte outside strings that is neither blank nor
        // quote nor brace, a backslash, a brace the grammar does not allow there.
        const std::uint64_t stops = (m.other & ~strings) | m.backslash | (braces & parity);
        bool passed = false;
        if (whole & !stops & !held & !(inString & heldBefore)) {
            const int closes = Isa::Popcount(braces & ~m.open);
            const int openCount = Isa::Popcount(opens);
            const std::uint64_t lengths =
                exact ? (openings << shift) | (previousOpenings >> (64 - shift)) : 0;
            if (!(keys & lengths) && depth - closes > floor && depth + openCount <= kKvMaxDepth) {
                depth += openCount - closes;
                passed = true;
            }
        }
        if (!passed) {
            std::uint64_t events = (keys | braces) & (stops ? Below(LowestBit(stops)) : kAll);
            while (events) {
                const unsigned b = LowestBit(events);
                events &= events - 1;
                if (keys >> b & 1) {
                    const std::uint64_t opened = openings & Below(b);
                    const std::size_t from =
                        opened ? block + HighestBit(opened) : openedBlock + HighestBit(openedIn);
                    const std::size_t length = block + b - from - 1;
                    if (depth <= wanted.maxKeyDepth || length == wanted.keyLength ||
                        (length >= wanted.minKeyLength && Holds(p + from + 1, length, holds))) {
                        // A key that began in a block before has nothing before it here.
                        stopAt(block, opened ? HighestBit(opened) : 0, ends, braces, parity);
                        return;
                    }
                } else if (m.open >> b & 1) {
                    if (depth == kKvMaxDepth) {
                        stopAt(block, b, ends, braces, parity);
                        return;
                    }
                    ++depth;
                } else {
                    if (depth == 1 || depth - 1 <= wanted.maxCloseDepth) {
                        stopAt(block, b, ends, braces, parity);
                        return;
                    }
                    --depth;
                }
            }
            if (stops) {
                stopAt(block, LowestBit(stops), ends, braces, parity);
                return;
            }
        }
        if (ends) {
            tailBlock = block;
            tailEnds = ends;
            tailBraces = braces;
            tailParity = parity;
        }
        // A key that runs on into the next block may hold the byte when it did here or
        // before, since it began.
        // (& and |, not && and ||: no branches to guess wrong.)
        const bool inKey = (strings >> 63) & !(parity >> 63);
        heldBefore = inKey & (held | (heldBefore & !openings));
        inString = (strings >> 63) ? kAll : 0;
        odd = (parity >> 63) ? kAll : 0;
        if (openings) {
            openedBlock = block;
            openedIn = openings;
        }
        previousOpenings = openings;
    }
    // The text's last bytes, and a string they cut, are Read's.
    stopAt(block, 0, 0, 0, 0);
}

}  // namespace impl
}  // namespace steam::plain
