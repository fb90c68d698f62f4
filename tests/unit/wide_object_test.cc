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
#include "wide_units.h"

namespace b3d {
namespace {

using testing::ConvertedInMemory;
using testing::FakeFiles;

using testing::FromUnits;
using testing::Mark;
using testing::Size;
using testing::ToUnits;

const TextEncoding kWide[] = {TextEncoding::kUtf16Le, TextEncoding::kUtf16Be,
                              TextEncoding::kUtf32Le, TextEncoding::kUtf32Be};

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
    if (text.compare(0, 2, "\xFF\xFE") == 0) {  // an example in UTF-16 already
      ASSERT_TRUE(FromUnits(TextEncoding::kUtf16Le, text.substr(2), text));
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // as Notepad saves it
    SCOPED_TRACE(entry.path().filename().string());
    ++examples;
    for (TextEncoding e : kWide) {
      for (Format format : {extension == ".csv" ? Format::kCsv : Format::kB3d, Format::kUndecided}) {
        ExpectMirroredInUnits(e, text, format);
      }
    }
  }
  EXPECT_GE(examples, 4);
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

// A line of more than 65535 bytes of the file is copied unchanged, as in
// a file of bytes: in UTF-16 a line of 32768 units, in UTF-32 of 16384.
TEST(WideObject, TheLongestLineIsCountedInBytesOfTheFile) {
  for (TextEncoding e : kWide) {
    int longest = 65535 / Size(e);
    std::string fits = "vertex 1," + std::string(static_cast<size_t>(longest - 9), '9');
    std::string over = fits + "9";
    std::string source = Mark(e) + ToUnits(e, fits + "\r\n" + over + "\r\nvertex 2,0,0\r\n");
    std::string target = ConvertedInMemory(source, Format::kB3d, 61);
    EXPECT_EQ(target, Mark(e) + ToUnits(e, "vertex -1," + fits.substr(9) + "\r\n" + over + "\r\nvertex -2,0,0\r\n"));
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
