// libFuzzer target for the CM greeting reader: the bytes a server sends, fed to
// GreetingReader in random pieces, mostly no larger than it wants (as the prober
// reads), sometimes larger (of which it must take no byte past the greeting).
// After every piece:
//   - its verdict is CheckGreeting's on exactly the bytes it took;
//   - a verdict came with the last byte taken, not later (the bytes before it were
//     still undecided), and after it nothing more is wanted or taken;
//   - while undecided it took all it was offered, and what it wants ends at the
//     header's end or at the frame's end as the header announced: never a byte
//     past the greeting;
//   - a stream that ends undecided was taken whole.
//
// Input: the stream, then (at the end) 8 bytes that seed the piece sizes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "steam/cm_probe.h"

namespace {

using steam::GreetingCheck;

void Fail(const char* what) {
    std::fprintf(stderr, "cm_greeting_fuzz: %s\n", what);
    std::abort();
}

// Piece sizes: mostly small (a trickle, the header split anywhere), sometimes large.
class Pieces {
  public:
    explicit Pieces(std::uint64_t seed) : state_(seed | 1) {}
    std::size_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        const unsigned pick = static_cast<unsigned>(state_ >> 32);
        switch (pick & 3) {
            case 0:
                return 1;
            case 1:
                return 1 + (pick >> 2) % 9;
            case 2:
                return 1 + (pick >> 2) % 300;
            default:
                return 1 + (pick >> 2) % 70000;
        }
    }
    // Whether this read offers more than the reader wants.
    bool Overfeed() const { return (state_ >> 20 & 7) == 0; }

  private:
    std::uint64_t state_;
};

std::uint32_t AnnouncedBody(std::string_view taken) {
    std::uint32_t body = 0;
    for (int i = 3; i >= 0; --i) body = body << 8 | static_cast<unsigned char>(taken[i]);
    return body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    Pieces pieces(provider.ConsumeIntegral<std::uint64_t>());
    const std::string stream = provider.ConsumeRemainingBytesAsString();

    steam::GreetingReader reader;
    std::size_t taken = 0;
    while (taken < stream.size()) {
        const std::size_t wanted = reader.Wanted();
        if ((wanted == 0) != (reader.State() != GreetingCheck::kIncomplete)) {
            Fail("wants bytes after its verdict, or none before it");
        }
        std::size_t offer = std::min(pieces.Next(), stream.size() - taken);
        if (!pieces.Overfeed()) offer = std::min(offer, std::max<std::size_t>(wanted, 1));
        const std::size_t took = reader.Take(std::string_view(stream).substr(taken, offer));
        if (took > offer) Fail("took more than it was offered");
        taken += took;
        const std::string_view prefix = std::string_view(stream).substr(0, taken);
        const GreetingCheck state = reader.State();
        if (state != steam::CheckGreeting(prefix)) Fail("verdict differs from CheckGreeting");
        if (state == GreetingCheck::kIncomplete) {
            if (took != offer) Fail("left bytes while undecided");
            // What it wants next reaches exactly to the end of the header, or of the
            // frame the header announced.
            const std::size_t end = taken < steam::kGreetingHeaderSize
                                        ? steam::kGreetingHeaderSize
                                        : steam::kGreetingHeaderSize + AnnouncedBody(prefix);
            if (taken + reader.Wanted() != end) Fail("wants other than the rest of the frame");
        } else {
            if (taken == 0 ||
                steam::CheckGreeting(prefix.substr(0, taken - 1)) != GreetingCheck::kIncomplete) {
                Fail("read on past the byte that decided");
            }
            if (reader.Wanted() != 0) Fail("wants more after its verdict");
            if (state == GreetingCheck::kGreeting &&
                taken != steam::kGreetingHeaderSize + AnnouncedBody(prefix)) {
                Fail("a greeting that is not exactly one frame");
            }
            break;
        }
    }
    if (reader.State() == GreetingCheck::kIncomplete && taken != stream.size()) {
        Fail("stopped undecided before the stream's end");
    }
    // Offered nothing more, a decided reader takes nothing.
    if (reader.State() != GreetingCheck::kIncomplete && reader.Take(stream) != 0) {
        Fail("took bytes after its verdict");
    }
    return 0;
}
