// Valve KeyValues text read the way Steam reads it, one token at a time. The loops
// over blanks and quoted text are the hot part: a config.vdf is mostly those.
#include "steam/keyvalues.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "settings/gbk_text.h"
#include "steam/keyvalues_plain.h"

namespace steam {
namespace {

// Byte classes for the scanner.
enum : std::uint8_t {
    kText = 0,
    kBlank = 1,  // isspace in the C locale, which is what Valve's reader asks
    kQuote = 2,
    kOpenC = 3,
    kCloseC = 4,
    kSlash = 5,
};

struct Classes {
    // The table starts all zero, so every byte the constructor does not name, NUL and bytes from
    // 0x80 up included, is kText.
    std::uint8_t of[256] = {};
    constexpr Classes() {
        for (int c : {' ', '\t', '\n', '\v', '\f', '\r'}) of[c] = kBlank;
        of[static_cast<unsigned char>('"')] = kQuote;
        of[static_cast<unsigned char>('{')] = kOpenC;
        of[static_cast<unsigned char>('}')] = kCloseC;
        of[static_cast<unsigned char>('/')] = kSlash;
    }
};
constexpr Classes kClasses;

// The cast to unsigned char keeps bytes from 0x80 up at indexes 128 to 255 instead of negative
// ones.
inline std::uint8_t ClassOf(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }

// An unquoted token ends at a blank, a quote or a brace.
inline bool EndsUnquoted(char c) {
    // A slash does not end an unquoted token, so a/b stays one token; "//" opens a comment only
    // where a token starts. Brackets are kText, so a condition such as [$WIN32] is read as one
    // unquoted token.
    const std::uint8_t k = ClassOf(c);
    return k != kText && k != kSlash;
}

#if defined(__SSE2__)
// Sixteen bytes at a time where sixteen are left; config.vdf is mostly runs of TABs
// and quoted text, so these two loops are most of the reading.
std::size_t SkipBlanks(const char* p, std::size_t i, std::size_t n) {
    // Sixteen bytes are tested at once against the same blank set ClassOf uses: the space, and TAB
    // through CR (9 to 13).
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i four = _mm_set1_epi8(4);
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Subtracting TAB maps 9..13 to 0..4; bytes below TAB wrap to high values.
        const __m128i control = _mm_sub_epi8(v, tab);  // TAB to CR become 0 to 4
        // min(control, 4) == control holds just where control <= 4 unsigned. Example: LF (10)
        // gives 1, and min(1, 4) = 1, so blank; 'A' (65) gives 56, and min(56, 4) = 4, so not
        // blank.
        const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, space),
                                           _mm_cmpeq_epi8(_mm_min_epu8(control, four), control));
        // The mask has a 1 for each blank lane; inverting it and keeping 16 bits leaves the
        // non-blank lanes, and ctz gives the first.
        const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
        if (other) return i + static_cast<std::size_t>(__builtin_ctz(other));
        i += 16;
    }
    while (i < n && ClassOf(p[i]) == kBlank) ++i;
    return i;
}

std::size_t FindQuote(const char* p, std::size_t j, std::size_t n) {
    const __m128i quote = _mm_set1_epi8('"');
    while (j + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
        const unsigned hit = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)));
        // Returns n when no quote is left, as the memchr version does.
        if (hit) return j + static_cast<std::size_t>(__builtin_ctz(hit));
        j += 16;
    }
    while (j < n && p[j] != '"') ++j;
    return j;
}
#else
std::size_t SkipBlanks(const char* p, std::size_t i, std::size_t n) {
    while (i < n && ClassOf(p[i]) == kBlank) ++i;
    return i;
}

std::size_t FindQuote(const char* p, std::size_t j, std::size_t n) {
    // j may equal n: memchr then searches zero bytes and gives null, so the result is n.
    const void* q = std::memchr(p + j, '"', n - j);
    return q ? static_cast<std::size_t>(static_cast<const char*>(q) - p) : n;
}
#endif

// The closing quote of the string whose opening quote is at open, or npos. A
// backslash takes the byte after it, so a quote closes the string when the run of
// backslashes right before it has even length.
std::size_t ClosingQuote(const char* p, std::size_t open, std::size_t n) {
    std::size_t j = open + 1;
    for (;;) {
        j = FindQuote(p, j, n);
        // An unterminated string gives npos; Read then breaks at its opening quote, so the rest of
        // the text becomes trailing bytes.
        if (j == n) return std::string_view::npos;
        std::size_t run = 0;
        while (p[j - 1 - run] == '\\') ++run;
        if (run % 2 == 0) return j;
        ++j;
    }
}

