// The plain stepper for processors with AVX2, BMI1 and carry-less multiplication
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

    static BlockMasks Masks(const char* block) {
        const __m256i quote = _mm256_set1_epi8('"');
        const __m256i backslash = _mm256_set1_epi8('\\');
        const __m256i open = _mm256_set1_epi8('{');
        const __m256i close = _mm256_set1_epi8('}');
        const __m256i space = _mm256_set1_epi8(' ');
        const __m256i tab = _mm256_set1_epi8('\t');
        const __m256i four = _mm256_set1_epi8(4);
        BlockMasks m{0, 0, 0, 0, 0};
        for (int k = 0; k < 2; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * k));
            const __m256i control = _mm256_sub_epi8(v, tab);  // TAB to CR become 0 to 4
            const __m256i blank =
                _mm256_or_si256(_mm256_cmpeq_epi8(v, space),
                                _mm256_cmpeq_epi8(_mm256_min_epu8(control, four), control));
            const __m256i opens = _mm256_cmpeq_epi8(v, open);
            m.quote |= Bits(_mm256_cmpeq_epi8(v, quote), 32 * k);
            m.backslash |= Bits(_mm256_cmpeq_epi8(v, backslash), 32 * k);
            m.brace |= Bits(_mm256_or_si256(opens, _mm256_cmpeq_epi8(v, close)), 32 * k);
            m.open |= Bits(opens, 32 * k);
            m.blank |= Bits(blank, 32 * k);
        }
        return m;
    }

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
