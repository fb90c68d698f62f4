#include "app/failure_line.h"

#include <gtest/gtest.h>

#include <string>

#include "app/command_line.h"
#include "app/usage.h"

namespace b3d {
namespace {

struct StringSink final : TextSink {
  std::string text;
  void Put(const char* bytes, int count) override { text.append(bytes, static_cast<size_t>(count)); }
};

std::string Line(const char* name, uint16_t number, bool target_is_source = false) {
  StringSink sink;
  PutFailureLine(sink, name, number, target_is_source);
  return sink.text;
}

TEST(FailureLine, EachNumberHasItsWords) {
  struct Case {
    uint16_t number;
    bool target_is_source;
    const char* line;
  };
  const Case cases[] = {
      {2, false, "b3d-mirror: x.b3d: Datei nicht gefunden (Fehler 002)\n"},
      {3, false, "b3d-mirror: x.b3d: Pfad nicht gefunden (Fehler 003)\n"},
      {4, false, "b3d-mirror: x.b3d: Zu viele offene Dateien (Fehler 004)\n"},
      {5, false, "b3d-mirror: x.b3d: Zugriff verweigert (Fehler 005)\n"},
      {5, true, "b3d-mirror: x.b3d: Ziel ist die Quelle selbst (Fehler 005)\n"},
      {6, false, "b3d-mirror: x.b3d: Ungültiges Handle (Fehler 006)\n"},
      {101, false, "b3d-mirror: x.b3d: Datenträger voll (Fehler 101)\n"},
      {150, false, "b3d-mirror: x.b3d: Schreibgeschützt (Fehler 150)\n"},
      {152, false, "b3d-mirror: x.b3d: Laufwerk nicht bereit (Fehler 152)\n"},
      {160, false, "b3d-mirror: x.b3d: Schreibfehler (Fehler 160)\n"},
      {162, false, "b3d-mirror: x.b3d: Allgemeiner Fehler (Fehler 162)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Line("x.b3d", c.number, c.target_is_source), c.line);
}

TEST(FailureLine, EveryNumberHasSomeWords) {
  for (int number = 1; number <= 255; ++number) {
    std::string text = FailureText(static_cast<uint16_t>(number), false);
    EXPECT_FALSE(text.empty()) << number;
  }
  EXPECT_STREQ(FailureText(5, false), "Zugriff verweigert");
  EXPECT_STREQ(FailureText(2, true), "Datei nicht gefunden");  // the cause counts only for 5
}

// A disk or device failure is 150 plus the device's failure code, which
// runs from 0 to 31: each of those numbers is told as a device's fault.
TEST(FailureLine, EveryDeviceNumberFrom150To181IsADeviceFault) {
  const std::string generic = FailureText(2000, false);
  for (int number = 150; number <= 181; ++number) {
    std::string text = FailureText(static_cast<uint16_t>(number), false);
    EXPECT_NE(text, generic) << number;
  }
  EXPECT_STREQ(FailureText(151, false), "Gerätefehler");
  EXPECT_STREQ(FailureText(181, false), "Gerätefehler");
  EXPECT_STREQ(FailureText(149, false), generic.c_str());
  EXPECT_STREQ(FailureText(182, false), generic.c_str());
}

TEST(FailureLine, TheNameIsShownAsGivenExceptControlBytes) {
  EXPECT_EQ(Line("a\tb\nc\x7f" "d\x1b[31m", 2),
            "b3d-mirror: a?b?c?d?[31m: Datei nicht gefunden (Fehler 002)\n");
  EXPECT_EQ(Line("Bäume/\xe4.b3d", 2),  // bytes from 128 on pass as they are
            "b3d-mirror: Bäume/\xe4.b3d: Datei nicht gefunden (Fehler 002)\n");
  EXPECT_EQ(Line("", 2), "b3d-mirror: : Datei nicht gefunden (Fehler 002)\n");
  EXPECT_EQ(Line("-", 6), "b3d-mirror: -: Ungültiges Handle (Fehler 006)\n");
}

std::string Problem(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "b3d-mirror");
  StringSink sink;
  PutUsageProblem(sink, ParseCommandLine(static_cast<int>(arguments.size()), arguments.data()));
  return sink.text;
}

TEST(Usage, AWrongCommandLineIsNamedInOneLine) {
  EXPECT_EQ(Problem({"-x\x1b"}), "b3d-mirror: unbekannte Option: -x?\n");
  EXPECT_EQ(Problem({"a"}), "b3d-mirror: QUELLE und ZIEL erwartet, aber 1 Name angegeben\n");
  EXPECT_EQ(Problem({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}),
            "b3d-mirror: QUELLE und ZIEL erwartet, aber 12 Namen angegeben\n");
}

TEST(Usage, TheUsageNamesBothFormsTheDashAndTheExitCodes) {
  std::string usage = UsageText();
  for (const char* part : {"b3d-mirror [--] QUELLE ZIEL", "»-«", "Standardeingabe", "Standardausgabe",
                           "Exit-Status", "  0 ", "  1 ", "101", "255"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(usage.back(), '\n');
  EXPECT_EQ(std::string(VersionLine()).rfind("b3d-mirror ", 0), 0u);
}

}  // namespace
}  // namespace b3d
