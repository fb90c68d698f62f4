/*
 * Turns UTF-16 and UTF-32 text into bytes in the manner of UTF-8 and back. Each unit is converted
 * by itself, with no check that it is a valid character: a surrogate half becomes three bytes of
 * its own and returns to UTF-16 as the same unit. ReadEncodingMark tells the encoding from the
 * first bytes, DecodeUnits converts a piece and reports how far it came, and UnitEncoder goes the
 * other way, holding an unfinished sequence between calls to Encode until Finish lets it go.
 */
#include "text/wide_text.h"

#include <initializer_list>

#include "text/byte_words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace b3d {
namespace {

bool IsWide16(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf16Le || encoding == TextEncoding::kUtf16Be;
}
bool IsBigEndian(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf16Be || encoding == TextEncoding::kUtf32Be;
}

// Reads as many bytes as UnitSize tells, which the caller must have. The bytes are widened to
// uint32_t before the shift, because 0x80 or more shifted by 24 would not fit in an int.
uint32_t LoadUnit(TextEncoding encoding, const uint8_t* at) {
  switch (encoding) {
    case TextEncoding::kUtf16Le: return at[0] | uint32_t{at[1]} << 8;
    case TextEncoding::kUtf16Be: return uint32_t{at[0]} << 8 | at[1];
    case TextEncoding::kUtf32Le:
      return at[0] | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
    case TextEncoding::kUtf32Be:
      return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
    case TextEncoding::kBytes: return at[0];
  }
  return at[0];
}

uint8_t Continuation(uint32_t value, int shift) {
  return static_cast<uint8_t>(0x80 | ((value >> shift) & 0x3F));
}

// The bytes that stand for one unit's value.
int PutValue(uint32_t value, uint8_t* out) {
  if (value < 0x80) {
    out[0] = static_cast<uint8_t>(value);
    return 1;
  }
  if (value < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | (value >> 6));
    out[1] = Continuation(value, 0);
    return 2;
  }
  if (value < 0x10000) {
    out[0] = static_cast<uint8_t>(0xE0 | (value >> 12));
    out[1] = Continuation(value, 6);
    out[2] = Continuation(value, 0);
    return 3;
  }
  if (value <= 0x10FFFF) {
    out[0] = static_cast<uint8_t>(0xF0 | (value >> 18));
    out[1] = Continuation(value, 12);
    out[2] = Continuation(value, 6);
    out[3] = Continuation(value, 0);
    return 4;
  }
  // Values above 0x10FFFF keep all their 32 bits, 2 in the lead and 6 in each of the five bytes
  // after it: 0x110000 becomes F8 80 84 90 80 80.
  out[0] = static_cast<uint8_t>(0xF8 | (value >> 30));
  for (int i = 1; i < 6; ++i) out[i] = Continuation(value, 6 * (5 - i));
  return 6;
}

// How many bytes the sequence that `lead` begins has; 1 for a byte below
// 0x80, and for one that begins nothing (a continuation byte found alone).
int SequenceLength(uint8_t lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  // Has to agree with the leads PutValue makes: F8 to FB begin six bytes, and no lead begins five.
  if (lead < 0xFC) return 6;
  return 1;  // never made: taken as the unit of its value
}

// Eight units of ASCII at a time, where the processor has the steps: the
// usual text of a UTF-16 object.
bool DecodeAsciiStep16(bool big_endian, const uint8_t* in, uint8_t* out) {
#if defined(__SSE2__)
  __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  // Swaps the two bytes of each unit, so that the one test below serves both orders.
  if (big_endian) units = _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
  __m128i high = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
  // A single unit of 0x80 or more refuses the whole step before anything is written, and
  // DecodeUnits then takes one unit by itself.
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) return false;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
  return true;
#else
  for (int half = 0; half < 2; ++half) {
    uint64_t word = LoadWord(in + 8 * half);
    uint64_t outside = big_endian ? 0x80FF80FF80FF80FFu : 0xFF80FF80FF80FF80u;
    if ((word & outside) != 0) return false;
  }
  for (int i = 0; i < 8; ++i) out[i] = in[2 * i + (big_endian ? 1 : 0)];
  return true;
