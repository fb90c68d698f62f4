// UTF-16 and UTF-32 text turned into the bytes the line rules read, and
// back: every file comes back as it was, and only the units of CR, LF and
// Ctrl-Z become those bytes.

#include "text/wide_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace b3d {
namespace {

// The encodings made of units wider than a byte. kBytes is left out: it is what ReadEncodingMark
// reports when there is no mark.
const TextEncoding kWide[] = {TextEncoding::kUtf16Le, TextEncoding::kUtf16Be,
                              TextEncoding::kUtf32Le, TextEncoding::kUtf32Be};

// Built value by value, because a string made from a plain literal would end at the first zero
// byte, and the marks and units here are full of them.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// Units as a file holds them.
std::string Units(TextEncoding encoding, const std::vector<uint32_t>& units) {
  std::string s;
  int size = UnitSize(encoding);
  bool big = encoding == TextEncoding::kUtf16Be || encoding == TextEncoding::kUtf32Be;
  for (uint32_t u : units) {
    for (int i = 0; i < size; ++i) {
      // The unit 0x041A in two bytes is shifted by 0, then 8 in little endian, giving 1A 04; in
      // big endian by 8, then 0, giving 04 1A.
      int shift = 8 * (big ? size - 1 - i : i);
      s += static_cast<char>((u >> shift) & 0xFF);
    }
  }
  return s;
}

const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The file's text (no mark) decoded in pieces of `piece` bytes, as blocks
// and short reads cut it; what makes no whole unit at the end is left in
// `stray`.
std::string Decode(TextEncoding encoding, const std::string& file, int piece, int room = 128,
                   std::string* stray = nullptr) {
  std::string out, held;
  size_t at = 0;
  uint8_t buffer[256];
  // Goes on after the file is used up, since a small room can leave whole units in held; it stops
  // once less than one unit is left. This relies on DecodeUnits consuming something whenever a
  // whole unit is there, so room must not be too small for one unit's bytes (the callers give at
  // least 6), nor larger than buffer.
  while (at < file.size() || static_cast<int>(held.size()) >= UnitSize(encoding)) {
    std::string more = file.substr(at, static_cast<size_t>(piece));
    at += more.size();
    held += more;
    DecodedUnits done = DecodeUnits(encoding, U8(held), static_cast<int>(held.size()), buffer, room);
    EXPECT_LE(done.produced, room);
    out.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(done.produced));
    // Only what was consumed goes. With pieces of one byte a UTF-32 unit gathers here over four
    // passes before it can be decoded.
    held.erase(0, static_cast<size_t>(done.consumed));
  }
  if (stray != nullptr) *stray = held;
  return out;
}

std::string Encode(TextEncoding encoding, const std::string& text, int piece) {
  // One encoder sees all the parts in order, because a part may end in the middle of a character's
  // bytes and the next call has to carry on from there. Finish comes once, after the last part.
  UnitEncoder encoder;
  encoder.Begin(encoding);
  std::string out;
  // Sized for the longest part and used again for Finish, so Room must cover what Finish writes
  // too, even when piece is 1.
  std::vector<uint8_t> buffer(static_cast<size_t>(UnitEncoder::Room(piece)));
  for (size_t at = 0; at < text.size(); at += static_cast<size_t>(piece)) {
    std::string part = text.substr(at, static_cast<size_t>(piece));
    int put = encoder.Encode(U8(part), static_cast<int>(part.size()), buffer.data());
    out.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(put));
  }
  int put = encoder.Finish(buffer.data());
  out.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(put));
  return out;
}

