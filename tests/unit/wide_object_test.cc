// Objects saved as UTF-16 or UTF-32 ("Unicode" in Notepad), through the
// whole conversion: the target is in the source's encoding, after its mark,
// and decodes to the mirror of the object's UTF-8 text.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../b3d_reader.h"
#include "conversion_run.h"
#include "fake_files.h"
#include "text/wide_text.h"

namespace b3d {
namespace {

using testing::ConvertedInMemory;
using testing::FakeFiles;

const TextEncoding kWide[] = {TextEncoding::kUtf16Le, TextEncoding::kUtf16Be,
                              TextEncoding::kUtf32Le, TextEncoding::kUtf32Be};

bool BigEndian(TextEncoding e) { return e == TextEncoding::kUtf16Be || e == TextEncoding::kUtf32Be; }
int Size(TextEncoding e) { return UnitSize(e); }

std::string Mark(TextEncoding e) {
  uint8_t mark[4];
  int length = PutEncodingMark(e, mark);
  return std::string(reinterpret_cast<char*>(mark), static_cast<size_t>(length));
}

void PutUnit(TextEncoding e, uint32_t unit, std::string& out) {
  for (int i = 0; i < Size(e); ++i) {
    int shift = 8 * (BigEndian(e) ? Size(e) - 1 - i : i);
    out += static_cast<char>((unit >> shift) & 0xFF);
  }
}

// UTF-8 text in units. A surrogate written in three bytes (ED A0 80) is
// that unit alone, so that a test can hold a lone one.
std::string ToUnits(TextEncoding e, const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    auto b = [&](size_t k) { return static_cast<uint8_t>(text[i + k]); };
    uint32_t value;
    size_t length;
    if (b(0) < 0x80) value = b(0), length = 1;
    else if (b(0) < 0xE0) value = (b(0) & 0x1Fu) << 6 | (b(1) & 0x3F), length = 2;
    else if (b(0) < 0xF0) value = (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3F), length = 3;
    else value = (b(0) & 0x07u) << 18 | (b(1) & 0x3Fu) << 12 | (b(2) & 0x3Fu) << 6 | (b(3) & 0x3F), length = 4;
    i += length;
    if (Size(e) == 2 && value >= 0x10000) {
      PutUnit(e, 0xD800 | ((value - 0x10000) >> 10), out);
      PutUnit(e, 0xDC00 | ((value - 0x10000) & 0x3FF), out);
    } else {
      PutUnit(e, value, out);
    }
  }
  return out;
}

void PutUtf8(uint32_t value, std::string& out) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (value >> 18));
    out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

// Units back to UTF-8, a pair as its character, a lone surrogate in three
// bytes; a file whose length makes no whole unit fails.
::testing::AssertionResult FromUnits(TextEncoding e, const std::string& file, std::string& text) {
  if (file.size() % static_cast<size_t>(Size(e)) != 0) return ::testing::AssertionFailure() << "a cut unit";
  std::vector<uint32_t> units;
  for (size_t i = 0; i < file.size(); i += static_cast<size_t>(Size(e))) {
    uint32_t unit = 0;
    for (int k = 0; k < Size(e); ++k) {
      int shift = 8 * (BigEndian(e) ? Size(e) - 1 - k : k);
      unit |= uint32_t{static_cast<uint8_t>(file[i + static_cast<size_t>(k)])} << shift;
    }
    units.push_back(unit);
  }
  text.clear();
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t u = units[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      PutUtf8(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00), text);
      ++i;
    } else {
      PutUtf8(u, text);
    }
  }
  return ::testing::AssertionSuccess();
}

// The target of a wide source must be the mark, then units that decode to
// the mirror of the UTF-8 text, then the `stray` bytes.
void ExpectMirroredInUnits(TextEncoding e, const std::string& text, Format format,
                           const std::string& stray = "") {
  std::string expected = ConvertedInMemory(text, format);
  std::string source = Mark(e) + ToUnits(e, text) + stray;
  for (int bytes_per_read : {128, 1, 3, 61, 127}) {
    SCOPED_TRACE("encoding " + std::to_string(static_cast<int>(e)) + ", reads of " +
                 std::to_string(bytes_per_read));
    std::string target = ConvertedInMemory(source, format, bytes_per_read);
    ASSERT_EQ(target.substr(0, Mark(e).size()), Mark(e));
    ASSERT_GE(target.size(), Mark(e).size() + stray.size());
    ASSERT_EQ(target.substr(target.size() - stray.size()), stray);
    std::string decoded;
    ASSERT_TRUE(FromUnits(e, target.substr(Mark(e).size(), target.size() - Mark(e).size() - stray.size()),
                          decoded));
    EXPECT_EQ(decoded, expected);
  }
}

