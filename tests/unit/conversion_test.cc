// One Conversion, one conversion after another: however the first ended
// (a failed test at any of its checkpoints, a stop), the second is made as
// a first would be, with nothing carried over: no error or stop, no line
// count, no format, no watcher, no bytes of the first source, no open file.
#include "app/conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "fake_files.h"

namespace b3d {
namespace {

using testing::FakeFiles;

class LongLines final : public ConversionWatcher {
 public:
  void OnLongLine(uint64_t number) override { numbers.push_back(number); }
  void OnEarlyCtrlZ(uint64_t) override {}
  void OnNotMirrored(uint64_t, const uint8_t*, int) override {}
  void OnTurnedCornersNamed(uint64_t) override {}
  void OnCylinderNotExact(uint64_t) override {}
  void OnObjectsNamed(uint64_t, const uint8_t*, int, int) override {}
  std::vector<uint64_t> numbers;
};

// The console's terminal, which the first conversion reaches and no later
// one does unless it is told to.
class Terminal final : public TerminalFile {
 public:
  host::IoResult ReadAsFile(uint8_t*, int) override {
    ++calls;
    return {0, host::kNoError};
  }
  host::IoResult WriteAsFile(const uint8_t*, int count) override {
    ++calls;
    return {count, host::kNoError};
  }
  int calls = 0;
};

const std::string kLongLine(LineBuffer::kCapacity + 10, 'x');

std::string Repeated(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

// A CSV object, named so: its long line is line 2, and its mirror image is
// more than a block.
const std::string kFirstSource =
    "CreateMeshBuilder\r\n" + kLongLine + "\r\n" + Repeated("AddVertex,1,2,3\r\n", 20);

// Named for no format, so that its first vertex decides: b3d. Kept as CSV,
// its lines would stay as they are.
const std::string kSecondSource =
    "; made by hand\nVertex 1,2,3\n" + kLongLine + "\nVertex 4,5,6\nFace 1,2,3\n";

struct FirstEnding {
  const char* what;
  void (*arrange)(FakeFiles&);
  bool stopped_after_create;  // the caller records a stop, as the console's steps do
  RunEnd end;
};

const FirstEnding kFirstEndings[] = {
    {"the source is missing", [](FakeFiles& f) { f.open_error = host::kFileNotFound; }, false,
     {host::Stop::kNone, host::kFileNotFound, Checkpoint::kOpenSource}},
    {"the target cannot be made", [](FakeFiles& f) { f.create_error = host::kAccessDenied; }, false,
     {host::Stop::kNone, host::kAccessDenied, Checkpoint::kCreateTarget}},
    {"the first read fails", [](FakeFiles& f) { f.fail_read_at = 1; }, false,
     {host::Stop::kNone, host::kGeneralFailure, Checkpoint::kCheckSourceEnd}},
    {"a later read fails", [](FakeFiles& f) { f.fail_read_at = 3; }, false,
     {host::Stop::kNone, host::kGeneralFailure, Checkpoint::kReadSourceLine}},
    {"the first write fails", [](FakeFiles& f) { f.fail_write_at = 1; }, false,
     {host::Stop::kNone, host::kGeneralFailure, Checkpoint::kWriteTargetLine}},
    {"the disk is full", [](FakeFiles& f) { f.target_room = 300; }, false,
     {host::Stop::kNone, host::kDiskFull, Checkpoint::kWriteTargetLine}},
    {"the target's close fails", [](FakeFiles& f) { f.fail_close_at = 2; }, false,
     {host::Stop::kNone, host::kInvalidHandle, Checkpoint::kCloseTarget}},
    {"a stop", [](FakeFiles&) {}, true, {host::Stop::kBreak}},
};

bool SameEnd(const RunEnd& a, const RunEnd& b) {
  return a.stop == b.stop && a.error == b.error && (a.Failed() ? a.at == b.at : true);
}

const uint8_t* Bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

void Bind(LineFile& file, const char* name) {
  file.BindWithoutCopy(Bytes(name), static_cast<int>(std::strlen(name)), host::NameEncoding::kUtf8);
}

TEST(Conversion, ASecondConversionIsMadeAsAFirst) {
  const std::string second_target = testing::ConvertedInMemory(kSecondSource, Format::kUndecided);
  ASSERT_NE(second_target, kSecondSource) << "mirrored as b3d";
  for (const FirstEnding& ending : kFirstEndings) {
    SCOPED_TRACE(ending.what);
    FakeFiles files;  // each conversion's files made anew
    auto conversion = std::make_unique<Conversion>(files);  // large: kept off the stack

    FakeFiles& first = files;
    first.source = kFirstSource;
    ending.arrange(first);
    LongLines first_watcher;
    Terminal terminal;
    conversion->ReachTerminalThrough(terminal);
    conversion->ChooseFormat(Bytes("in.csv"), 6, Bytes("out.csv"), 7);
    conversion->WatchWith(first_watcher);
    Bind(conversion->Source(), "in.csv");
    Bind(conversion->Target(), "out.csv");
    bool whole = conversion->OpenSource() && conversion->CreateTarget() &&
                 !(ending.stopped_after_create && conversion->RecordStop(host::Stop::kBreak)) &&
                 conversion->Convert() && conversion->CloseFiles();
    conversion->CloseUnfinished();  // the run's end
    EXPECT_FALSE(whole);
    EXPECT_TRUE(SameEnd(conversion->End(), ending.end))
        << "error " << conversion->End().error << " at " << static_cast<int>(conversion->End().at);
    int opened = (first.open_error != host::kNoError ? 0 : first.opens) +
                 (first.create_error != host::kNoError ? 0 : first.creates);
    EXPECT_EQ(first.closes, opened) << "every file opened is closed, once";
    // Only the close of a target written whole is told so, even when it fails.
    EXPECT_EQ(first.target_whole, ending.end.at == Checkpoint::kCloseTarget);
    const std::vector<uint64_t> first_long_lines = first_watcher.numbers;

    // Twice: once without a watcher, which no longer has the first's, and
    // once with one of its own.
    for (bool watched : {false, true}) {
      SCOPED_TRACE(watched ? "watched" : "not watched");
      files = FakeFiles{};
      FakeFiles& second = files;
      second.source = kSecondSource;
      // Were the terminal still reached, this file would go through it.
      second.terminal_handle = watched ? FakeFiles::kSource : FakeFiles::kTarget;
      LongLines second_watcher;
      conversion->Begin();
      if (watched) conversion->WatchWith(second_watcher);
      Bind(conversion->Source(), "in");
      Bind(conversion->Target(), "out");
      EXPECT_TRUE(conversion->OpenSource() && conversion->CreateTarget() && conversion->Convert() &&
                  conversion->CloseFiles());
      EXPECT_FALSE(conversion->End().Early());
      EXPECT_EQ(conversion->End().ExitCode(), 0);
      EXPECT_TRUE(conversion->FoundObject());
      EXPECT_EQ(second.target, second_target);
      EXPECT_TRUE(second.target_whole);
      EXPECT_EQ(second.closed_handles, (std::vector<int>{FakeFiles::kSource, FakeFiles::kTarget}));
      EXPECT_EQ(second_watcher.numbers, watched ? std::vector<uint64_t>{3} : std::vector<uint64_t>{})
          << "counted from its own first line";
      EXPECT_EQ(first_watcher.numbers, first_long_lines) << "the first watcher is told nothing more";
      EXPECT_EQ(terminal.calls, 0);
    }
  }
}

// The run's end closes what a conversion left open, a target as not whole,
// and writes nothing more; a file already closed is not closed again.
TEST(Conversion, TheRunsEndClosesWhatIsStillOpen) {
  FakeFiles files;
  files.source = kFirstSource;
  files.fail_write_at = 2;
  auto conversion = std::make_unique<Conversion>(files);
  conversion->ChooseFormat(Bytes("in.csv"), 6, nullptr, 0);
  Bind(conversion->Source(), "in.csv");
  Bind(conversion->Target(), "out.csv");
  EXPECT_FALSE(conversion->OpenSource() && conversion->CreateTarget() && conversion->Convert());
  int writes = files.writes;
  conversion->CloseUnfinished();
  EXPECT_EQ(files.writes, writes);
  EXPECT_EQ(files.closed_handles, (std::vector<int>{FakeFiles::kSource, FakeFiles::kTarget}));
  EXPECT_FALSE(files.target_whole);
  conversion->CloseUnfinished();
  EXPECT_EQ(files.closes, 2);
  EXPECT_EQ(conversion->End().error, host::kGeneralFailure);
}

#ifndef NDEBUG
// A run ends once, and a conversion that follows another begins anew: in
// Debug builds either mistake is an assertion, not a run that starts with
// the last one's end.
TEST(ConversionDeathTest, AnEndIsRecordedOnceAndAConversionBeginsAnew) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeFiles files;
  files.open_error = host::kFileNotFound;
  auto conversion = std::make_unique<Conversion>(files);
  Bind(conversion->Source(), "in.b3d");
  EXPECT_FALSE(conversion->OpenSource());
  EXPECT_DEATH(conversion->RecordStop(host::Stop::kBreak), "Early");
  files.open_error = host::kNoError;
  EXPECT_DEATH(conversion->OpenSource(), "Early");
  conversion->Begin();
  Bind(conversion->Source(), "in.b3d");
  EXPECT_TRUE(conversion->OpenSource());
}
#endif

}  // namespace
}  // namespace b3d
