// The console and its line editor, fed keys by a fake terminal.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_terminal.h"
#include "test_text.h"

namespace b3d {
namespace {

using testing::FakeTerminal;
using testing::Str;

using host::Stop;

struct ConsoleFixture {
  FakeTerminal terminal;
  Console console{terminal};
  ConsoleFixture(int columns = 80, int rows = 25, bool types_utf8 = true) {
    terminal.size = {columns, rows};
    terminal.types_utf8 = types_utf8;
    EXPECT_EQ(console.Start(), host::StartResult::kStarted);
    console.Clear();
  }
  // Keys between two '|' come in one read; a '|' is a pause.
  void TypeWithPauses(const std::string& keys) {
    size_t start = 0;
    for (size_t bar; (bar = keys.find('|', start)) != std::string::npos; start = bar + 1) {
      if (bar > start) terminal.Type(keys.substr(start, bar - start));
      terminal.Pause();
    }
    if (start < keys.size()) terminal.Type(keys.substr(start));
  }
  std::string Typed(const std::string& keys) {
    TypeWithPauses(keys);
    LineText line;
    EXPECT_EQ(console.ReadLine(line), Stop::kNone);
    return Str(line);
  }
  std::string Row(int row) const {
    std::string text;
    const Screen& s = console.screen();
    for (int c = 1; c <= s.Columns(); ++c) text += testing::Utf8(s.Cell(row, c));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
};

// A console whose keys give one code page 437 byte each, as on Windows.
struct Cp437Fixture : ConsoleFixture {
  Cp437Fixture() : ConsoleFixture(80, 25, false) {}
};

struct EditCase {
  const char* what;
  std::string keys;
  std::string line;
  std::string row;  // the row the line was typed on, afterwards
};

TEST(LineEditor, KeysAndTheLineTheyGive) {
  const std::string s126(126, 's');
  const EditCase cases[] = {
      {"plain", "abc\r", "abc", "abc"},
      {"empty", "\r", "", ""},
      {"Backspace", "abc\x08" "d\r", "abd", "abd"},
      {"erase key", "abc\x7f\r", "ab", "ab"},
      {"Ctrl-S is Backspace", "abc\x13\r", "ab", "ab"},
      {"Backspace on an empty line", "\x08\x08x\r", "x", "x"},
      {"Esc empties the line", "abc\x1b|\r", "", ""},
      {"Esc on an empty line", "\x1b|x\r", "x", "x"},
      {"Esc and new text", "abc\x1b|xy\r", "xy", "xy"},
      {"Alt+Enter is nothing", "ab\x1b\r|\r", "ab", "ab"},
      {"Alt+Tab, Alt+Backspace, Alt+x are nothing", "ab\x1b\t\x1b\x7f\x1bx\r", "ab", "ab"},
      {"Ctrl-A empties the line", "abc\x01xy\r", "xy", "xy"},
      {"ignored control codes", "a\tb\x1a" "c\x11\x03\x0a\r", "abc", "abc"},
      {"keys without a code", "a\x1b[Ab\x1bOPc\x1b[[Ad\x1bxe\x1b[3~\r", "abcde", "abcde"},
      {"8-bit characters", "\xe4\x80\xff\r", "\xe4\x80\xff", "\u03a3\u00c7\u00a0"},
      {"126 characters are taken", s126 + "tu\r", s126, s126.substr(0, 80)},
      {"Ctrl-D at the first prompt", "\x04\x06\r", "", ""},
  };
  for (const EditCase& c : cases) {
    ConsoleFixture f;
    EXPECT_EQ(f.Typed(c.keys), c.line) << c.what;
    EXPECT_EQ(f.Row(1), c.row) << c.what;
  }
}

// Where keys come as events, Esc and the key right after it are both taken,
// with no pause between them.
TEST(LineEditor, EscAndAKeyAtOnceWhereKeysAreEvents) {
  FakeTerminal terminal;
  terminal.escape_sequences = false;
  Console console{terminal};
  ASSERT_EQ(console.Start(), host::StartResult::kStarted);
  terminal.Type("abc\x1bxy\r");
  LineText line;
  EXPECT_EQ(console.ReadLine(line), Stop::kNone);
  EXPECT_EQ(Str(line), "xy");
  EXPECT_EQ(terminal.timeouts, 0) << "no wait after Esc";
}

TEST(LineEditor, RecallTakesTheFirstAnswerAgain) {
  ConsoleFixture f;
  EXPECT_EQ(f.Typed("abc\r"), "abc");
  EXPECT_EQ(f.Typed("x\x06\r"), "xbc");
  EXPECT_EQ(f.Typed("\x06\r"), "xbc");
  EXPECT_EQ(f.Typed("\x04\x04\r"), "xb");
  EXPECT_EQ(f.Typed("\x06\r"), "xb");  // recall stops at the CR of the line before
}

TEST(LineEditor, RemovedCharactersCanBeRecalled) {
  ConsoleFixture f;
  EXPECT_EQ(f.Typed("abcd\x08\x08\x06\r"), "abcd");
}

// An Esc is a key of its own when the next key comes in a later read,
// however soon: a terminal sends the bytes of one key at once.
TEST(LineEditor, AnEscAloneInItsReadIsEscWhateverFollows) {
  struct EscCase {
    const char* what;
    std::string after;
    std::string name;
  };
  for (const EscCase& c : {EscCase{"O", "Objekt.b3d", "Objekt.b3d"}, EscCase{"[", "[1]abc", "[1]abc"},
                           EscCase{"Esc", "\x1b" "x", "x"}}) {
    ConsoleFixture f;
    f.terminal.Type("old");
    f.terminal.Type("\x1b");
    f.terminal.Type(c.after.substr(0, 1));
    f.terminal.Type(c.after.substr(1) + "\r");
    EXPECT_EQ(f.Typed(""), c.name) << c.what;
    EXPECT_EQ(f.terminal.timeouts, 0) << c.what << ": nothing is waited for";
  }
}

// A read that fills the key buffer may end in the middle of a key: its
// rest comes with the next read.
TEST(LineEditor, AKeyCutByAFullReadGoesOnInTheNext) {
  ConsoleFixture f;
  const std::string a63(63, 'a');
  f.terminal.Type(a63 + "\x1b");
  f.terminal.Type("[Ab\r");
  EXPECT_EQ(f.Typed(""), a63 + "b");
  ConsoleFixture esc;
  esc.terminal.Type(a63 + "\x1b");
  esc.TypeWithPauses("|b\r");
  EXPECT_EQ(esc.Typed(""), "b") << "nothing came in time: the Esc was one";
}

// A name longer than the screen is wide wraps, and Backspace follows it
// back to the row above: the screen shows the name that is used.
TEST(LineEditor, BackspaceFollowsAWrappedLineBackUp) {
  ConsoleFixture f;
  const std::string a80(80, 'a');
  std::string line = f.Typed(a80 + "bc\x08\x08\x08\r");
  EXPECT_EQ(line, std::string(79, 'a'));
  EXPECT_EQ(f.Row(1), std::string(79, 'a'));
  EXPECT_EQ(f.Row(2), "");

  ConsoleFixture shown(80, 25);
  shown.TypeWithPauses(std::string(80, 'n') + std::string(15, '\x7f') + "XYZW");
  LineText name;
  shown.terminal.break_after_keys = 99;
  EXPECT_EQ(shown.console.ReadLine(name), Stop::kBreak);
  EXPECT_EQ(shown.Row(1), std::string(65, 'n') + "XYZW^C");
  EXPECT_EQ(shown.Row(2), "");

  ConsoleFixture esc(10, 5);
  EXPECT_EQ(esc.Typed("abcdefghijklmnopqrstuvw\x1b|\r"), "");
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(esc.Row(r), "") << r;
  EXPECT_EQ(esc.console.screen().Row(), 2) << "the line began in column 1 of row 1";
}

// UTF-8 typed into a name is one character, shown as itself where the
// PC's font has it and as ? where not; other bytes 128-255 are characters
// of their own, shown as code page 437.
TEST(LineEditor, Utf8SequencesAreOneCharacter) {
  const std::string a_umlaut = "\xc3\xa4", euro = "\xe2\x82\xac", clef = "\xf0\x9d\x84\x9e";
  const std::string emoji = "\xf0\x9f\x98\x80";
  const std::string s125(125, 's');
  const EditCase cases[] = {
      {"shown as itself", "B" + a_umlaut + "ume\r", "B" + a_umlaut + "ume", "B\u00e4ume"},
      {"Backspace takes the whole sequence", "B" + a_umlaut + "\x08" + a_umlaut + "\r",
       "B" + a_umlaut, "B\u00e4"},
      {"three and four bytes, shown as ? where the PC has no glyph", euro + clef + "x\x08\r",
       euro + clef, "??"},
      {"a lead byte without its rest", "\xc3x\r", "\xc3x", "\u251cx"},
      {"a lone continuation byte", "\xa4\r", "\xa4", "\u00f1"},
      {"an overlong form", "\xc0\xaf\r", "\xc0\xaf", "\u2514\u00bb"},
      {"a surrogate", "\xed\xa0\x80\r", "\xed\xa0\x80", "\u03c6\u00e1\u00c7"},
      {"a wide character is one", "\xe6\x97\xa5x\r", "\xe6\x97\xa5x", "?x"},
      {"an emoji is one, for Backspace too", "a" + emoji + "\x08" + emoji + "\r", "a" + emoji, "a?"},
      {"a C1 control is one", "\xc2\x9b\r", "\xc2\x9b", "?"},
      {"the limit counts bytes", s125 + a_umlaut + "t\r", s125 + "t", s125.substr(0, 80)},
      {"never half a character", std::string(124, 's') + emoji + "t\r",
       std::string(124, 's') + "t", s125.substr(0, 80)},
      {"a character that fits the limit whole", std::string(122, 's') + emoji + "t\r",
       std::string(122, 's') + emoji, s125.substr(0, 80)},
  };
  for (const EditCase& c : cases) {
    ConsoleFixture f;
    EXPECT_EQ(f.Typed(c.keys), c.line) << c.what;
    EXPECT_EQ(f.Row(1), c.row) << c.what;
  }
}

// Where every key is a code page 437 byte, bytes that would make UTF-8 are
// characters of their own: ├ñ stays two characters, and ß (a lead byte in
// UTF-8) shows as soon as it is typed.
TEST(LineEditor, WhereKeysAreCodePage437EachByteIsACharacter) {
  const EditCase cases[] = {
      {"box and tilde n", "\xc3\xa4\r", "\xc3\xa4", "\u251c\u00f1"},
      {"Backspace takes one byte", "\xc3\xa4\x08\r", "\xc3", "\u251c"},
      {"sharp s and an umlaut", "Stra\xe1" "e \x84\r", "Stra\xe1" "e \x84", "Stra\u00dfe \u00e4"},
  };
  for (const EditCase& c : cases) {
    Cp437Fixture f;
    EXPECT_EQ(f.Typed(c.keys), c.line) << c.what;
    EXPECT_EQ(f.Row(1), c.row) << c.what;
  }
  Cp437Fixture at_once;
  at_once.terminal.break_after_keys = 5;
  at_once.terminal.Type("Stra\xe1" "e");
  LineText line;
  EXPECT_EQ(at_once.console.ReadLine(line), Stop::kBreak);
  EXPECT_EQ(at_once.Row(1), "Stra\u00df^C");
  Cp437Fixture recall;
  EXPECT_EQ(recall.Typed("\xc3\xa4x\r"), "\xc3\xa4x");
  EXPECT_EQ(recall.Typed("\x04\r"), "\xc3") << "recalled byte by byte";
}

TEST(LineEditor, RecallGivesUtf8CharactersBackWhole) {
  ConsoleFixture f;
  EXPECT_EQ(f.Typed("\xc3\xa4\xc3\xb6\r"), "\xc3\xa4\xc3\xb6");
  EXPECT_EQ(f.Typed("\x04\r"), "\xc3\xa4");
  EXPECT_EQ(f.Row(2), "\u00e4");
  EXPECT_EQ(f.console.screen().Column(), 1);
  EXPECT_EQ(f.Typed("\x06\x08\r"), "");  // Backspace after recall takes the whole character
}

// Bytes that waited at the start were typed under the shell's settings,
// where Enter gave an LF; only they are taken so. A Ctrl-J typed later is
// an LF, which a name does not take.
TEST(Console, OnlyAnLfTypedAheadIsAnEnter) {
  FakeTerminal terminal;
  terminal.typed_ahead = 3;
  Console console{terminal};
  ASSERT_EQ(console.Start(), host::StartResult::kStarted);
  terminal.Type("ab\ncd\nef\r");
  LineText line;
  EXPECT_EQ(console.ReadLine(line), Stop::kNone);
  EXPECT_EQ(Str(line), "ab");
  EXPECT_EQ(console.ReadLine(line), Stop::kNone);
  EXPECT_EQ(Str(line), "cdef");
}

TEST(Console, WritingALineShowsItAndTheCursorGoesBelow) {
  ConsoleFixture f(20, 4);
  f.console.WriteLine("Fertig.");
  EXPECT_EQ(f.Row(1), "Fertig.");
  EXPECT_EQ(f.console.screen().Row(), 2);
  EXPECT_EQ(f.console.screen().Column(), 1);
}

// A line longer than the output buffer goes out in full buffers as it is
// written: none of it is lost, and the buffer never runs over.
TEST(Console, ALineLongerThanTheOutputBufferIsShownWhole) {
  ConsoleFixture f(80, 25);
  const std::string text(LineText::kCapacity, 'x');
  LineText line = LineText::FromBytes(reinterpret_cast<const uint8_t*>(text.data()), LineText::kCapacity);
  EXPECT_EQ(f.console.WriteLine(line), Stop::kNone);
  EXPECT_EQ(f.Row(1), std::string(80, 'x'));
  EXPECT_EQ(f.Row(3), std::string(80, 'x'));
  EXPECT_EQ(f.Row(4), std::string(LineText::kCapacity - 240, 'x'));
  EXPECT_EQ(f.console.screen().Row(), 5);
  EXPECT_EQ(f.console.screen().Column(), 1);
}

TEST(Console, ABreakAtAPromptShowsCtrlCBehindTheTypedText) {
  ConsoleFixture f;
  f.terminal.break_after_keys = 2;
  f.terminal.Type("abcdef");
  LineText line;
  EXPECT_EQ(f.console.ReadLine(line), Stop::kBreak);
  EXPECT_EQ(f.Row(1), "ab^C");
  EXPECT_EQ(f.console.screen().Row(), 2);
  EXPECT_EQ(f.terminal.discards, 1);
  EXPECT_FALSE(f.terminal.break_pending);
}

TEST(Console, ABreakIsCheckedAfterEveryFlushAndAtTheClose) {
  ConsoleFixture f;
  f.terminal.break_pending = true;
  EXPECT_EQ(f.console.WriteLine("Fertig."), Stop::kBreak);
  EXPECT_EQ(f.Row(1), "Fertig.");
  EXPECT_EQ(f.Row(2), "^C");

  ConsoleFixture closing;
  closing.terminal.break_pending = true;
  EXPECT_EQ(closing.console.Close(), Stop::kBreak);
  EXPECT_EQ(closing.Row(1), "^C");
  EXPECT_TRUE(closing.terminal.restored) << "the terminal is put back all the same";
}

// The termination ends whatever step waits, and shows nothing.
TEST(Console, TheTerminationEndsTheStepThatWaits) {
  ConsoleFixture f;
  f.terminal.Type("ab");
  f.terminal.termination_pending = true;
  LineText line;
  EXPECT_EQ(f.console.ReadLine(line), Stop::kTermination);
  EXPECT_EQ(f.Row(1), "");
  uint8_t block[16];
  EXPECT_EQ(f.console.ReadAsFile(block, sizeof block).stop, Stop::kTermination);
  EXPECT_EQ(f.console.WriteAsFile(block, 1).stop, Stop::kTermination);
  EXPECT_EQ(f.Row(1), "");
}

// What the terminal as a source hands on, up to the end of the data.
std::string ReadAll(Console& console) {
  std::string data;
  uint8_t block[128];
  for (int n; (n = console.ReadAsFile(block, sizeof block).value) > 0;) {
    data.append(reinterpret_cast<const char*>(block), static_cast<size_t>(n));
  }
  return data;
}

// At the end of what is read from the terminal (the Break, or the end of
// the source) the rest of a paste is read and thrown away until the
// terminal is quiet; what comes after the quiet is typed later.
TEST(Console, TheEndOfReadingThrowsAwayTheRestOfAPaste) {
  struct EndCase {
    const char* what;
    std::string keys;
    bool as_source;
    bool with_break;  // after the first 10 keys
  };
  const EndCase cases[] = {
      {"Ctrl-Z", "vertex 1\r\x1a" "echo PWNED\r", true, false},
      {"Ctrl-D at the start of a line", "vertex 1\r\x04" "echo PWNED\r", true, false},
      {"the Break in the source", "vertex 1\r" "echo PWNED\r", true, true},
      {"the Break at a prompt", "name" "echo PWNED\r", false, true},
  };
  for (const EndCase& c : cases) {
    ConsoleFixture f;
    f.terminal.Type(c.keys);
    f.terminal.Pause();
    f.terminal.Type("later");
    if (c.with_break) f.terminal.break_after_keys = 10;
    LineText line;
    if (c.as_source) {
      ReadAll(f.console);
    } else {
      EXPECT_EQ(f.console.ReadLine(line), Stop::kBreak) << c.what;
    }
    EXPECT_EQ(f.terminal.drains, 1) << c.what;
    EXPECT_EQ(f.terminal.drain_quiet_ms, 50) << c.what;
    EXPECT_EQ(f.terminal.drain_limit_ms, 5000) << c.what;
    EXPECT_EQ(f.terminal.Unread(), "later") << c.what << ": only what came after the quiet is left";
  }
}

// At the end of the run, what still comes from the terminal is the rest of
// a paste behind the names: thrown away in the same way, but only when
// something comes. A paste is waited for once in a run, whatever ends it.
TEST(Console, CloseThrowsAwayWhatStillComes) {
  ConsoleFixture pasted;
  pasted.terminal.Type("echo PWNED\r");
  pasted.console.Close();
  EXPECT_EQ(pasted.terminal.drains, 1);
  EXPECT_TRUE(pasted.terminal.keys.empty());

  ConsoleFixture quiet;
  quiet.console.Close();
  EXPECT_EQ(quiet.terminal.drains, 0);

  ConsoleFixture source;
  source.terminal.Type("vertex 1\r\x1a");
  source.terminal.Pause();
  source.terminal.Type("more");
  ReadAll(source.console);
  source.terminal.break_pending = true;
  EXPECT_EQ(source.console.WriteLine("Fertig."), Stop::kBreak);
  source.console.Close();
  EXPECT_EQ(source.terminal.drains, 1) << "the end of the source waited for the paste already";
  EXPECT_TRUE(source.terminal.keys.empty());
}

// Whatever ends the run, the termination, a Break or an event still to be
// seen, what waits on the terminal is thrown away at the close too.
TEST(Console, CloseThrowsAwayWhatWaitsWhateverIsPending) {
  struct Pending {
    const char* what;
    bool termination, with_break, event;
  };
  for (const Pending& p : {Pending{"the termination", true, false, false},
                           Pending{"a Break", false, true, false},
                           Pending{"an event", false, false, true}}) {
    ConsoleFixture f;
    f.terminal.Type("echo PWNED\r");
    f.terminal.termination_pending = p.termination;
    f.terminal.break_pending = p.with_break;
    if (p.event) f.terminal.event_after_keys = 0;
    f.console.Close();
    EXPECT_EQ(f.terminal.drains, 1) << p.what;
    EXPECT_EQ(f.terminal.Unread(), "") << p.what;
    EXPECT_TRUE(f.terminal.restored) << p.what;
  }
}

// An end in the middle of a line leaves the cursor in column 1 of the next
// row, so that what the shell writes next has a line of its own; an end in
// column 1 moves nothing.
TEST(Console, CloseLeavesTheCursorInColumn1) {
  ConsoleFixture f;
  const uint8_t half[] = {'c', 'u', 'b'};
  f.console.WriteAsFile(half, 3);
  f.console.Close();
  EXPECT_EQ(f.Row(1), "cub");
  EXPECT_EQ(f.console.screen().Row(), 2);
  EXPECT_EQ(f.console.screen().Column(), 1);

  ConsoleFixture done;
  done.console.WriteLine("Fertig.");
  done.console.Close();
  EXPECT_EQ(done.console.screen().Row(), 2);
  EXPECT_EQ(done.console.screen().Column(), 1);
}

TEST(Console, CloseRestoresTheTerminalOnce) {
  ConsoleFixture f;
  f.console.Close();
  EXPECT_TRUE(f.terminal.restored);
  f.terminal.restored = false;
  f.console.Close();
  EXPECT_FALSE(f.terminal.restored);
}

// A continue during the conversion, when no step looks at the terminal, is
// first seen at the close: the screen is drawn anew before the "^C" of a
// Break, so that it stands below the dialogue and not among what the shell
// wrote meanwhile. In the background nothing is drawn.
TEST(Console, AnEventUnseenUntilTheCloseDrawsTheScreenAnewFirst) {
  for (bool foreground : {true, false}) {
    SCOPED_TRACE(foreground ? "in the foreground" : "in the background");
    ConsoleFixture f(20, 6);
    f.console.WriteLine("Frage");
    f.terminal.events = host::Terminal::kContinued;
    f.terminal.foreground = foreground;
    f.terminal.break_pending = true;
    f.terminal.written.clear();
    EXPECT_EQ(f.console.Close(), Stop::kBreak);
    size_t redrawn = f.terminal.written.find("\x1b[1;1HFrage\x1b[K");
    size_t shown = f.terminal.written.find("^C");
    ASSERT_NE(shown, std::string::npos);
    if (foreground) {
      ASSERT_NE(redrawn, std::string::npos);
      EXPECT_LT(redrawn, shown);
    } else {
      EXPECT_EQ(redrawn, std::string::npos);
    }
    EXPECT_EQ(f.Row(2), "^C");
    EXPECT_EQ(f.terminal.resumes, 0) << "the end waits for no foreground";
  }
}

// A continue or a resize draws the screen anew, and typing goes on.
TEST(Console, AnEventWhileANameIsTypedDrawsTheScreenAnew) {
  ConsoleFixture f(20, 6);
  f.console.WriteLine("Frage");
  f.terminal.event_after_keys = 2;
  f.terminal.events = host::Terminal::kContinued | host::Terminal::kResized;
  f.terminal.size = {10, 3};
  f.terminal.written.clear();
  EXPECT_EQ(f.Typed("abcdef\r"), "abcdef");
  EXPECT_EQ(f.terminal.resumes, 1);
  EXPECT_EQ(f.console.screen().WindowColumns(), 10);
  EXPECT_EQ(f.console.screen().Columns(), 20);
  EXPECT_EQ(f.terminal.written.find("\x1b[2J"), std::string::npos) << "drawn in place";
  EXPECT_NE(f.terminal.written.find("\x1b[1;1HFrage\x1b[K"), std::string::npos);
  EXPECT_NE(f.terminal.written.find("\x1b[25m"), std::string::npos);
  EXPECT_EQ(f.Row(1), "Frage");
  EXPECT_EQ(f.Row(2), "abcdef");
}

// The terminal as a source: lines handed on with CR LF, long ones in
// pieces, editing within the piece still held, and the end of the data.
struct SourceCase {
  const char* what;
  std::string keys;
  std::string data;
};

TEST(Console, TheTerminalAsSourceHandsOnFinishedLines) {
  const std::string x200(200, 'x');
  const SourceCase cases[] = {
      {"Enter, CR LF and LF each end a line", "a\rb\r\nc\nd\n\re\x1a", "a\r\nb\r\nc\r\nd\r\n\r\ne"},
      {"erase and a lone Esc", "abc\x7f" "d\x1b|xy\r\x1a", "xy\r\n"},
      {"keys without a code and control keys are dropped", "a\x1b[Ab\x01" "c\x11\r\x1a", "abc\r\n"},
      {"Tab is data", "Translate\t1,2,3\r\x1a", "Translate\t1,2,3\r\n"},
      {"8-bit bytes are data", "\xe4\xff\r\x1a", "\xe4\xff\r\n"},
      {"Ctrl-D at the start of a line ends the data", "ab\x04" "c\r\x04" "after", "abc\r\n"},
      {"Ctrl-Z ends the data, the text before it is the last line", "ab\x1a" "cd\r", "ab"},
      {"Ctrl-D after a full piece of a line is no end", std::string(128, 'x') + "\x04y\r\x1a",
       std::string(128, 'x') + "y\r\n"},
      {"a long line goes in pieces", x200 + "\r\x1a", x200 + "\r\n"},
      {"erasing reaches only the piece still held", x200 + std::string(100, '\x7f') + "\r\x1a",
       std::string(128, 'x') + "\r\n"},
      {"UTF-8 is data, and Backspace takes a whole character",
       "B\xc3\xa4\x7f\xc3\xb6ume\r\x1a", "B\xc3\xb6ume\r\n"},
      {"three and four bytes", "\xe2\x82\xac\xf0\x9d\x84\x9e\x7f\r\x1a", "\xe2\x82\xac\r\n"},
      {"bytes of no character go one by one", "\xc3x\x7f\xa4\xe4\x7f\r\x1a", "\xc3\xa4\r\n"},
      {"a piece ends before a character that would not fit",
       std::string(127, 'x') + "\xc3\xa4\x7fy\r\x1a", std::string(127, 'x') + "y\r\n"},
  };
  for (const SourceCase& c : cases) {
    ConsoleFixture f;
    f.TypeWithPauses(c.keys);
    EXPECT_EQ(ReadAll(f.console), c.data) << c.what;
    EXPECT_EQ(f.console.ReadAsFile(nullptr, 0).value, 0) << c.what;  // the end stays the end
    EXPECT_GE(f.terminal.discards, 1) << c.what;
  }
}

// Where every key is a code page 437 byte, the source takes each byte as a
// character of its own, and Backspace takes back one byte.
TEST(Console, WhereKeysAreCodePage437TheSourceTakesEachByteAlone) {
  Cp437Fixture f;
  f.TypeWithPauses("B\xc3\xa4\x7f" "e \xe1\r\x1a");
  EXPECT_EQ(ReadAll(f.console), "B\xc3" "e \xe1\r\n");
  EXPECT_EQ(f.Row(1), "B\u251c" "e \u00df");
}

// Pieces of a long line are handed on as they are: never half a character.
TEST(Console, TheTerminalAsSourceHandsOnWholeCharacters) {
  ConsoleFixture f;
  f.terminal.Type(std::string(126, 'x') + "\xe2\x82\xac\r\x1a");
  uint8_t block[128];
  EXPECT_EQ(f.console.ReadAsFile(block, sizeof block).value, 126);
  EXPECT_EQ(f.console.ReadAsFile(block, sizeof block).value, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 5), "\xe2\x82\xac\r\n");
  EXPECT_EQ(f.console.ReadAsFile(block, sizeof block).value, 0);
  EXPECT_EQ(f.Row(2), std::string(46, 'x') + "?");
}

TEST(Console, TheTerminalAsSourceEchoesThroughTheScreen) {
  ConsoleFixture f(20, 5);
  f.terminal.Type("vertex 1\x7f" "2\r\xc3\xa4" "face\x7f\x1a");
  ReadAll(f.console);
  EXPECT_EQ(f.Row(1), "vertex 2");
  EXPECT_EQ(f.Row(2), "\u00e4fac");
  EXPECT_EQ(f.console.screen().Row(), 3);
  EXPECT_EQ(f.console.screen().Column(), 1);
}

TEST(Console, TheTerminalAsTargetShowsEveryByteAsTheScreenDoes) {
  ConsoleFixture f(20, 5);
  f.terminal.written.clear();
  const std::string bytes = "\x1b[31mx\x07\xe4\r\n";
  f.console.WriteAsFile(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
  EXPECT_EQ(f.Row(1), "\u2190[31mx\u03a3");
  EXPECT_EQ(f.terminal.written.find("\x1b[31m"), std::string::npos);
  EXPECT_NE(f.terminal.written.find('\a'), std::string::npos);
  f.terminal.break_pending = true;
  EXPECT_EQ(f.console.WriteAsFile(reinterpret_cast<const uint8_t*>("y\r\n"), 3).stop, Stop::kBreak);
  EXPECT_EQ(f.Row(3), "^C");
}

TEST(Console, NoTerminalNoConsole) {
  FakeTerminal terminal;
  terminal.start_fails = true;
  Console console(terminal);
  EXPECT_EQ(console.Start(), host::StartResult::kNoTerminal);
}

}  // namespace
}  // namespace b3d
