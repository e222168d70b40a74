// Stepping over the plain stretches of a KeyValues text: keys and values in quotes,
// braces and blanks, read 64 bytes at a time from bit masks. The reader's
// NextWanted uses it; it is built twice, for SSE2 and for AVX2, and the reader takes
// the one the processor can run.
#pragma once

#include <cstddef>

#include "steam/keyvalues.h"

namespace steam::plain {

// Steps from *state (between two tokens of text[0, n), blocks open) over the tokens
// that NextWanted would pass over, and stops in front of the first that it would
// give, or of anything that is not plain (see keyvalues_plain_impl.h); *state is
// then the reading's state there.
using Stepper = void (*)(const char* text, std::size_t n, const KvReader::Wanted& wanted,
                         KvReaderState* state);

void StepSse2(const char* text, std::size_t n, const KvReader::Wanted& wanted,
              KvReaderState* state);
void StepAvx2(const char* text, std::size_t n, const KvReader::Wanted& wanted,
              KvReaderState* state);

// StepAvx2 where the processor has AVX2 (with BMI1, POPCNT and carry-less multiplication),
// else StepSse2.
Stepper ChosenStepper();

}  // namespace steam::plain
