#pragma once

#include <cstdint>

namespace b3d {

/// How many bytes a UTF-8 sequence that begins with `lead` has (2 to 4), or
/// 0 when `lead` begins none.
int Utf8SequenceLength(uint8_t lead);
/// Whether `count` bytes (at most the sequence's length) can still begin a
/// valid sequence: no overlong form, no surrogate, nothing above U+10FFFF.
bool Utf8ValidSoFar(const uint8_t* bytes, int count);
/// The code point of a whole valid sequence.
uint32_t Utf8Decode(const uint8_t* bytes, int count);
/// The length of the whole valid sequence at `bytes` (of `available`), or 0.
int Utf8SequenceAt(const uint8_t* bytes, int available);

}  // namespace b3d