bool IsDirective(std::string_view token) {
    return SameKey(token, "#include") || SameKey(token, "#base");
}

}  // namespace

KvReader::KvReader(std::string_view bytes) : bytes_(bytes) {
    // Content stops at the first NUL; what follows is never tokenized. memchr is skipped on an
    // empty view.
    const void* nul = bytes.empty() ? nullptr : std::memchr(bytes.data(), '\0', bytes.size());
    contentEnd_ =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()) : bytes.size();
    // A UTF-8 byte order mark is looked for only before the NUL and is skipped, not tokenized.
    if (contentEnd_ >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) contentBegin_ = 3;
    state_.pos = contentBegin_;
}

// Resumes reading from a saved state and saved content bounds, without reading the text from its
// start.
KvReader::KvReader(std::string_view bytes, const KvReaderState& state, std::size_t contentEnd,
                   std::size_t contentBegin)
    : bytes_(bytes), contentBegin_(contentBegin), contentEnd_(contentEnd), state_(state) {}

// The token takes the depth as it stands when Token is called: Read calls it before raising the
// depth for an open and after lowering it for a close, so a block's open and close carry the same
// depth. pos moves to end, so the next read starts after the token.
inline KvToken KvReader::Token(KvTokenKind kind, KvRole role, std::size_t begin, std::size_t end) {
    KvToken token;
    token.kind = kind;
    token.role = role;
    token.begin = begin;
    token.end = end;
    token.depth = state_.depth;
    state_.pos = end;
    return token;
}

// The text stops fitting the grammar at at: close what is open, then the rest.
KvToken KvReader::Break(std::size_t at) {
    // Everything from at to the end of the content becomes the trailing token, after zero-width
    // closes for the blocks still open.
    state_.trailing = at;
    state_.pos = at;
    state_.expect = KvReaderState::Expect::kClosing;
    return Closing();
}

// After the tree: the closes of the blocks left open, the trailing bytes, the end.
KvToken KvReader::Closing() {
    using Expect = KvReaderState::Expect;
    const std::size_t n = contentEnd_;
    KvToken token;
    token.begin = token.end = n;
    if (state_.expect == Expect::kClosing) {
        // Each call closes one open block with a zero-width close at trailing. Example: at depth 2
        // the next two calls give closes at depths 1 and 0, then the trailing token, then the end.
        if (state_.depth > 0) {
            --state_.depth;
            token.kind = KvTokenKind::kClose;
            token.role = KvRole::kClose;
            token.begin = token.end = state_.trailing;
            token.depth = state_.depth;
            return token;
        }
        state_.expect = Expect::kTrailing;
    }
    if (state_.expect == Expect::kTrailing) {
        state_.expect = Expect::kEnd;
        const std::size_t i = SkipBlanks(bytes_.data(), state_.trailing, n);
        // Trailing bytes that are all blank give no token: the end comes next.
        if (i < n) return Token(KvTokenKind::kTrailing, KvRole::kTrailing, i, n);
    }
    // expect stays kEnd, so every later call gives the end token again.
    state_.pos = n;
    return token;  // kEnd
}

#if defined(__GNUC__)
// Forces Read inline into both Next and the NextWanted loop.
#define KV_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define KV_ALWAYS_INLINE inline
#endif

