/*
 * Checks the German texts the program prints: failure lines, warnings, command-line problems and
 * the usage. Each text is written through a TextSink into a string and compared there, mostly byte
 * for byte, so that wording, punctuation and line ends are all fixed. Names get the closest look,
 * since they may hold arbitrary bytes: a table gives the expected replacements, and a small UTF-8
 * decoder then checks a long name made of awkward byte pairs. The usage is asked for by platform,
 * so both versions are checked on either one.
 */
#include "app/failure_line.h"

#include <gtest/gtest.h>

#include <string>

#include "app/command_line.h"
#include "app/usage.h"
#include "host/platform.h"

namespace b3d {
namespace {

// Appends by count and not up to a zero byte, and joins successive Put calls, so a line written in
// pieces reads as one text.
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
  // Number 5 stands here twice because the flag changes its words: access denied, or the target
  // being the source itself. The number is padded to three digits, so 2 is shown as 002.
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
  // Only some numbers have words of their own; the others must still yield a text, so that no
  // failure line ends up without a reason.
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
  // 2000 lies outside the numbers with their own words and so yields the fallback text. The
  // numbers just outside the device range, 149 and 182, must give the same text.
  const std::string generic = FailureText(2000, false);
  for (int number = 150; number <= 181; ++number) {
    std::string text = FailureText(static_cast<uint16_t>(number), false);
    EXPECT_NE(text, generic) << number;
  }
  // 151 and 181 have no words of their own, unlike 150 or 152, and share the general device text.
  EXPECT_STREQ(FailureText(151, false), "Gerätefehler");
  EXPECT_STREQ(FailureText(181, false), "Gerätefehler");
  EXPECT_STREQ(FailureText(149, false), generic.c_str());
  EXPECT_STREQ(FailureText(182, false), generic.c_str());
}

TEST(FailureLine, TheNameIsShownAsPlainUtf8) {
  struct Case {
    const char* name;
    const char* shown;
  };
  // Bytes that form no valid UTF-8 give one '?' each, so the cut sequence e2 82 gives two. A valid
  // character that must not be shown gives a single '?', however many bytes it has. Some literals
  // are split in two because a hex escape would otherwise take in a following digit such as the
  // 'd' after \x7f.
  const Case cases[] = {
      {"a\tb\nc\x7f" "d\x1b[31m", "a?b?c?d?[31m"},        // C0 controls and DEL
      {"B\xc3\xa4ume/\xe2\x82\xac.b3d", "B\xc3\xa4ume/\xe2\x82\xac.b3d"},  // valid UTF-8 passes
      {"\xf0\x9f\x9a\x82.b3d", "\xf0\x9f\x9a\x82.b3d"},      // four bytes
      {"x\xc2\x9b" "2J.b3d", "x?2J.b3d"},                    // CSI as a C1 character: one '?'
      {"\xc2\x80\xc2\x9f\xc2\xa0", "??\xc2\xa0"},             // C1's first and last; NBSP is no control
      {"\x9b" "2J", "?2J"},                                   // a lone C1 byte
      {"B\xe4ume.b3d", "B?ume.b3d"},                          // Latin-1: no UTF-8
      {"\xe2\x82.b3d", "??.b3d"},                              // a sequence cut short
      {"end\xe2\x82", "end??"},                                // ... by the end of the name
      {"\xc0\xaf\xe0\x80\xaf", "?????"},                       // overlong forms
      {"\xed\xa0\x80", "???"},                                // a surrogate
      {"\xf4\x90\x80\x80", "????"},                            // above U+10FFFF
      {"\xff\xfe", "??"},
      // What turns or hides text: U+202E makes "gpj.b3d" look like "d3b.jpg".
      {"x\xe2\x80\xaegpj.b3d", "x?gpj.b3d"},
      {"a\xe2\x80\x8b\xe2\x80\x8f\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\xaa", "a?????"},  // 200B 200F 2028 2029 202A
      {"\xe2\x81\xa0\xe2\x81\xa9\xef\xbb\xbf", "???"},   // 2060 2069 FEFF
      {"\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xaa", "\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xaa"},  // their neighbours pass
      {"", "\"\""},                                              // empty: shown as ""
      {"-", "-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Line(c.name, 2), std::string("b3d-mirror: ") + c.shown + ": Datei nicht gefunden (Fehler 002)\n")
        << c.name;
  }
}

// Whatever the bytes, nothing of the name is a control or invalid UTF-8.
TEST(FailureLine, NoByteOfANameReachesTheLineAsAControl) {
  // Pairs each byte from 80 to FF with six followers: two that cannot continue a sequence (20 and
  // C0), the first and last that can (80 and BF), and 9B and A0 on either side of the end of C1.
  // None of them is zero, so c_str() hands over the whole name.
  std::string name = "x";
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (int next : {0x20, 0x80, 0x9B, 0xA0, 0xBF, 0xC0}) {
      name += static_cast<char>(lead);
      name += static_cast<char>(next);
    }
  }
  StringSink sink;
  PutShownName(sink, name.c_str());
  const std::string& shown = sink.text;
  // Decodes the shown text one character at a time; i stands on a lead byte at the start of each
  // round.
  for (size_t i = 0; i < shown.size();) {
    auto byte = static_cast<unsigned char>(shown[i]);
    // ASSERT and not EXPECT: after a bad byte the decoder would lose its place, and the checks
    // below would mean nothing.
    ASSERT_TRUE(byte >= 32 && byte != 127) << i;
    if (byte < 0x80) {
      ++i;
      continue;
    }
    int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    // Turns away stray continuation bytes (80 to BF) as well as C0 and C1, which could only begin
    // overlong forms.
    ASSERT_GE(byte, 0xC2) << i;
    // Must come before the inner loop, which reads the continuation bytes without a check of its
    // own.
    ASSERT_LE(i + static_cast<size_t>(length), shown.size()) << i;
    // Keeps the payload bits of the lead byte: the mask is 1F for two bytes, 0F for three and 07
    // for four. For c2 a0 this leaves 2, and the loop makes it 2 * 64 + 32 = A0, just past the C1
    // controls.
    uint32_t code_point = byte & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      auto more = static_cast<unsigned char>(shown[i + static_cast<size_t>(k)]);
      ASSERT_EQ(more & 0xC0, 0x80) << i;
      code_point = (code_point << 6) | (more & 0x3F);
    }
    ASSERT_FALSE(code_point >= 0x80 && code_point <= 0x9F) << i;
    i += static_cast<size_t>(length);
  }
}