TEST(WideText, TheFourMarksAndWhatIsNoMark) {
  struct Case {
    std::string bytes;
    bool ended;
    TextEncoding encoding;
    int length;
    bool needs_more;
  };
  // FF FE begins the marks of both UTF-16LE and UTF-32LE. Two or three bytes that still fit both
  // ask for more, unless the file has ended, which settles it as UTF-16LE; a third byte other than
  // zero, as in FF FE 'V', settles it at once.
  const Case cases[] = {
      {Bytes({0xFF, 0xFE, 'V', 0}), false, TextEncoding::kUtf16Le, 2, false},
      {Bytes({0xFE, 0xFF, 0, 'V'}), false, TextEncoding::kUtf16Be, 2, false},
      {Bytes({0xFF, 0xFE, 0, 0}), false, TextEncoding::kUtf32Le, 4, false},
      {Bytes({0, 0, 0xFE, 0xFF}), false, TextEncoding::kUtf32Be, 4, false},
      {Bytes({0xEF, 0xBB, 0xBF, 'V'}), false, TextEncoding::kBytes, 0, false},
      {"Vertex", false, TextEncoding::kBytes, 0, false},
      {Bytes({0xFF, 0xFE, 0}), true, TextEncoding::kUtf16Le, 2, false},
      {Bytes({0xFF, 0xFE}), true, TextEncoding::kUtf16Le, 2, false},
      {Bytes({0xFF}), true, TextEncoding::kBytes, 0, false},
      {"", true, TextEncoding::kBytes, 0, false},
      // Short reads: more bytes tell.
      {Bytes({0xFF, 0xFE}), false, TextEncoding::kBytes, 0, true},
      {Bytes({0xFF, 0xFE, 0}), false, TextEncoding::kBytes, 0, true},
      {Bytes({0, 0, 0xFE}), false, TextEncoding::kBytes, 0, true},
      {Bytes({0xFE}), false, TextEncoding::kBytes, 0, true},
      {Bytes({0xFF, 0xFE, 'V'}), false, TextEncoding::kUtf16Le, 2, false},
      {Bytes({0, 'V'}), false, TextEncoding::kBytes, 0, false},
  };
  for (const Case& c : cases) {
    EncodingMark mark = ReadEncodingMark(U8(c.bytes), static_cast<int>(c.bytes.size()), c.ended);
    EXPECT_EQ(mark.needs_more, c.needs_more) << ::testing::PrintToString(c.bytes);
    // While more bytes are needed, the encoding and the length are not compared, so nothing is
    // promised about them.
    if (c.needs_more) continue;
    EXPECT_EQ(mark.encoding, c.encoding) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(mark.length, c.length) << ::testing::PrintToString(c.bytes);
  }
  for (TextEncoding encoding : kWide) {
    uint8_t out[4];
    int length = PutEncodingMark(encoding, out);
    // The mark is passed as the whole file (ended is true); otherwise the two bytes of UTF-16LE
    // would only ask for more.
    EncodingMark mark = ReadEncodingMark(out, length, true);
    EXPECT_EQ(mark.encoding, encoding);
    EXPECT_EQ(mark.length, length);
  }
}

TEST(WideText, AsciiUnitsBecomeTheirBytesAndNoOtherUnitMakesAControlByte) {
  for (TextEncoding encoding : kWide) {
    SCOPED_TRACE(static_cast<int>(encoding));
    // Vertex 1,2,3 CR LF, Ctrl-Z; then U+041A (1A 04 in UTF-16LE), U+0D0A,
    // U+0A0D and U+1A00, none of them a line end or the end of the data.
    std::string file = Units(encoding, {'V', ' ', '1', ',', '-', 0x0D, 0x0A, 0x1A, 0x041A, 0x0D0A,
                                        0x0A0D, 0x1A00, 0x0A00, 0x0D00});
    std::string text = Decode(encoding, file, 128);
    EXPECT_EQ(text.substr(0, 8), "V 1,-\r\n\x1A");
    // The six units after Ctrl-Z must come out in bytes of 0x80 and up only: U+041A, 1A 04 in the
    // file, becomes D0 9A. A search for CR, LF or Ctrl-Z by single bytes then can't stop inside
    // another character.
    for (size_t i = 8; i < text.size(); ++i) {
      EXPECT_GE(static_cast<uint8_t>(text[i]), 0x80) << i;
    }
    EXPECT_EQ(Encode(encoding, text, 64), file);
  }
}