#ifdef B3D_EXAMPLES
TEST(WideObject, TheExamplesInEveryEncodingComeOutAsTheMirrorOfTheirText) {
  int examples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(B3D_EXAMPLES)) {
    std::string extension = entry.path().extension().string();
    if (extension != ".b3d" && extension != ".csv") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0) continue;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // as Notepad saves it
    SCOPED_TRACE(entry.path().filename().string());
    ++examples;
    for (TextEncoding e : kWide) {
      for (Format format : {extension == ".csv" ? Format::kCsv : Format::kB3d, Format::kUndecided}) {
        ExpectMirroredInUnits(e, text, format);
      }
    }
  }
  EXPECT_GE(examples, 3);
}
#endif

TEST(WideObject, LinesAcrossBlocksSurrogatesAndStrayBytesComeThrough) {
  // The pair of U+1F600 begins 62 units after UTF-16's mark: its high half
  // ends the first 128-byte block, its low half begins the second.
  std::string head = "; " + std::string(59, 'x') + ";";  // 62 units
  std::string text = head + "\xF0\x9F\x98\x80 pair\r\n[MeshBuilder]\r\n"
                     "Vertex 1,2,3 ; \xED\xA0\x80 a lone surrogate\r\n"
                     "Vertex -4,5,6 ; \xE2\x82\xAC \xD0\x9A (1A 04 in UTF-16LE)\n"
                     "Face 0,1,0\r\n" +
                     std::string(300, ' ') + "Vertex 7,8,9\r\n"  // a line over two blocks
                     "Translate 1,0,0";                              // no line end
  ASSERT_EQ(ToUnits(TextEncoding::kUtf16Le, head).size(), 124u);
  for (TextEncoding e : kWide) {
    ExpectMirroredInUnits(e, text, Format::kB3d);
    ExpectMirroredInUnits(e, text, Format::kUndecided);
    // A last byte, or three, that make no whole unit end the target as they stood.
    ExpectMirroredInUnits(e, text + "\r\n", Format::kB3d, "\n");
    if (Size(e) == 4) ExpectMirroredInUnits(e, text, Format::kB3d, std::string("\x0D\x00\x0A", 3));
  }
}

TEST(WideObject, CtrlZEndsTheDataAndTheMarkAloneStays) {
  for (TextEncoding e : kWide) {
    std::string source = Mark(e) + ToUnits(e, "Vertex 1,2,3\r\n\x1A" "Vertex 4,5,6\r\n");
    std::string target = ConvertedInMemory(source, Format::kB3d);
    EXPECT_EQ(target, Mark(e) + ToUnits(e, "Vertex -1,2,3\r\n"));
    EXPECT_EQ(ConvertedInMemory(Mark(e), Format::kB3d), Mark(e));
  }
}

TEST(WideObject, BlocksAre128BytesOfTheFileBothWays) {
  FakeFiles files;
  std::string text;
  for (int i = 0; i < 100; ++i) text += "Vertex 1.25,2,3\r\n";
  files.source = Mark(TextEncoding::kUtf16Le) + ToUnits(TextEncoding::kUtf16Le, text);
  auto conversion = std::make_unique<Conversion>(files);
  const auto* name = reinterpret_cast<const uint8_t*>("in.b3d");
  conversion->ChooseFormat(name, 6, nullptr, 0);
  conversion->Source().BindWithoutCopy(name, 6, host::NameEncoding::kUtf8);
  conversion->Target().BindWithoutCopy(reinterpret_cast<const uint8_t*>("out"), 3, host::NameEncoding::kUtf8);
  ASSERT_TRUE(conversion->OpenSource() && conversion->CreateTarget() && conversion->Convert() &&
              conversion->CloseFiles());
  size_t size = files.source.size();
  EXPECT_EQ(files.reads, static_cast<int>((size + 127) / 128) + 1);  // and the one that finds the end
  std::vector<int> sizes = files.write_sizes;
  ASSERT_FALSE(sizes.empty());
  for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 128) << i;
  EXPECT_EQ(files.target.size(), size + 200);  // a minus sign a line, in two bytes
}

}  // namespace
}  // namespace b3d