std::string Problem(std::vector<const char*> arguments) {
  // The parser expects the program's name in front, as main receives it, so the tests list only
  // what the user typed.
  arguments.insert(arguments.begin(), "b3d-mirror");
  StringSink sink;
  PutUsageProblem(sink, ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), host::kPlatform));
  return sink.text;
}

TEST(Usage, AWrongCommandLineIsNamedInOneLine) {
  // The option is echoed with the same replacement as a file name: the escape byte becomes '?'.
  EXPECT_EQ(Problem({"-x\x1b"}), "b3d-mirror: unbekannte Option: -x?\n");
  // One name takes the singular "Name"; the next case has the plural and a count of two digits.
  EXPECT_EQ(Problem({"a"}), "b3d-mirror: QUELLE und ZIEL erwartet, aber 1 Name angegeben\n");
  EXPECT_EQ(Problem({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}),
            "b3d-mirror: QUELLE und ZIEL erwartet, aber 12 Namen angegeben\n");
}

TEST(Usage, TheUsageNamesBothFormsTheDashAndTheExitCodes) {
  std::string usage = UsageText(host::kPlatform);
  for (const char* part : {"b3d-mirror [--] QUELLE ZIEL", "»-«", "Standardeingabe", "Standardausgabe",
                           "Exit-Status", "  0 ", "  1 ", "101", "255"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(usage.back(), '\n');
  // rfind with position 0 can match only at the start, so this checks the prefix and not merely
  // that the name occurs somewhere.
  EXPECT_EQ(std::string(VersionLine()).rfind("b3d-mirror ", 0), 0u);
}

// Each platform's help names its own way of breaking off, and not the
// other's.
TEST(Usage, EachPlatformNamesItsOwnKeysAndSignals) {
  std::string linux_usage = UsageText(host::PlatformKind::kLinux);
  std::string windows = UsageText(host::PlatformKind::kWindows);
  for (const char* part : {"kein Terminal", "(Strg+C)", "SIGINT, SIGTERM und SIGHUP das Programm"}) {
    EXPECT_NE(linux_usage.find(part), std::string::npos) << part;
  }
  for (const char* part : {"--help | /? | --version", "keine Konsole", "Strg+C, Strg+Pause",
                           "beenden Strg+C und Strg+Pause das Programm", "0xC000013A"}) {
    EXPECT_NE(windows.find(part), std::string::npos) << part;
  }
  // "SIG" covers any signal name. Both searches respect case, so only these exact spellings are
  // ruled out.
  EXPECT_EQ(windows.find("SIG"), std::string::npos);
  EXPECT_EQ(windows.find("Terminal"), std::string::npos);
  EXPECT_EQ(linux_usage.find("/?"), std::string::npos);
  for (const std::string& usage : {linux_usage, windows}) {
    EXPECT_NE(usage.find("Exit-Status:\n  0 "), std::string::npos);
    EXPECT_EQ(usage.back(), '\n');
    EXPECT_EQ(usage.find('\0'), std::string::npos);
  }
}

// What a target left behind is named with the failure, or after a run
// that went well; every name shown as the failure line shows it.
TEST(FailureLine, WhatATargetLeftBehindIsNamed) {
  // The calls share one sink, so the comparison also shows that each ends its own line and leaves
  // nothing over for the next.
  StringSink sink;
  PutKeptMirrorLine(sink, "out.b3d", 101, "/tmp/objekte/.b3d-1f2e");
  PutFailureLineLeaving(sink, "out.b3d", 5, false, "/tmp/objekte/.b3d-3c8200");
  // A null path means nothing was left behind, and the line is then the plain failure line.
  PutFailureLineLeaving(sink, "out.b3d", 162, false, nullptr);
  PutLeftBehindWarning(sink, "out.b3d", "/tmp/\x1b[2J/.b3d-7");
  PutAttributeWarning(sink, "out.b3d", "security.\xe2\x80\xaeselinux");
  // Unlike the others, the note carries no program name and ends in CR LF.
  PutKeptMirrorNote(sink, "/tmp/objekte/.b3d-1f2e");
  EXPECT_EQ(sink.text,
            "b3d-mirror: out.b3d: Fehler 101, die Spiegelung liegt in /tmp/objekte/.b3d-1f2e\n"
            "b3d-mirror: out.b3d: Zugriff verweigert (Fehler 005), /tmp/objekte/.b3d-3c8200 nicht entfernt\n"
            "b3d-mirror: out.b3d: Allgemeiner Fehler (Fehler 162)\n"
            "b3d-mirror: out.b3d: /tmp/?[2J/.b3d-7 nicht entfernt\n"
            "b3d-mirror: out.b3d: Attribut security.?selinux nicht übernommen\n"
            "Die Spiegelung liegt in /tmp/objekte/.b3d-1f2e\r\n");
}

TEST(FailureLine, TheWarningsNameTheSourceAsTheFailureLineDoes) {
  StringSink sink;
  PutLongLineWarning(sink, "in\t.b3d", 3);
  // The line number is 2^64 - 1, the largest value of 64 bits; a narrower or signed conversion on
  // the way would show here.
  PutLongLineWarning(sink, "-", 18446744073709551615u);
  PutNoObjectWarning(sink, "mast.animated");
  PutCtrlZWarning(sink, "\xe2\x80\xaein.b3d", 12);
  EXPECT_EQ(sink.text,
            "b3d-mirror: in?.b3d: Zeile 3 länger als 65535 Zeichen, unverändert übernommen\n"
            "b3d-mirror: -: Zeile 18446744073709551615 länger als 65535 Zeichen, unverändert übernommen\n"
            "b3d-mirror: mast.animated: kein b3d- oder CSV-Objekt, nichts gespiegelt\n"
            "b3d-mirror: ?in.b3d: Strg+Z in Zeile 12 beendet die Quelle, der Rest wird nicht gelesen\n");
}

}  // namespace
}  // namespace b3d