TEST(WideText, WhateverTheFileHoldsComesBackAsItWas) {
  // A fixed seed makes a failure repeat. It runs on through the rounds and encodings, so a round
  // can be reached again only by running those before it.
  uint32_t seed = 26;
  auto next = [&](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    // The lowest 8 bits are dropped because in a generator of this kind they repeat after short
    // periods. The result is 0 to below - 1, and below must not be 0.
    return (seed >> 8) % below;
  };
  for (TextEncoding encoding : kWide) {
    bool wide32 = UnitSize(encoding) == 4;
    for (int round = 0; round < 200; ++round) {
      std::vector<uint32_t> units;
      int count = static_cast<int>(next(300));
      for (int i = 0; i < count; ++i) {
        switch (next(8)) {
          // Followed by a low one from the next case, this makes a pair by chance, which must come
          // back just the same.
          case 0: units.push_back(0xD800 + next(0x400)); break;  // a lone high surrogate
          case 1: units.push_back(0xDC00 + next(0x400)); break;  // a lone low surrogate
          case 2:                                                 // a pair
            if (wide32) {
              units.push_back(0x10000 + next(0x100000));
            } else {
              units.push_back(0xD800 + next(0x400));
              units.push_back(0xDC00 + next(0x400));
            }
            break;
          // For UTF-32, values past U+10FFFF, which are no characters at all but must still
          // survive the way there and back; for UTF-16, the last 128 units, up to 0xFFFF.
          case 3: units.push_back(wide32 ? next(2) ? 0xFFFFFFFFu - next(99) : 0x110000 + next(999)
                                         : 0xFFFF - next(0x80));
            break;
          // 0x80 to 0x87E, on both sides of 0x800, where UTF-8 goes from two bytes to three.
          case 4: units.push_back(0x80 + next(0x7FF)); break;
          default: units.push_back(next(0x80)); break;
        }
      }
      std::string file = Units(encoding, units);
      // At most one byte less than a unit, so these bytes can never be decoded and Decode has to
      // hand back exactly as many.
      int stray = static_cast<int>(next(static_cast<uint32_t>(UnitSize(encoding))));
      for (int i = 0; i < stray; ++i) file += static_cast<char>(next(256));  // an odd end
      int piece = 1 + static_cast<int>(next(130));
      std::string rest;
      // Pieces of 1 to 130 bytes and a room of 6 to 128 put the cuts at changing places within
      // units and characters.
      std::string text = Decode(encoding, file, piece, 6 + static_cast<int>(next(123)), &rest);
      ASSERT_EQ(rest.size(), static_cast<size_t>(stray));
      // Encoded in pieces of another size than it was decoded in; the stray bytes skip the encoder
      // and are put back behind its output.
      ASSERT_EQ(Encode(encoding, text, 1 + static_cast<int>(next(70))) + rest, file)
          << "encoding " << static_cast<int>(encoding) << ", round " << round;
    }
  }
}

TEST(WideText, UsualTextIsUtf8) {
  // U+00E4, U+20AC and the pair of U+1F600 in UTF-16: the first two as
  // UTF-8, the surrogates each in three bytes.
  std::string file = Units(TextEncoding::kUtf16Le, {0xE4, 0x20AC, 0xD83D, 0xDE00});
  // Each half of the pair is turned by itself, D83D into ED A0 BD and DE00 into ED B8 80, unlike
  // strict UTF-8, which would join them.
  EXPECT_EQ(Decode(TextEncoding::kUtf16Le, file, 128), "\xC3\xA4\xE2\x82\xAC\xED\xA0\xBD\xED\xB8\x80");
  std::string wide = Units(TextEncoding::kUtf32Be, {0x1F600});
  // In UTF-32 the same character is a single unit and gives the usual four bytes, so the decoded
  // text of one character depends on the file's encoding.
  EXPECT_EQ(Decode(TextEncoding::kUtf32Be, wide, 128), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace b3d