KV_ALWAYS_INLINE KvToken KvReader::Read() {
    using Expect = KvReaderState::Expect;
    // Once closing has begun, no more bytes are read as tokens.
    if (state_.expect >= Expect::kClosing) return Closing();
    const char* const p = bytes_.data();
    const std::size_t n = contentEnd_;
    const std::size_t i = SkipBlanks(p, state_.pos, n);
    if (i == n) {
        // The text ends: blocks left open are closed here.
        state_.pos = n;
        // Only blanks are left, so trailing is n and no trailing token follows the closes.
        state_.trailing = n;
        state_.expect = Expect::kClosing;
        return Closing();
    }

    KvTokenKind kind;
    std::size_t end;
    switch (ClassOf(p[i])) {
        case kQuote:
            end = ClosingQuote(p, i, n);
            if (end == std::string_view::npos) return Break(i);
            ++end;
            kind = KvTokenKind::kQuoted;
            break;
        case kOpenC:
            kind = KvTokenKind::kOpen;
            end = i + 1;
            break;
        case kCloseC:
            kind = KvTokenKind::kClose;
            end = i + 1;
            break;
        case kSlash:
            // A comment runs up to the LF, which is not part of it; a single slash falls through
            // and starts unquoted text.
            if (i + 1 < n && p[i + 1] == '/') {
                const void* lf = std::memchr(p + i, '\n', n - i);
                end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : n;
                return Token(KvTokenKind::kComment, KvRole::kComment, i, end);
            }
            [[fallthrough]];
        default: {
            end = i;
            bool bracket = false;
            kind = KvTokenKind::kUnquoted;
            // A '[' followed later in the token by ']' makes a condition: [$WIN32] and x[y] are
            // conditions, a]b[ stays unquoted.
            for (; end < n && !EndsUnquoted(p[end]); ++end) {
                if (p[end] == '[') {
                    bracket = true;
                } else if (p[end] == ']' && bracket) {
                    kind = KvTokenKind::kCondition;
                }
            }
            break;
        }
    }

    switch (state_.expect) {
        case Expect::kAfterValue:
            // A condition after a value belongs to that pair; after the root's value it ends the
            // tree, so what follows is trailing.
            if (kind == KvTokenKind::kCondition) {
                state_.expect = state_.depth == 0 ? Expect::kClosing : Expect::kKey;
                state_.trailing = end;
                return Token(kind, KvRole::kValueCondition, i, end);
            }
            // At depth 0 nothing but a condition may follow the root's value.
            if (state_.depth == 0) return Break(i);
            state_.expect = Expect::kKey;
            [[fallthrough]];
        case Expect::kKey:
            if (kind == KvTokenKind::kOpen) return Break(i);
            if (kind == KvTokenKind::kClose) {
                if (state_.depth == 0) return Break(i);
                --state_.depth;
                KvToken close = Token(kind, KvRole::kClose, i, end);
                // Closing the root block ends the tree; trailing bytes start right after its '}'.
                if (state_.depth == 0) {
                    state_.expect = Expect::kClosing;
                    state_.trailing = end;
                }
                return close;
            }
            // Only one root key is read. Before it, an unquoted #include or #base (any letter
            // case) is taken with the rest of its line, up to the LF, and does not count as the
            // root.
            if (state_.depth == 0) {
                if (state_.rootRead) return Break(i);
                if (kind == KvTokenKind::kUnquoted && IsDirective(bytes_.substr(i, end - i))) {
                    const void* lf = std::memchr(p + i, '\n', n - i);
                    end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : n;
                    return Token(KvTokenKind::kDirective, KvRole::kDirective, i, end);
                }
                state_.rootRead = true;
            }
            state_.expect = Expect::kAfterKey;
            return Token(kind, KvRole::kKey, i, end);
        case Expect::kAfterKey:
        case Expect::kAfterKeyCond:
            if (kind == KvTokenKind::kCondition) {
                // A key takes at most one condition; a second one breaks.
                if (state_.expect == Expect::kAfterKeyCond) return Break(i);
                state_.expect = Expect::kAfterKeyCond;
                return Token(kind, KvRole::kKeyCondition, i, end);
            }
            if (kind == KvTokenKind::kOpen) {
                // An open at kKvMaxDepth breaks, so depth never goes past the limit.
                if (state_.depth == kKvMaxDepth) return Break(i);
                KvToken open = Token(kind, KvRole::kOpen, i, end);
                ++state_.depth;
                state_.expect = Expect::kKey;
                return open;
            }
            // A close right after a key leaves that key without a value, so it breaks.
            if (kind == KvTokenKind::kClose) return Break(i);
            state_.expect = Expect::kAfterValue;
            if (state_.depth == 0) state_.trailing = end;
            return Token(kind, KvRole::kValue, i, end);
        default:
            return Break(i);
    }
}

KvToken KvReader::Next() {
    // before_ keeps the state as it was before this token.
    before_ = state_;
    return Read();
}

