#include "host/win32/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace b3d::host {
namespace {

std::string InPage(const std::string& text, unsigned page) {
  std::string out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int count = static_cast<int>(text.size());
  while (count > 0) {
    char part[64];
    int taken = 0;
    int length = ToCodePage(bytes, count, page, part, sizeof part, taken);
    EXPECT_GT(length, 0);
    EXPECT_GT(taken, 0);
    if (length <= 0 || taken <= 0) break;
    out.append(part, static_cast<size_t>(length));
    bytes += taken;
    count -= taken;
  }
  return out;
}

// What cmd's `type` and `more` show right: ü, ä and » in the console's
// code page, whatever the length of the text and where the parts are cut.
TEST(CodePage, TheProgramsTextsInTheConsolesCodePage) {
  EXPECT_EQ(InPage("für Datenträger", 850), "f\x81r Datentr\x84ger");
  EXPECT_EQ(InPage("»-« Größe", 850), "\xaf-\xae Gr\x94\xe1" "e");
  EXPECT_EQ(InPage("für", 437), "f\x81r");
  EXPECT_EQ(InPage("Zeile €", 850), "Zeile ?");  // a character the page lacks
  std::string long_text;
  for (int i = 0; i < 100; ++i) long_text += "ü";
  EXPECT_EQ(InPage(long_text, 850), std::string(100, '\x81'));
  EXPECT_TRUE(PassesUnchanged(0));
  EXPECT_TRUE(PassesUnchanged(65001));
  EXPECT_FALSE(PassesUnchanged(850));
}

}  // namespace
}  // namespace b3d::host
