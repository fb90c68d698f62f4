#pragma once

// Every line passes through here: the searches look at eight bytes a step
// (sixteen where the processor has the instructions), finding all the values
// sought in the one pass; the short copies, such as a face's indices, go
// byte by byte, without a call.

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace b3d {

constexpr uint64_t kEveryByte = 0x0101010101010101u;

/// Eight bytes from `at`, the first of them in the lowest byte.
inline uint64_t LoadWord(const uint8_t* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

/// Copies `count` bytes between two places that do not overlap.
inline void CopyBytes(uint8_t* to, const uint8_t* from, int count) {
  assert(count >= 0);
  if (count <= 8) {
    for (int i = 0; i < count; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, static_cast<size_t>(count));
  }
}

/// Copies `count` bytes, most often a few: 16 of them are copied in one
/// step without a call, so up to 15 bytes past the end are read from `from`
/// and written to `to`; a longer rest is copied after.
inline void CopyShort(uint8_t* to, const uint8_t* from, int count) {
  assert(count >= 0);
  std::memcpy(to, from, 16);
  if (count > 16) std::memcpy(to + 16, from + 16, static_cast<size_t>(count - 16));
}

/// Copies `count` bytes, 64 in a step without a call, one step at least:
/// up to 64 bytes past the end are read from `from` and written to `to`.
/// The two places may overlap only where `to` lies 64 bytes or more below
/// `from`: each step then writes below what the next ones read.
inline void CopyInSteps(uint8_t* to, const uint8_t* from, int count) {
  assert(count >= 0);
  int done = 0;
  do {
    std::memcpy(to + done, from + done, 64);
    done += 64;
  } while (done < count);
}

/// The high bit of each byte of `word` that equals `c`, and of no other.
inline uint64_t BytesEqualTo(uint64_t word, uint8_t c) {
  constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;
  uint64_t x = word ^ (c * kEveryByte);  // a zero byte where word has c
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

/// The fewer than eight bytes of [from, to) in the low bytes, zeros above
/// them. The bytes before `from` from `readable` on may be read: with eight
/// of them, one load does it.
inline uint64_t LoadTail(const uint8_t* from, const uint8_t* to, const uint8_t* readable) {
  int count = static_cast<int>(to - from);
  assert(count >= 0 && count < 8 && readable <= from);
  if (count == 0) return 0;
  if (to - readable >= 8) return LoadWord(to - 8) >> (8 * (8 - count));
  uint64_t word = 0;
  for (int i = count - 1; i >= 0; --i) word = (word << 8) | from[i];
  return word;
}

/// The offset of the byte that the lowest flag in `flags` marks.
inline int FirstFlagged(uint64_t flags) { return std::countr_zero(flags) / 8; }

/// How many bytes `flags` marks: their ones, summed into the top byte by
/// one multiplication (a population count instruction is not everywhere).
inline int CountFlagged(uint64_t flags) { return static_cast<int>(((flags >> 7) * kEveryByte) >> 56); }

/// The first byte in [from, to) that equals a, b or c (none of them 0);
/// `to` when there is none. Reads nothing outside [readable, to).
inline const uint8_t* FindAnyOf(const uint8_t* from, const uint8_t* to, uint8_t a, uint8_t b,
                                uint8_t c, const uint8_t* readable) {
  assert(a != 0 && b != 0 && c != 0 && readable <= from && from <= to);
#if defined(__SSE2__)
  // Sixteen bytes a step where the processor has the instructions for it.
  const __m128i as = _mm_set1_epi8(static_cast<char>(a));
  const __m128i bs = _mm_set1_epi8(static_cast<char>(b));
  const __m128i cs = _mm_set1_epi8(static_cast<char>(c));
  auto found = [&](const uint8_t* at) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i equal = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, as), _mm_cmpeq_epi8(bytes, bs)),
                                 _mm_cmpeq_epi8(bytes, cs));
    return static_cast<unsigned>(_mm_movemask_epi8(equal));
  };
  for (; to - from >= 16; from += 16) {
    if (unsigned flags = found(from)) return from + std::countr_zero(flags);
  }
  if (from < to && to - readable >= 16) {  // the last sixteen bytes, those seen shifted out
    unsigned flags = found(to - 16) >> (16 - (to - from));
    return flags != 0 ? from + std::countr_zero(flags) : to;
  }
#endif
  auto found_in = [&](uint64_t word) {
    return BytesEqualTo(word, a) | BytesEqualTo(word, b) | BytesEqualTo(word, c);
  };
  for (; to - from >= 8; from += 8) {
    if (uint64_t flags = found_in(LoadWord(from))) return from + FirstFlagged(flags);
  }
  uint64_t flags = found_in(LoadTail(from, to, readable));
  return flags != 0 ? from + FirstFlagged(flags) : to;
}