#endif
}

}  // namespace

EncodingMark ReadEncodingMark(const uint8_t* bytes, int count, bool ended) {
  auto is = [&](std::initializer_list<uint8_t> mark) {
    int i = 0;
    for (uint8_t b : mark) {
      if (i == count || bytes[i] != b) return false;
      ++i;
    }
    return true;
  };
  // Whether more bytes could still make the 4-byte mark that begins so.
  auto could_become = [&](std::initializer_list<uint8_t> mark) {
    if (ended || count >= 4) return false;
    int i = 0;
    for (uint8_t b : mark) {
      if (i == count) return true;
      if (bytes[i] != b) return false;
      ++i;
    }
    return false;
  };
  EncodingMark mark;
  // FF FE may be the UTF-16 mark or the start of the UTF-32 one, so the answer waits for a byte
  // that differs, for four bytes, or for the end. FE FF needs no such wait once both bytes are
  // there; its two zeros only fill the list to four.
  if (could_become({0xFF, 0xFE, 0x00, 0x00}) || could_become({0x00, 0x00, 0xFE, 0xFF}) ||
      (count < 2 && !ended && could_become({0xFE, 0xFF, 0, 0}))) {
    mark.needs_more = true;
    return mark;
  }
  // The longer mark is tried first, since the UTF-16 one is its beginning: FF FE 00 00 is taken as
  // UTF-32.
  if (is({0xFF, 0xFE, 0x00, 0x00})) return {TextEncoding::kUtf32Le, 4, false};
  if (is({0x00, 0x00, 0xFE, 0xFF})) return {TextEncoding::kUtf32Be, 4, false};
  if (is({0xFF, 0xFE})) return {TextEncoding::kUtf16Le, 2, false};
  if (is({0xFE, 0xFF})) return {TextEncoding::kUtf16Be, 2, false};
  return mark;
}

int PutEncodingMark(TextEncoding encoding, uint8_t* out) {
  auto put = [&](std::initializer_list<uint8_t> mark) {
    int length = 0;
    for (uint8_t b : mark) out[length++] = b;
    return length;
  };
  switch (encoding) {
    case TextEncoding::kUtf16Le: return put({0xFF, 0xFE});
    case TextEncoding::kUtf16Be: return put({0xFE, 0xFF});
    case TextEncoding::kUtf32Le: return put({0xFF, 0xFE, 0x00, 0x00});
    case TextEncoding::kUtf32Be: return put({0x00, 0x00, 0xFE, 0xFF});
    case TextEncoding::kBytes: return 0;
  }
  return 0;
}

int UnitSize(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf16Le:
    case TextEncoding::kUtf16Be: return 2;
    case TextEncoding::kUtf32Le:
    case TextEncoding::kUtf32Be: return 4;
    case TextEncoding::kBytes: return 1;
  }
  return 1;
}

DecodedUnits DecodeUnits(TextEncoding encoding, const uint8_t* in, int count, uint8_t* out,
                         int room) {
  int size = UnitSize(encoding);
  bool wide16 = IsWide16(encoding), big_endian = IsBigEndian(encoding);
  DecodedUnits done;
  // Room for the longest sequence is asked before each step, as a unit's length in bytes is known
  // only once it is converted. A unit cut off at the end stays unconsumed: of 7 bytes of UTF-16, 6
  // are taken.
  while (done.consumed + size <= count && done.produced + kLongestUnitSequence <= room) {
    if (wide16 && done.consumed + 16 <= count && done.produced + 8 <= room &&
        DecodeAsciiStep16(big_endian, in + done.consumed, out + done.produced)) {
      done.consumed += 16;
      done.produced += 8;
      continue;
    }
    done.produced += PutValue(LoadUnit(encoding, in + done.consumed), out + done.produced);
    done.consumed += size;
  }
  return done;
}

