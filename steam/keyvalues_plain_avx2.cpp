// The plain stepper for processors with AVX2, BMI1, POPCNT and carry-less multiplication
// (built with those instructions; called only where the processor has them):
// thirty-two bytes at a time, and the running parity of a mask in one instruction.
#include <immintrin.h>

#include "steam/keyvalues_plain.h"
#include "steam/keyvalues_plain_impl.h"

namespace steam::plain {
namespace {

struct Avx2 {
    static std::uint64_t Bits(__m256i match, int shift) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(match)))
               << shift;
    }

    static BlockMasks Masks(const char* block, char heldByte) {
        const __m256i quote = _mm256_set1_epi8('"');
        const __m256i backslash = _mm256_set1_epi8('\\');
        const __m256i open = _mm256_set1_epi8('{');
        const __m256i close = _mm256_set1_epi8('}');
        const __m256i space = _mm256_set1_epi8(' ');
        const __m256i tab = _mm256_set1_epi8('\t');
        const __m256i four = _mm256_set1_epi8(4);
        const __m256i held = _mm256_set1_epi8(heldByte);
        BlockMasks m{0, 0, 0, 0, 0, 0};
        __m256i backslashes[2];
        for (int k = 0; k < 2; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * k));
            const __m256i control = _mm256_sub_epi8(v, tab);  // TAB to CR become 0 to 4
            const __m256i blank =
                _mm256_or_si256(_mm256_cmpeq_epi8(v, space),
                                _mm256_cmpeq_epi8(_mm256_min_epu8(control, four), control));
            const __m256i quotes = _mm256_cmpeq_epi8(v, quote);
            const __m256i opens = _mm256_cmpeq_epi8(v, open);
            const __m256i braces = _mm256_or_si256(opens, _mm256_cmpeq_epi8(v, close));
            m.quote |= Bits(quotes, 32 * k);
            m.brace |= Bits(braces, 32 * k);
            m.open |= Bits(opens, 32 * k);
            m.held |= Bits(_mm256_cmpeq_epi8(v, held), 32 * k);
            m.other |= Bits(_mm256_or_si256(_mm256_or_si256(blank, quotes), braces), 32 * k);
            backslashes[k] = _mm256_cmpeq_epi8(v, backslash);
        }
        m.other = ~m.other;
        // Backslashes are rare: their mask is made only for a block that has one.
        const __m256i any = _mm256_or_si256(backslashes[0], backslashes[1]);
        if (!_mm256_testz_si256(any, any)) {
            m.backslash = Bits(backslashes[0], 0) | Bits(backslashes[1], 32);
        }
        return m;
    }

    static int Popcount(std::uint64_t x) { return __builtin_popcountll(x); }

    // Bit i set where an odd number of bits at or below i are set in x: x times a
    // word of ones, carry-less.
    static std::uint64_t PrefixXor(std::uint64_t x) {
        const __m128i product = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(x)),
                                                     _mm_set1_epi8(-1), 0);
#if defined(__x86_64__)
        return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
#else
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(product)) |
               static_cast<std::uint64_t>(
                   static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(product, 4))))
                   << 32;
#endif
    }
};

}  // namespace

void StepAvx2(const char* text, std::size_t n, const KvReader::Wanted& wanted,
              KvReaderState* state) {
    impl::Step<Avx2>(text, n, wanted, state);
}

}  // namespace steam::plain