/// The 64 bytes from `at` as a mask, bit i for byte i, set where the byte
/// is a, b or c: one look at a whole short line. A class of fewer values
/// repeats one of them. Which bytes are looked for is the caller's: the
/// line ends for the line files, a format's blanks and separators for the
/// mirror.
inline uint64_t BytesAmong(const uint8_t* at, uint8_t a, uint8_t b, uint8_t c) {
  uint64_t mask = 0;
#if defined(__SSE2__)
  const __m128i as = _mm_set1_epi8(static_cast<char>(a));
  const __m128i bs = _mm_set1_epi8(static_cast<char>(b));
  const __m128i cs = _mm_set1_epi8(static_cast<char>(c));
  for (int part = 0; part < 4; ++part) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
    __m128i equal = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, as), _mm_cmpeq_epi8(bytes, bs)),
                                 _mm_cmpeq_epi8(bytes, cs));
    mask |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(equal))) << (16 * part);
  }
#else
  for (int i = 0; i < 64; ++i) {
    if (at[i] == a || at[i] == b || at[i] == c) mask |= uint64_t{1} << i;
  }
#endif
  return mask;
}

/// Masks over 64 bytes, bit i for byte i: every bit from `i` on, every bit
/// below `i` (none and all for `i` of 64 or more), the lowest and the
/// highest bit set. The last two are asked only of a mask that has one,
/// which spares the processor's test for none.
/// Made by a shift, without a branch (line lengths on either side of 64
/// come mixed): the masks of a line are worked out one from another, each
/// waiting for the one before, and a shift is ready in fewer cycles than a
/// load from a table of them, which took 1.5 percent more of a CSV run.
inline uint64_t Below(int i) {
  assert(i >= 0);
  uint64_t bits = (uint64_t{1} << (i & 63)) - 1;
  return i < 64 ? bits : ~uint64_t{0};
}
inline uint64_t From(int i) { return ~Below(i); }
inline int Lowest(uint64_t bits) {
  assert(bits != 0);
  return __builtin_ctzll(bits);
}
inline int Highest(uint64_t bits) {
  assert(bits != 0);
  return 63 - __builtin_clzll(bits);
}

/// FindAnyOf where the 16 bytes past `to` may be read too: whole steps of
/// 16 to the end, the bytes past it masked off.
inline const uint8_t* FindAnyOfPadded(const uint8_t* from, const uint8_t* to, uint8_t a, uint8_t b,
                                      uint8_t c) {
  assert(from <= to);
#if defined(__SSE2__)
  const __m128i as = _mm_set1_epi8(static_cast<char>(a));
  const __m128i bs = _mm_set1_epi8(static_cast<char>(b));
  const __m128i cs = _mm_set1_epi8(static_cast<char>(c));
  for (;; from += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    __m128i equal = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, as), _mm_cmpeq_epi8(bytes, bs)),
                                 _mm_cmpeq_epi8(bytes, cs));
    unsigned flags = static_cast<unsigned>(_mm_movemask_epi8(equal));
    long left = to - from;
    if (left < 16) flags &= (1u << (left > 0 ? left : 0)) - 1;
    if (flags != 0) return from + std::countr_zero(flags);
    if (left <= 16) return to;
  }
#else
  return FindAnyOf(from, to, a, b, c, from);
#endif
}

/// The byte after the `count`th (1 or more) `separator` in [from, to), as
/// long as no `stop` comes before it; nullptr when there is none. Neither
/// value is 0. Reads nothing outside [readable, to).
inline const uint8_t* AfterNth(const uint8_t* from, const uint8_t* to, int count,
                               uint8_t separator, uint8_t stop, const uint8_t* readable) {
  assert(count >= 1 && separator != 0 && stop != 0 && readable <= from);
  while (from < to) {
    bool whole = to - from >= 8;
    uint64_t word = whole ? LoadWord(from) : LoadTail(from, to, readable);
    uint64_t separators = BytesEqualTo(word, separator);
    uint64_t stops = BytesEqualTo(word, stop);
    if (stops != 0) separators &= (stops & -stops) - 1;  // only those before the stop
    int here = CountFlagged(separators);
    if (here >= count) {
      for (int i = 1; i < count; ++i) separators &= separators - 1;
      return from + FirstFlagged(separators) + 1;
    }
    if (stops != 0 || !whole) return nullptr;
    count -= here;
    from += 8;
  }
  return nullptr;
}

}  // namespace b3d
