#pragma once

#include <cstdint>

namespace b3d {

/// How a file's text is stored: as bytes (ASCII, UTF-8 and the 8-bit code
/// pages alike), or in units of two or four bytes, as its byte-order mark
/// says.
enum class TextEncoding : uint8_t { kBytes, kUtf16Le, kUtf16Be, kUtf32Le, kUtf32Be };

/// What the first bytes of a file say of its encoding.
struct EncodingMark {
  TextEncoding encoding = TextEncoding::kBytes;
  int length = 0;  // of the mark, 0 for bytes
  /// The `count` bytes may begin a mark that more bytes would tell apart
  /// (FF FE from FF FE 00 00); only where more may still come.
  bool needs_more = false;
};
/// FF FE 00 00 and 00 00 FE FF are UTF-32, FF FE and FE FF UTF-16, little-
/// and big-endian; everything else (a UTF-8 mark too) is bytes. `ended`:
/// no byte follows the `count` given.
EncodingMark ReadEncodingMark(const uint8_t* bytes, int count, bool ended);
/// The mark of `encoding` (none for bytes) put at `out`; returns its length.
int PutEncodingMark(TextEncoding encoding, uint8_t* out);
/// Bytes a unit: 2 or 4 (1 for bytes).
int UnitSize(TextEncoding encoding);

// The units of UTF-16 and UTF-32 text become bytes that the line rules read
// as they read a file of bytes: a unit below 0x80 becomes that byte, so
// CR, LF, Ctrl-Z, digits, signs and letters are what they are; every other
// unit becomes a sequence of bytes from 0x80 up, which no rule takes apart.
// Each unit is turned on its own, so whatever a file holds comes back as
// it was: a value up to U+FFFF, a surrogate (of a pair or alone) among
// them, in the UTF-8 form of its value (a surrogate in three bytes); a
// UTF-32 unit from U+10000 to U+10FFFF in four; a UTF-32 unit past U+10FFFF
// as F8 to FB and five more bytes. (Bytes at the end of a file that make no
// whole unit are no text: the line file keeps them apart.)

/// The longest sequence one unit becomes.
constexpr int kLongestUnitSequence = 6;

struct DecodedUnits {
  int consumed = 0;  // bytes of the file, whole units only
  int produced = 0;  // bytes at `out`
};
/// Turns the whole units of the `count` bytes at `in` into bytes at `out`,
/// as long as the `room` there holds another unit's longest sequence.
DecodedUnits DecodeUnits(TextEncoding encoding, const uint8_t* in, int count, uint8_t* out,
                         int room);

/// Turns bytes as DecodeUnits made them back into units. A sequence cut
/// between two calls is kept for the next one.
class UnitEncoder {
 public:
  /// Room `out` needs for `count` bytes: each may become four, and so may
  /// each byte of a sequence kept from before that they cut short.
  static constexpr int Room(int count) { return 4 * (count + kLongestUnitSequence); }

  void Begin(TextEncoding encoding) {
    encoding_ = encoding;
    held_ = 0;
  }
  /// The `count` bytes at `in`, as units at `out`; returns the bytes put.
  int Encode(const uint8_t* in, int count, uint8_t* out);
  /// The bytes of a sequence cut off at the end, put as the units of their
  /// own values, so that nothing is lost; returns the bytes put.
  int Finish(uint8_t* out);

 private:
  int PutSequence(const uint8_t* sequence, int length, uint8_t* out) const;
  int PutUnit(uint32_t value, uint8_t* out) const;

  TextEncoding encoding_ = TextEncoding::kBytes;
  uint8_t held_bytes_[kLongestUnitSequence] = {};
  int held_ = 0;
  int held_length_ = 0;
};

}  // namespace b3d
