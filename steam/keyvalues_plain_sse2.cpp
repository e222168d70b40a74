// The plain stepper for every processor the program runs on: SSE2, sixteen bytes at
// a time.
#include <emmintrin.h>

#include "steam/keyvalues_plain.h"
#include "steam/keyvalues_plain_impl.h"

namespace steam::plain {
namespace {

// Policy for impl::Step: a 64-byte block's masks come from four 16-byte loads, and popcount and
// prefix parity are done with plain integer arithmetic.
struct Sse2 {
    static std::uint64_t Bits(__m128i match, int shift) {
        // The movemask gives 16 bits, one per byte; shifting by 16 * k puts them at that chunk's
        // place in the 64-bit mask.
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(match))) << shift;
    }

    static BlockMasks Masks(const char* block, char heldByte) {
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i open = _mm_set1_epi8('{');
        const __m128i close = _mm_set1_epi8('}');
        const __m128i space = _mm_set1_epi8(' ');
        const __m128i tab = _mm_set1_epi8('\t');
        const __m128i four = _mm_set1_epi8(4);
        const __m128i held = _mm_set1_epi8(heldByte);
        BlockMasks m{0, 0, 0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
            // The subtraction wraps, so bytes below TAB become large; min with 4 leaves control
            // unchanged only for TAB, LF, VT, FF and CR (9 to 13).
            const __m128i control = _mm_sub_epi8(v, tab);  // TAB to CR become 0 to 4
            const __m128i blank = _mm_or_si128(
                _mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(_mm_min_epu8(control, four), control));
            const __m128i quotes = _mm_cmpeq_epi8(v, quote);
            const __m128i opens = _mm_cmpeq_epi8(v, open);
            const __m128i braces = _mm_or_si128(opens, _mm_cmpeq_epi8(v, close));
            m.quote |= Bits(quotes, 16 * k);
            m.brace |= Bits(braces, 16 * k);
            m.open |= Bits(opens, 16 * k);
            m.held |= Bits(_mm_cmpeq_epi8(v, held), 16 * k);
            m.other |= Bits(_mm_or_si128(_mm_or_si128(blank, quotes), braces), 16 * k);
            // The backslash mask is built for every block here, with no test for whether one is
            // present.
            m.backslash |= Bits(_mm_cmpeq_epi8(v, backslash), 16 * k);
        }
        // Inverted, so other marks bytes that are neither blank, quote nor brace.
        m.other = ~m.other;
        return m;
    }

    static int Popcount(std::uint64_t x) {
        // Bit counts are summed per pair, then per nibble, then per byte; the multiply adds every
        // byte's count into the top byte. Example: x = 0b1011 gives 3.
        x -= (x >> 1) & 0x5555555555555555u;
        x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        return static_cast<int>((x * 0x0101010101010101u) >> 56);
    }

    // Bit i set where an odd number of bits at or below i are set in x.
    static std::uint64_t PrefixXor(std::uint64_t x) {
        // Each doubling shift widens the span folded in; after the shift by 32, bit i is the
        // parity of all bits at or below i. Example: x = 0b0100 sets bits 2 to 63.
        x ^= x << 1;
        x ^= x << 2;
        x ^= x << 4;
        x ^= x << 8;
        x ^= x << 16;
        x ^= x << 32;
        return x;
    }
};

}  // namespace

void StepSse2(const char* text, std::size_t n, const KvReader::Wanted& wanted,
              KvReaderState* state) {
    impl::Step<Sse2>(text, n, wanted, state);
}

Stepper ChosenStepper() {
    // Read once; the processor does not change.
    static const Stepper chosen =
        (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("popcnt"))
            ? StepAvx2
            : StepSse2;
    return chosen;
}

}  // namespace steam::plain
