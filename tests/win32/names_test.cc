/*
 * Checks how file names are judged and rewritten before they're opened: DOS devices, colons, part
 * lengths, enclosing quotes, console names and the long form of a path. The functions take a
 * pointer and a length, and those that shorten a name return the new length, so the tests compare
 * lengths or the text up to them. The tests share small helpers but no state, and can run in any
 * order.
 */
#include "host/win32/names.h"

#include <gtest/gtest.h>

#include <string>

namespace b3d::host {
namespace {

// Cuts each wide unit down to a char, which keeps the text intact just for ASCII; a new case with
// other letters would print or compare wrongly.
std::string Narrow(const std::wstring& wide) { return std::string(wide.begin(), wide.end()); }

bool Acceptable(const std::wstring& name) {
  return NameIsAcceptable(name.data(), static_cast<int>(name.size()));
}

TEST(Names, DosDevicesAreKnownWhateverTheirCaseAndMayEndInAColon) {
  for (const wchar_t* device : {L"NUL", L"nul", L"CON", L"PRN", L"aux", L"COM1", L"com9", L"LPT1", L"Lpt9"}) {
    std::wstring name = device;
    EXPECT_TRUE(NamesDosDevice(name.data(), static_cast<int>(name.size()))) << Narrow(name);
    std::wstring with_colon = name + L":";
    // The result is the length without the colon: "NUL:" goes from 4 to 3, "COM1:" from 5 to 4.
    EXPECT_EQ(TrimDeviceColon(with_colon.data(), static_cast<int>(with_colon.size())),
              static_cast<int>(name.size()))
        << Narrow(with_colon);
  }
  // Near misses: a digit outside 1 to 9, two digits or none, an extension, a path before the
  // device, an empty name. Their added colon has to stay, so "NULL:" keeps its length of 5.
  for (const wchar_t* other : {L"NULL", L"COM0", L"COM10", L"LPT", L"PRN.b3d", L"C:\\x\\NUL:", L"", L"ziel"}) {
    std::wstring name = other;
    EXPECT_FALSE(NamesDosDevice(name.data(), static_cast<int>(name.size()))) << Narrow(name);
    std::wstring with_colon = name + L":";
    EXPECT_EQ(TrimDeviceColon(with_colon.data(), static_cast<int>(with_colon.size())),
              static_cast<int>(with_colon.size()))
        << Narrow(with_colon);
  }
}

TEST(Names, AColonOnlyAfterALeadingDriveLetter) {
  struct Case {
    const wchar_t* name;
    bool acceptable;
  };
  const Case cases[] = {
      {L"baum.b3d", true},
      {L"C:\\objekte\\baum.b3d", true},
      {L"c:baum.b3d", true},  // the folder in use on drive C
      {L"\\\\?\\C:\\objekte\\baum.b3d", true},
      {L"\\\\.\\C:\\baum.b3d", true},
      {L"\\\\server\\share\\baum.b3d", true},
      {L"baum.b3d:versteckt", false},  // a stream beside the file's data
      {L"C:baum.b3d:versteckt", false},
      {L"C:\\objekte\\baum:b3d", false},
      {L"\\\\?\\C:\\baum.b3d:x", false},
      {L":baum.b3d", false},
      {L"1:baum.b3d", false},
      {L"ab:baum.b3d", false},
      {L"\\C:baum.b3d", false},
      {L"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Acceptable(c.name), c.acceptable) << Narrow(c.name);
}

TEST(Names, APartOfUpTo255UnitsWhateverTheWholeLength) {
  std::wstring part(255, L'a');
  EXPECT_TRUE(Acceptable(part));
  // Both kinds of slash end a part, so this path of 770 units passes because its longest part has
  // 255.
  EXPECT_TRUE(Acceptable(L"C:\\" + part + L"\\" + part + L"/" + part));
  EXPECT_FALSE(Acceptable(part + L"a"));
  // One unit too many is refused in a middle part as well as in the last.
  EXPECT_FALSE(Acceptable(L"C:\\kurz\\" + part + L"a\\kurz"));
  EXPECT_FALSE(Acceptable(L"C:/kurz/" + part + L"a"));
}

// A path copied as Explorer copies it, in double quotes, is the path
// inside them; quotes anywhere else stay, for Windows to refuse.
TEST(Names, ANameWhollyInQuotesIsTheNameInside) {
  struct Case {
    const wchar_t* name;
    const wchar_t* taken;
  };
  // A lone quote is both first and last character, yet it isn't a pair and has to stay; two quotes
  // with nothing between them give an empty name.
  const Case cases[] = {
      {L"\"Z:\\tmp\\cube.b3d\"", L"Z:\\tmp\\cube.b3d"},
      {L"\"baum.b3d\"", L"baum.b3d"},
      {L"\"\"", L""},
      {L"\"baum.b3d", L"\"baum.b3d"},
      {L"baum.b3d\"", L"baum.b3d\""},
      {L"\"", L"\""},
      {L"ba\"um\".b3d", L"ba\"um\".b3d"},
      {L"baum.b3d", L"baum.b3d"},
  };
  for (const Case& c : cases) {
    std::wstring name = c.name;
    // The name is read back from the start of the same buffer, so the text inside the quotes has
    // to be moved to the front: "baum.b3d" in quotes goes from 10 units to 8.
    int length = TrimQuotes(name.data(), static_cast<int>(name.size()));
    EXPECT_EQ(Narrow(name.substr(0, static_cast<size_t>(length))), Narrow(c.taken)) << Narrow(c.name);
  }
}

TEST(Names, TheConsoleInAnyCase) {
  struct Case {
    const wchar_t* name;
    ConsoleName console;
  };
  // The dollar sign is part of the name: CONIN without it is an ordinary name, and so is CON with
  // an extension.
  const Case cases[] = {
      {L"CON", ConsoleName::kCon},         {L"con", ConsoleName::kCon},
      {L"Con", ConsoleName::kCon},         {L"CONIN$", ConsoleName::kConIn},
      {L"conin$", ConsoleName::kConIn},    {L"CONOUT$", ConsoleName::kConOut},
      {L"Conout$", ConsoleName::kConOut},  {L"CO", ConsoleName::kNone},
      {L"CONS", ConsoleName::kNone},       {L"CONIN", ConsoleName::kNone},
      {L"con.b3d", ConsoleName::kNone},    {L"", ConsoleName::kNone},
  };
  for (const Case& c : cases) {
    std::wstring name = c.name;
    EXPECT_EQ(ConsoleNameOf(name.data(), static_cast<int>(name.size())), c.console)
        << Narrow(name);
  }
}

// The device each console name is opened as; the other way round Windows
// decides, as for any name.
TEST(Names, EachConsoleNameItsDevice) {
  auto device = [](ConsoleName name, bool target) {
    const wchar_t* d = ConsoleDevice(name, target);
    // A null result means no device was chosen; it's turned into text first, since a wide string
    // can't be built from a null pointer.
    return d == nullptr ? std::string("(Windows)") : Narrow(d);
  };
  EXPECT_EQ(device(ConsoleName::kCon, false), "CONIN$");
  EXPECT_EQ(device(ConsoleName::kCon, true), "CONOUT$");
  EXPECT_EQ(device(ConsoleName::kConIn, false), "CONIN$");
  EXPECT_EQ(device(ConsoleName::kConIn, true), "(Windows)");
  EXPECT_EQ(device(ConsoleName::kConOut, false), "(Windows)");
  EXPECT_EQ(device(ConsoleName::kConOut, true), "CONOUT$");
  EXPECT_EQ(device(ConsoleName::kNone, false), "(Windows)");
  EXPECT_EQ(device(ConsoleName::kNone, true), "(Windows)");
}

std::wstring LongForm(const std::wstring& full, int capacity = kLongestName) {
  // Filled with # so that the terminator checked below must have been written by the call and not
  // left over from the buffer.
  std::wstring out(static_cast<size_t>(capacity), L'#');
  int length = MakeLongPath(full.data(), static_cast<int>(full.size()), out.data(), capacity);
  if (length == 0) return L"<no room>";
  EXPECT_EQ(out[static_cast<size_t>(length)], L'\0');
  return out.substr(0, static_cast<size_t>(length));
}

TEST(Names, TheLongFormOfAFullPath) {
  EXPECT_EQ(LongForm(L"C:\\objekte\\baum.b3d"), L"\\\\?\\C:\\objekte\\baum.b3d");
  EXPECT_EQ(LongForm(L"\\\\server\\share\\baum.b3d"), L"\\\\?\\UNC\\server\\share\\baum.b3d");
  EXPECT_EQ(LongForm(L"\\\\?\\C:\\baum.b3d"), L"\\\\?\\C:\\baum.b3d");
  EXPECT_EQ(LongForm(L"\\\\?\\UNC\\server\\share\\baum.b3d"), L"\\\\?\\UNC\\server\\share\\baum.b3d");
  EXPECT_EQ(LongForm(L"\\\\.\\CON"), L"\\\\.\\CON");
}

TEST(Names, TheLongFormTakesNoMoreThanItsRoom) {
  std::wstring full = L"C:\\" + std::wstring(300, L'a');
  int needed = static_cast<int>(full.size()) + 4 + 1;
  EXPECT_EQ(LongForm(full, needed).size(), full.size() + 4);
  EXPECT_EQ(LongForm(full, needed - 1), L"<no room>");
  EXPECT_EQ(LongForm(L"\\\\s\\t", 3), L"<no room>");
}

}  // namespace
}  // namespace b3d::host