int UnitEncoder::PutUnit(uint32_t value, uint8_t* out) const {
  bool big_endian = IsBigEndian(encoding_);
  auto put16 = [&](uint32_t unit, uint8_t* at) {
    at[big_endian ? 0 : 1] = static_cast<uint8_t>(unit >> 8);
    at[big_endian ? 1 : 0] = static_cast<uint8_t>(unit);
  };
  if (IsWide16(encoding_)) {
    if (value <= 0xFFFF) {
      put16(value, out);
      return 2;
    }
    // Only UTF-32 text has values past U+FFFF; as a pair, should one come.
    uint32_t above = value - 0x10000;
    // 0x1F600 leaves 0xF600 in `above`, which gives D83D and DE00. The masks keep both halves
    // within their surrogate ranges.
    put16(0xD800 | ((above >> 10) & 0x3FF), out);
    put16(0xDC00 | (above & 0x3FF), out + 2);
    return 4;
  }
  for (int i = 0; i < 4; ++i) {
    out[big_endian ? 3 - i : i] = static_cast<uint8_t>(value >> (8 * i));
  }
  return 4;
}

int UnitEncoder::PutSequence(const uint8_t* sequence, int length, uint8_t* out) const {
  uint8_t lead = sequence[0];
  if (length == 1) return PutUnit(lead, out);
  // Indexed by the length. The zeros at 0, 1 and 5 only fill the table, as the sequences Encode
  // holds have 2, 3, 4 or 6 bytes.
  static constexpr uint8_t kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07, 0, 0x03};
  uint32_t value = lead & kLeadBits[length];
  for (int i = 1; i < length; ++i) value = value << 6 | (sequence[i] & 0x3F);
  return PutUnit(value, out);
}

// Each byte taken, those held from before included, makes at most 4 bytes of output. Up to 5 can
// be held, so `out` may need 4 * (count + 5) bytes.
int UnitEncoder::Encode(const uint8_t* in, int count, uint8_t* out) {
  uint8_t* put = out;
  int i = 0;
  while (i < count) {
#if defined(__SSE2__)
    // Sixteen bytes of ASCII at a time, the usual text.
    if (held_ == 0 && count - i >= 16) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      if (_mm_movemask_epi8(bytes) == 0) {
        __m128i zero = _mm_setzero_si128();
        bool big_endian = IsBigEndian(encoding_);
        __m128i low = big_endian ? _mm_unpacklo_epi8(zero, bytes) : _mm_unpacklo_epi8(bytes, zero);
        __m128i high = big_endian ? _mm_unpackhi_epi8(zero, bytes) : _mm_unpackhi_epi8(bytes, zero);
        if (IsWide16(encoding_)) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(put), low);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(put + 16), high);
          put += 32;
        } else {
          auto store = [&](__m128i a, __m128i b) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(put), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(put + 16), b);
            put += 32;
          };
          if (big_endian) {
            store(_mm_unpacklo_epi16(zero, low), _mm_unpackhi_epi16(zero, low));
            store(_mm_unpacklo_epi16(zero, high), _mm_unpackhi_epi16(zero, high));
          } else {
            store(_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero));
            store(_mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero));
          }
        }
        i += 16;
        continue;
      }
    }
#endif
    uint8_t byte = in[i];
    if (held_ > 0) {
      if ((byte & 0xC0) != 0x80) {
        // `i` stays where it is, so the same byte is looked at again with nothing held. E2 82
        // followed by 41 comes out in UTF-16 as the units 00E2, 0082 and 0041.
        put += Finish(put);  // cut short: the bytes held go as they are
        continue;
      }
      held_bytes_[held_++] = byte;
      ++i;
      if (held_ == held_length_) {
        put += PutSequence(held_bytes_, held_length_, put);
        held_ = 0;
      }
      continue;
    }
    ++i;
    int length = SequenceLength(byte);
    if (length == 1) {
      put += PutUnit(byte, put);
      continue;
    }
    held_bytes_[0] = byte;
    held_ = 1;
    held_length_ = length;
  }
  return static_cast<int>(put - out);
}

// Needed after the last Encode too, or a sequence cut off by the end of the text would be lost.
// With nothing held it writes nothing and returns 0.
int UnitEncoder::Finish(uint8_t* out) {
  int put = 0;
  for (int i = 0; i < held_; ++i) put += PutUnit(held_bytes_[i], out + put);
  held_ = 0;
  return put;
}

}  // namespace b3d
