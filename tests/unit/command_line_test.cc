/*
 * Pins how ParseCommandLine turns an argument list into a Request, and which names, unknown option
 * or refused name it reports beside it. Tables of argument lists run through loops that put a
 * program name in front, as main would get it. Parse does this for the platform the test runs on;
 * tests that choose the platform or claim a console of their own build the array themselves and
 * call the parser directly.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/platform.h"

namespace b3d {
namespace {

// Takes the list by value because the program name is inserted at its front. The array has no null
// pointer after its last entry, unlike main's argv, so only the count bounds it.
CommandLine Parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "b3d-mirror");
  return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), host::kPlatform);
}

// Makes text of a pointer, so that EXPECT_EQ compares characters and not addresses. Null becomes
// "(none)", which keeps a missing name apart from the empty name "".
std::string Or(const char* name) { return name == nullptr ? "(none)" : name; }

TEST(CommandLine, EachFormIsTold) {
  struct Case {
    std::vector<const char*> arguments;
    Request request;
    const char* source;
    // Null where fewer than two names were given; of three names the first two are kept, even when
    // the request is refused.
    const char* target;
  };
  // Options count only before the first "--", and a second "--" is a name: "--", "-x.b3d", "--"
  // converts "-x.b3d" to "--". The first of --help and --version wins, also over an unknown option
  // or too many names. The empty name and "-" are accepted as a pair but refused alone.
  const Case cases[] = {
      {{}, Request::kDialogue, nullptr, nullptr},
      {{"--"}, Request::kDialogue, nullptr, nullptr},  // no names: the dialogue
      {{"a.b3d", "b.b3d"}, Request::kConvert, "a.b3d", "b.b3d"},
      {{"-", "-"}, Request::kConvert, "-", "-"},
      {{"", ""}, Request::kConvert, "", ""},
      {{"--", "-x.b3d", "--"}, Request::kConvert, "-x.b3d", "--"},
      {{"a", "--", "--help"}, Request::kConvert, "a", "--help"},
      {{"--", "-", "b"}, Request::kConvert, "-", "b"},
      {{"a", "--", "-"}, Request::kConvert, "a", "-"},
      {{"--help"}, Request::kHelp, nullptr, nullptr},
      {{"--version"}, Request::kVersion, nullptr, nullptr},
      {{"a", "b", "c", "--help"}, Request::kHelp, "a", "b"},
      {{"-x", "--version"}, Request::kVersion, nullptr, nullptr},
      {{"--version", "--help"}, Request::kVersion, nullptr, nullptr},
      {{"--help", "--version"}, Request::kHelp, nullptr, nullptr},
      {{"a"}, Request::kOneName, "a", nullptr},
      {{"Bahnhof/"}, Request::kOneName, "Bahnhof/", nullptr},
      {{"--", "-x.b3d"}, Request::kOneName, "-x.b3d", nullptr},
      {{"."}, Request::kWrongUsage, ".", nullptr},
      {{".."}, Request::kWrongUsage, "..", nullptr},
      {{"a/.."}, Request::kWrongUsage, "a/..", nullptr},
      {{"/"}, Request::kWrongUsage, "/", nullptr},
      {{"a", "b", "c"}, Request::kWrongUsage, "a", "b"},
      {{"-x", "a", "b"}, Request::kWrongUsage, "a", "b"},
      {{"a", "b", "--verbose"}, Request::kWrongUsage, "a", "b"},
      {{"--hel"}, Request::kWrongUsage, nullptr, nullptr},
      {{"-"}, Request::kWrongUsage, "-", nullptr},
      {{""}, Request::kWrongUsage, "", nullptr},
      {{"--", "--help"}, Request::kOneName, "--help", nullptr},
  };
  for (const Case& c : cases) {
    std::string what;
    // The brackets keep an empty argument visible in a failure message: two empty names print as "
    // [] []".
    for (const char* a : c.arguments) what += std::string(" [") + a + "]";
    CommandLine line = Parse(c.arguments);
    EXPECT_EQ(line.request, c.request) << what;
    EXPECT_EQ(Or(line.source), Or(c.source)) << what;
    EXPECT_EQ(Or(line.target), Or(c.target)) << what;
  }
}

// "/?" asks for the help on Windows, before "--", as --help does; on Linux
// it is a name like any other.
TEST(CommandLine, SlashQuestionIsTheHelpOnWindowsOnly) {
  struct Case {
    std::vector<const char*> arguments;
    Request on_windows;
    Request on_linux;
  };
  // Only the whole argument "/?" is special, so "/?x" is a name on both systems. With "/?",
  // "--version" the first one wins on Windows, while on Linux "/?" is a name and the version is
  // asked for.
  const Case cases[] = {
      {{"/?"}, Request::kHelp, Request::kOneName},
      {{"a", "/?"}, Request::kHelp, Request::kConvert},
      {{"/?", "--version"}, Request::kHelp, Request::kVersion},
      {{"--", "/?", "b"}, Request::kConvert, Request::kConvert},
      {{"/?x"}, Request::kOneName, Request::kOneName},
      {{"-?"}, Request::kWrongUsage, Request::kWrongUsage},
  };
  for (const Case& c : cases) {
    std::vector<const char*> arguments = c.arguments;
    arguments.insert(arguments.begin(), "b3d-mirror");
    int count = static_cast<int>(arguments.size());
    // The platform is passed in, so both columns are checked wherever the test runs. Each case
    // needs at least one argument, as arguments[1] is read for the message.
    EXPECT_EQ(ParseCommandLine(count, arguments.data(), host::PlatformKind::kWindows).request,
              c.on_windows)
        << arguments[1];
    EXPECT_EQ(ParseCommandLine(count, arguments.data(), host::PlatformKind::kLinux).request,
              c.on_linux)
        << arguments[1];
  }
}

TEST(CommandLine, AWrongCommandLineSaysWhatIsWrong) {
  CommandLine unknown = Parse({"a", "-q", "--quiet", "b"});
  EXPECT_EQ(unknown.request, Request::kWrongUsage);
  EXPECT_EQ(Or(unknown.unknown_option), "-q");  // the first one
  CommandLine three = Parse({"a", "b", "c"});
  EXPECT_EQ(three.unknown_option, nullptr);
  // All names are counted, though source and target hold just two.
  EXPECT_EQ(three.names, 3);
}

// One name alone is refused where it names no entry beside which a twin
// could go; the line says which.
TEST(CommandLine, ARefusedSingleNameIsNamed) {
  CommandLine dot = Parse({"."});
  EXPECT_EQ(dot.request, Request::kWrongUsage);
  EXPECT_EQ(Or(dot.refused_name), ".");
  // Three names are refused for their number, so no single name is to blame.
  EXPECT_EQ(Parse({"a", "b", "c"}).refused_name, nullptr);
}

// With a console of its own the program was given its names by Explorer:
// each is a source, also two, and none is ever overwritten as a target.
TEST(CommandLine, NamesGivenToAConsoleOfItsOwnAreAllSources) {
  struct Case {
    std::vector<const char*> arguments;
    Request request;
    // Compared only where the request is kDropped; elsewhere the list is left empty.
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {{"Weiche links.b3d", "Signal rechts.b3d"}, Request::kDropped,
       {"Weiche links.b3d", "Signal rechts.b3d"}},
      {{"a.b3d"}, Request::kDropped, {"a.b3d"}},
      {{"a", "b", "c"}, Request::kDropped, {"a", "b", "c"}},
      {{"--", "a", "--"}, Request::kDropped, {"a", "--"}},
      {{}, Request::kDialogue, {}},  // a double-click: the dialogue
      {{"--help", "a"}, Request::kHelp, {}},
      {{"-x", "a"}, Request::kWrongUsage, {}},
  };
  for (const Case& c : cases) {
    // This array must outlive the parse, because line.arguments is read further down in the loop.
    std::vector<const char*> arguments = c.arguments;
    arguments.insert(arguments.begin(), "b3d-mirror");
    CommandLine line = ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(),
                                        host::PlatformKind::kWindows, true);
    EXPECT_EQ(line.request, c.request) << arguments.size();
    if (line.request != Request::kDropped) continue;
    std::vector<std::string> names;
    // Each call goes on from the index returned last, and an index of line.count or more ends the
    // walk. For "--", "a", "--" it skips the program name and the first "--" and gives "a", then
    // "--".
    for (int i = NextDroppedName(line, 0); i < line.count; i = NextDroppedName(line, i)) {
      names.push_back(line.arguments[i]);
    }
    EXPECT_EQ(names, c.names);
  }
}

// The whole argument must be "-", so "./-" still reaches a file of that name.
TEST(CommandLine, OnlyTheDashAloneIsAStandardHandle) {
  EXPECT_TRUE(NamesStandardHandle("-"));
  EXPECT_FALSE(NamesStandardHandle("--"));
  EXPECT_FALSE(NamesStandardHandle(""));
  EXPECT_FALSE(NamesStandardHandle("./-"));
}

}  // namespace
}  // namespace b3d