KvToken KvReader::NextWanted(const Wanted& wanted) {
    for (;;) {
        // Plain stretches (quoted keys and values, braces, blanks) are stepped over
        // by the block stepper of keyvalues_plain_impl.h, built for the processor.
        plain::ChosenStepper()(bytes_.data(), contentEnd_, wanted, &state_);
        // The state field by field: a copy of the whole, just written field by
        // field, would stall on every token.
        const std::size_t pos = state_.pos;
        const std::size_t trailing = state_.trailing;
        const int depth = state_.depth;
        const KvReaderState::Expect expect = state_.expect;
        const bool rootRead = state_.rootRead;
        // The fields are saved before Read so before_ can be set to the state just before the
        // token that is returned, not before the tokens passed over.
        const KvToken t = Read();
        bool want;
        switch (t.role) {
            case KvRole::kKey: {
                const std::size_t length = t.end - t.begin;  // quotes included
                const std::size_t text = t.kind == KvTokenKind::kQuoted ? length - 2 : length;
                // A key is wanted when it is shallow enough, when its text length, quotes left
                // out, equals keyLength, or when it is at least minKeyLength long and, if
                // longKeyHolds is set, contains it. Example: the quoted key "cm" spans 4 bytes,
                // its text 2, so keyLength 2 takes it.
                want = t.depth <= wanted.maxKeyDepth || text == wanted.keyLength ||
                       (text >= wanted.minKeyLength &&
                        (wanted.longKeyHolds == 0 ||
                         t.Text(bytes_).find(wanted.longKeyHolds) != std::string_view::npos));
                break;
            }
            case KvRole::kClose:
                // Closes are wanted only at depth maxCloseDepth or less.
                want = t.depth <= wanted.maxCloseDepth;
                break;
            case KvRole::kValue:
            case KvRole::kOpen:
            case KvRole::kComment:
            case KvRole::kKeyCondition:
            case KvRole::kValueCondition:
            case KvRole::kDirective:
                want = false;
                break;
            default:
                // The trailing token and any role not listed above are returned.
                want = true;
        }
        if (want) {
            before_.pos = pos;
            before_.trailing = trailing;
            before_.depth = depth;
            before_.expect = expect;
            before_.rootRead = rootRead;
            return t;
        }
    }
}

bool SameKey(std::string_view a, std::string_view b) { return gbk::EqualsAsciiNoCase(a, b); }

// Terms are $NAME, optionally preceded by '!', joined by && or ||. WIN32 and WINDOWS are true,
// OSX, LINUX and POSIX false, any other name unknown.
KvCondition OnWindows(std::string_view condition) {
    if (condition.size() < 2 || condition.front() != '[' || condition.back() != ']') {
        return KvCondition::kUnknown;
    }
    std::string_view rest = condition.substr(1, condition.size() - 2);
    bool parsed = true;
    auto term = [&rest, &parsed]() -> KvCondition {
        bool negate = false;
        if (!rest.empty() && rest.front() == '!') {
            negate = true;
            rest.remove_prefix(1);
        }
        // The name runs from after '$' to the next & or |; n == 1 means a lone '$', or nothing,
        // and the parse fails.
        std::size_t n = 1;
        while (n < rest.size() && rest[n] != '&' && rest[n] != '|') ++n;
        if (rest.empty() || rest.front() != '$' || n == 1) {
            parsed = false;
            return KvCondition::kUnknown;
        }
        const std::string_view name = rest.substr(1, n - 1);
        rest.remove_prefix(n);
        KvCondition value = KvCondition::kUnknown;
        if (SameKey(name, "WIN32") || SameKey(name, "WINDOWS")) value = KvCondition::kTrue;
        if (SameKey(name, "OSX") || SameKey(name, "LINUX") || SameKey(name, "POSIX")) {
            value = KvCondition::kFalse;
        }
        // A negated unknown stays unknown: [!$WIN32] is false, [!$FOO] unknown.
        if (negate && value != KvCondition::kUnknown) {
            value = value == KvCondition::kTrue ? KvCondition::kFalse : KvCondition::kTrue;
        }
        return value;
    };
    KvCondition value = term();
    // Terms are combined left to right with no precedence. Example: [$OSX&&$FOO||$WIN32] gives
    // false && unknown = false, then false || true = true.
    while (parsed && !rest.empty()) {
        const bool both = rest.substr(0, 2) == "&&";
        // A lone '&' or '|', or any other separator, makes the whole condition unknown.
        if (!both && rest.substr(0, 2) != "||") return KvCondition::kUnknown;
        rest.remove_prefix(2);
        const KvCondition next = term();
        if (both) {
            if (value == KvCondition::kFalse || next == KvCondition::kFalse) {
                value = KvCondition::kFalse;
            } else if (value == KvCondition::kUnknown || next == KvCondition::kUnknown) {
                value = KvCondition::kUnknown;
            }
        } else {
            if (value == KvCondition::kTrue || next == KvCondition::kTrue) {
                value = KvCondition::kTrue;
            } else if (value == KvCondition::kUnknown || next == KvCondition::kUnknown) {
                value = KvCondition::kUnknown;
            }
        }
    }
    // A term that fails to parse makes the result unknown, whatever the earlier terms gave; []
    // fails at its first term.
    return parsed ? value : KvCondition::kUnknown;
}

}  // namespace steam
