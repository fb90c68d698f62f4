#include "files/line_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "fake_files.h"
#include "test_text.h"

namespace b3d {
namespace {

using testing::FakeFiles;
using testing::Str;
using testing::Text;
using host::NameEncoding;
constexpr NameEncoding kUtf8 = NameEncoding::kUtf8;

std::string Str(const LineBuffer& line) {
  return std::string(reinterpret_cast<const char*>(line.Bytes()), static_cast<size_t>(line.Length()));
}

// Large: kept apart from the stack, which is small on some platforms.
LineBuffer g_line;

/// The run's loop without the line rules: every line read is written back,
/// a line too long for the buffer in its parts. In place, as the run goes,
/// a line is taken and put in place where it can be, else read into the
/// line buffer.
struct Copier {
  FakeFiles files;
  IoStatus io;
  LineFile source{files, io};
  LineFile target{files, io};
  bool in_place = false;
  int lines_in_place = 0;
  LineFile::EndOfSource end;  // how the source ended, as the loop found it

  // Returns the test at which the copy stopped (12, 13, 14, 16, 17) or 0.
  int Run(const std::string& source_name = "in.b3d", const std::string& target_name = "out.b3d") {
    source.Bind(Text(source_name), kUtf8);
    source.OpenForReading();
    if (io.last_io_error) return 8;
    target.Bind(Text(target_name), kUtf8);
    target.Create(&source);
    if (io.last_io_error) return 11;
    LineBuffer& line = g_line;
    for (;;) {
      // As the run does: the target's full blocks go before the source's
      // next step, which may read.
      target.WriteFullBlocks();
      if (io.last_io_error) return 14;
      bool at_end = source.AtEnd();
      if (io.last_io_error) return 12;
      if (at_end) {
        end = source.HowItEnded();
        break;
      }
      if (in_place) {
        LineFile::LineInPlace taken;
        bool in_the_buffer = source.TakeLineInPlace(taken);
        if (io.last_io_error) return 13;
        if (in_the_buffer) {
          std::memcpy(target.LineRoom().data(), taken.text, static_cast<size_t>(taken.length));
          target.PutLineInPlace(taken.length);
          if (io.last_io_error) return 14;
          ++lines_in_place;
          continue;
        }
      }
      bool whole = source.ReadLine(line);
      if (io.last_io_error) return 13;
      while (!whole) {
        target.WriteText(line);
        if (io.last_io_error) return 14;
        whole = source.ReadLine(line);
        if (io.last_io_error) return 13;
      }
      target.WriteLine(line);
      if (io.last_io_error) return 14;
    }
    source.Close();
    if (io.last_io_error) return 16;
    target.Close();
    return io.last_io_error ? 17 : 0;
  }
};

// The data-path tests run both ways.
constexpr bool kBothWays[] = {false, true};

// The target, which both ways must give alike, with the same calls.
std::string Copied(const std::string& source, int bytes_per_read) {
  Copier through_the_buffer, in_place;
  in_place.in_place = true;
  for (Copier* copier : {&through_the_buffer, &in_place}) {
    copier->files.source = source;
    copier->files.bytes_per_read = bytes_per_read;
    EXPECT_EQ(copier->Run(), 0);
  }
  EXPECT_EQ(in_place.files.target, through_the_buffer.files.target);
  EXPECT_EQ(in_place.files.reads, through_the_buffer.files.reads);
  EXPECT_EQ(in_place.files.write_sizes, through_the_buffer.files.write_sizes);
  return in_place.files.target;
}

struct BytesCase {
  const char* what;
  std::string source;
  std::string target;
};

TEST(LineFile, SourceBytesBecomeTargetBytes) {
  const std::string a255(255, 'a');
  const std::string b300(300, 'b');
  const std::string x127(127, 'x');
  const std::string y126(126, 'y');
  const BytesCase cases[] = {
      {"empty source", "", ""},
      {"Ctrl-Z first", "\x1a" "vertex 1\r\n", ""},
      {"last line without line end", "a\r\nb", "a\r\nb\r\n"},
      {"ends in CR LF", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"ends in CR LF and Ctrl-Z", "a\r\nb\r\n\x1a", "a\r\nb\r\n"},
      {"empty line", "a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n"},
      {"Ctrl-Z inside a line", "ab\x1a" "cd\r\nef\r\n", "ab\r\n"},
      {"300 characters are read whole", b300 + "\r\nnext\r\n", b300 + "\r\nnext\r\n"},
      {"255 characters are read whole", a255 + "\r\nnext\r\n", a255 + "\r\nnext\r\n"},
      {"LF line ends", "l1\nl2\n" + b300 + "\nz", "l1\r\nl2\r\n" + b300 + "\r\nz\r\n"},
      {"lone CR line ends", "a\rb\rc", "a\r\nb\r\nc\r\n"},
      {"CR CR LF", "a\r\r\nb", "a\r\n\r\nb\r\n"},
      {"LF CR", "a\n\rb", "a\r\n\r\nb\r\n"},
      {"LF LF", "a\n\nb\n", "a\r\n\r\nb\r\n"},
      {"mixed line ends", "a\r\nb\nc\rd\n\r\ne", "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n"},
      {"LF at byte 128", x127 + "\nnext", x127 + "\r\nnext\r\n"},
      {"LF at byte 128, CR at byte 129", x127 + "\n\rnext", x127 + "\r\n\r\nnext\r\n"},
      {"long line whose LF is the last byte of a block", y126 + "\n" + b300.substr(0, 257) + "\nz",
       y126 + "\r\n" + b300.substr(0, 257) + "\r\nz\r\n"},
      {"Ctrl-Z right after an LF", "a\n\x1a" "b\n", "a\r\n"},
      {"NUL is a character", std::string("a\0b\r\n", 5), std::string("a\0b\r\n", 5)},
      {"CR at byte 128, LF at byte 129", x127 + "\r\nnext", x127 + "\r\nnext\r\n"},
      {"255 characters ending at a block end", y126 + "\r\n" + a255 + "\r\nz",
       y126 + "\r\n" + a255 + "\r\nz\r\n"},
      {"long line whose CR is the last byte of a block", y126 + "\r\n" + b300.substr(0, 256) + "\r\nz",
       y126 + "\r\n" + b300.substr(0, 256) + "\r\nz\r\n"},
      {"Ctrl-Z right after a long line", b300 + "\x1a", b300 + "\r\n"},
      {"bytes 128-255 pass", "\x80\xff\xe4\r\n", "\x80\xff\xe4\r\n"},
      {"63, 64 and 65 characters", std::string(63, 'c') + "\r\n" + std::string(64, 'd') + "\n" +
           std::string(65, 'e') + "\rz",
       std::string(63, 'c') + "\r\n" + std::string(64, 'd') + "\r\n" + std::string(65, 'e') + "\r\nz\r\n"},
      {"254 characters and CR LF after a line of 126", y126 + "\r\n" + b300.substr(0, 254) + "\r\nz",
       y126 + "\r\n" + b300.substr(0, 254) + "\r\nz\r\n"},
      {"257 characters from a block's start: too long to be kept in one piece",
       y126 + "\r\n" + b300.substr(0, 257) + "\r\nz", y126 + "\r\n" + b300.substr(0, 257) + "\r\nz\r\n"},
  };
  for (const BytesCase& c : cases) {
    for (int per_read : {128, 1, 7}) {
      EXPECT_EQ(Copied(c.source, per_read), c.target) << c.what << ", " << per_read << " bytes a read";
    }
  }
}

// The buffer holds 65,535 bytes: lines of that length and one more, with
// every line end, and one of 70,000, which comes in two parts.
TEST(LineFile, LongLinesAreKeptWhole) {
  const std::string full(LineBuffer::kCapacity, 'f');
  const std::string longer = full + "g";
  const std::string seventy(70000, 's');
  const BytesCase cases[] = {
      {"the longest line read whole", full + "\r\nnext\r\n", full + "\r\nnext\r\n"},
      {"the longest line, LF", full + "\nnext", full + "\r\nnext\r\n"},
      {"the longest line, CR", full + "\rnext", full + "\r\nnext\r\n"},
      {"the longest line, the last", full, full + "\r\n"},
      {"the longest line, then Ctrl-Z", full + "\x1a" "x", full + "\r\n"},
      {"one byte more", longer + "\r\nnext\r\n", longer + "\r\nnext\r\n"},
      {"one byte more, the last", longer, longer + "\r\n"},
      {"70,000 characters", "a\r\n" + seventy + "\nz", "a\r\n" + seventy + "\r\nz\r\n"},
      {"70,000 characters, then Ctrl-Z", seventy + "\x1a", seventy + "\r\n"},
  };
  for (const BytesCase& c : cases) {
    for (int per_read : {128, 7}) {
      EXPECT_EQ(Copied(c.source, per_read), c.target) << c.what << ", " << per_read << " bytes a read";
    }
  }
}

// Whether a Ctrl-Z ended the source, before its last byte, and whether it
// began a line or ended one's text: however the reads cut the bytes, and
// both ways. A file tells what it holds past the read; a pipe does not.
TEST(LineFile, TheEndTellsOfACtrlZBeforeTheLastByte) {
  const std::string b300(300, 'b');
  struct Case {
    const char* what;
    std::string source;
    bool file;
    bool ctrl_z, early, begins_line;
  };
  const Case cases[] = {
      {"no Ctrl-Z", "a\r\nb\r\n", true, false, false, false},
      {"the last byte, at a line's start", "a\r\n\x1a", true, true, false, true},
      {"the last byte, after text", "ab\x1a", true, true, false, false},
      {"at a line's start, more follows", "a\r\n\x1a" "b\r\n", true, true, true, true},
      {"after a lone CR", "a\r\x1a" "b", true, true, true, true},
      {"after a lone LF", "a\n\x1a" "b", true, true, true, true},
      {"in a line's text", "ab\x1a" "cd\r\n", true, true, true, false},
      {"the first byte", "\x1a" "a", true, true, true, true},
      {"after a long line's text", b300 + "\x1a" "x", true, true, true, false},
      {"after a long line's end", b300 + "\r\n\x1a" "x", true, true, true, true},
      {"from a pipe, the last byte read", "a\r\n\x1a", false, true, false, true},
  };
  for (const Case& c : cases) {
    for (int per_read : {128, 1, 2, 7}) {
      for (bool way : kBothWays) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(per_read) + " bytes a read" + (way ? ", in place" : ""));
        Copier copier;
        copier.in_place = way;
        copier.files.source = c.source;
        copier.files.bytes_per_read = per_read;
        copier.files.source_is_file = c.file;
        ASSERT_EQ(copier.Run(), 0);
        EXPECT_EQ(copier.end.ctrl_z, c.ctrl_z);
        // A block of one byte that is the Ctrl-Z leaves only the file to tell.
        EXPECT_EQ(copier.end.early, c.early);
        EXPECT_EQ(copier.end.begins_line, c.begins_line);
      }
    }
  }
}

TEST(LineFile, ALineLongerThanTheBufferComesInParts) {
  FakeFiles files;
  files.source = std::string(70000, 's') + "\r\nnext\r\n";
  IoStatus io;
  LineFile source(files, io);
  source.Bind(Text("in"), kUtf8);
  source.OpenForReading();
  EXPECT_FALSE(source.ReadLine(g_line));
  EXPECT_EQ(g_line.Length(), LineBuffer::kCapacity);
  EXPECT_TRUE(source.ReadLine(g_line));
  EXPECT_EQ(Str(g_line), std::string(70000 - LineBuffer::kCapacity, 's'));
  EXPECT_TRUE(source.ReadLine(g_line));
  EXPECT_EQ(Str(g_line), "next");
  EXPECT_EQ(io.last_io_error, 0);
}

TEST(LineFile, EveryCutOfALongSourceGivesTheSameLines) {
  std::string source;
  const char* ends[] = {"\r\n", "\n", "\r"};
  for (int i = 0; i < 40; ++i) {
    source += "vertex " + std::to_string(i) + ",2,3" + ends[i % 3] + std::string(i * 7, 'f') + ends[i / 3 % 3];
  }
  std::string whole = Copied(source, 128);
  EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 80);
  for (int per_read = 1; per_read <= 128; ++per_read) {
    ASSERT_EQ(Copied(source, per_read), whole) << per_read;
  }
}

TEST(LineFile, OneReadPerBlockAndOneWritePerBlockPlusTheClose) {
  for (bool in_place : kBothWays) {
    SCOPED_TRACE(in_place ? "in place" : "through the line buffer");
    Copier copier;
    copier.in_place = in_place;
    copier.files.source.clear();
    for (int i = 0; i < 100; ++i) copier.files.source += "vertex 1.5,2.5,3.5\r\n";  // 20 bytes a line
    ASSERT_EQ(copier.Run(), 0);
    // 2000 bytes: 15 full blocks, one of 80, then the read of 0 bytes.
    EXPECT_EQ(copier.files.reads, 17);
    EXPECT_EQ(copier.files.writes, 16);
    EXPECT_EQ(copier.files.write_sizes.back(), 2000 - 15 * 128);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(copier.files.write_sizes[i], 128);
    // Those that end in the next block too: their start is kept before it.
    if (in_place) {
      EXPECT_EQ(copier.lines_in_place, 100);
    }
  }
}

TEST(LineFile, TheCloseWritesEvenWhenNothingWaits) {
  for (bool in_place : kBothWays) {
    SCOPED_TRACE(in_place ? "in place" : "through the line buffer");
    Copier copier;
    copier.in_place = in_place;
    copier.files.source = std::string(126, 'x') + "\r\n";
    ASSERT_EQ(copier.Run(), 0);
    ASSERT_EQ(copier.files.writes, 2);
    EXPECT_EQ(copier.files.write_sizes[1], 0);
  }
}

TEST(LineFile, ACharacterDeviceIsWrittenAtEveryLineEnd) {
  for (bool in_place : kBothWays) {
    SCOPED_TRACE(in_place ? "in place" : "through the line buffer");
    Copier copier;
    copier.in_place = in_place;
    copier.files.target_is_device = true;
    // The last line too long to be put in place: its end goes out at once too.
    copier.files.source =
        "a\r\nbb\r\n" + std::string(200, 'c') + "\r\n" + std::string(300, 'd') + "\r\ne\r\n";
    ASSERT_EQ(copier.Run(), 0);
    EXPECT_EQ(copier.files.write_sizes, (std::vector<int>{3, 4, 128, 74, 128, 128, 46, 3, 0}));
  }
}

TEST(LineFile, ACharacterDeviceThatTakesLessDropsTheRest) {
  for (bool in_place : kBothWays) {
    SCOPED_TRACE(in_place ? "in place" : "through the line buffer");
    Copier copier;
    copier.in_place = in_place;
    copier.files.target_is_device = true;
    copier.files.target_room = 7;
    copier.files.source = "abc\r\ndef\r\n";
    EXPECT_EQ(copier.Run(), 0);
    EXPECT_EQ(copier.files.target, "abc\r\nde");
  }
}

TEST(LineFile, AFullDiskStopsTheWriteWith101AndKeepsWhatItTook) {
  for (bool in_place : kBothWays) {
    SCOPED_TRACE(in_place ? "in place" : "through the line buffer");
    Copier copier;
    copier.in_place = in_place;
    for (int i = 0; i < 10; ++i) copier.files.source += std::string(100, 'a') + "\r\n";
    copier.files.target_room = 300;
    EXPECT_EQ(copier.Run(), 14);
    EXPECT_EQ(copier.io.last_io_error, 101);
    // Two full blocks, then the 44 bytes of the third that the disk took.
    ASSERT_EQ(copier.files.target.size(), 300u);
    EXPECT_EQ(copier.files.write_sizes, (std::vector<int>{128, 128, 128}));
  }
}

TEST(LineFile, AFailedReadIsTheEndOfTheDataForItsStep) {
  for (bool persistent : {false, true}) {
    for (bool in_place : kBothWays) {
      Copier copier;
      copier.in_place = in_place;
      copier.files.source = std::string(200, 'a') + "\r\nb\r\n";
      copier.files.fail_read_at = 2;
      copier.files.fail_persistently = persistent;
      copier.files.failure = host::kAccessDenied;
      // The first line's text runs into the failed second block: the read
      // step ends there, without another call, and the run stops at test 13.
      EXPECT_EQ(copier.Run(), 13);
      EXPECT_EQ(copier.io.last_io_error, 5);
      EXPECT_EQ(copier.files.reads, 2);
      EXPECT_EQ(copier.files.target, "");
    }
  }
}

// A CR as a block's last byte: its LF may come first in the next block, but
// that read fails. The line is not written.
TEST(LineFile, AFailedReadForTheLfAfterACrStopsTheLine) {
  for (bool in_place : kBothWays) {
    SCOPED_TRACE(in_place ? "in place" : "through the line buffer");
    Copier copier;
    copier.in_place = in_place;
    copier.files.source = "a\r\n" + std::string(124, 'v') + "\r\nb\r\n";  // the CR is byte 128
    copier.files.fail_read_at = 2;
    EXPECT_EQ(copier.Run(), 13);
    EXPECT_EQ(copier.io.last_io_error, host::kGeneralFailure);
    EXPECT_EQ(copier.files.reads, 2);
    EXPECT_EQ(copier.files.target, "");
  }
}

TEST(LineFile, AFailedReadAtTheEndTestStopsThere) {
  for (bool in_place : kBothWays) {
    SCOPED_TRACE(in_place ? "in place" : "through the line buffer");
    Copier copier;
    copier.in_place = in_place;
    copier.files.source = "a\r\n";
    copier.files.fail_read_at = 1;
    copier.files.failure = host::kInvalidHandle;
    EXPECT_EQ(copier.Run(), 12);
    EXPECT_EQ(copier.io.last_io_error, 6);
  }
}

// A read that delivers nothing ends the source for good, at the end test
// and in the middle of a line alike: a file that grows meanwhile, or a
// terminal typed on after Ctrl-D, is not read again.
TEST(LineFile, TheEndOfTheDataIsFinal) {
  FakeFiles files;
  IoStatus io;
  LineFile source(files, io);
  source.Bind(Text("in"), kUtf8);
  source.OpenForReading();
  EXPECT_TRUE(source.AtEnd());
  files.source = "late\r\n";
  EXPECT_TRUE(source.AtEnd());
  source.ReadLine(g_line);
  EXPECT_EQ(Str(g_line), "");
  EXPECT_EQ(files.reads, 1);

  Copier growing;
  growing.files.source = "Vertex 1";  // the rest of the line comes too late
  growing.files.bytes_per_read = 8;
  LineBuffer& first = g_line;
  growing.source.Bind(Text("in"), kUtf8);
  growing.source.OpenForReading();
  EXPECT_FALSE(growing.source.AtEnd());
  growing.source.ReadLine(first);
  growing.files.source += "301,2,3\r\n";
  EXPECT_EQ(Str(first), "Vertex 1");
  EXPECT_TRUE(growing.source.AtEnd());
  EXPECT_EQ(growing.files.reads, 2);
  EXPECT_EQ(io.last_io_error, 0);
  EXPECT_EQ(growing.io.last_io_error, 0);
}

// Which file the source is must be known before the target is touched.
TEST(LineFile, ASourceWhoseIdentityCannotBeReadIsNotOpened) {
  for (const char* name : {"in.b3d", ""}) {
    Copier copier;
    copier.files.source = "x\r\n";
    copier.files.identify_error = host::kDriveNotReady;
    EXPECT_EQ(copier.Run(name), 8) << name;
    EXPECT_EQ(copier.io.last_io_error, 152) << name;
    EXPECT_FALSE(copier.source.IsOpen()) << name;
    EXPECT_EQ(copier.files.creates, 0) << name;
    EXPECT_EQ(copier.files.closes, name[0] == '\0' ? 0 : 1) << name;  // a standard handle stays open
  }
  Copier copier;
  copier.files.source = "x\r\n";
  EXPECT_EQ(copier.Run(), 0);
  EXPECT_EQ(copier.files.identifies, 2);  // once for each file: the source's is kept
}

// Only a target whose last bytes went out may take the old one's place.
TEST(LineFile, TheTargetIsClosedWholeOnlyWhenItsLastWriteSucceeded) {
  Copier whole;
  whole.files.source = "abc\r\n";
  EXPECT_EQ(whole.Run(), 0);
  EXPECT_TRUE(whole.files.target_whole);

  Copier failed;
  failed.files.source = "abc\r\n";
  failed.files.fail_write_at = 1;
  EXPECT_EQ(failed.Run(), 17);
  EXPECT_EQ(failed.files.closes, 2);
  EXPECT_FALSE(failed.files.target_whole);
}

TEST(LineFile, AFailedWriteKeepsItsNumber) {
  Copier copier;
  copier.files.source = std::string(300, 'a') + "\r\n";
  copier.files.fail_write_at = 2;
  copier.files.failure = host::kWriteFault;
  EXPECT_EQ(copier.Run(), 14);
  EXPECT_EQ(copier.io.last_io_error, 160);
  EXPECT_EQ(copier.files.target, std::string(128, 'a'));
  EXPECT_EQ(copier.files.writes, 2);  // the step makes no call after the failure
}

TEST(LineFile, CloseFailuresGive6EvenAfterAFailedFinalWrite) {
  Copier copier;
  copier.files.source = "abc\r\n";
  copier.files.fail_write_at = 1;
  copier.files.failure = host::kGeneralFailure;
  copier.files.fail_close_at = 2;  // the target's close
  EXPECT_EQ(copier.Run(), 17);
  EXPECT_EQ(copier.io.last_io_error, 6);
  EXPECT_EQ(copier.files.closes, 2);

  Copier source_close;
  source_close.files.source = "abc\r\n";
  source_close.files.fail_close_at = 1;
  EXPECT_EQ(source_close.Run(), 16);
  EXPECT_EQ(source_close.io.last_io_error, 6);
}

TEST(LineFile, OpenAndCreateFailuresLeaveTheFileClosed) {
  Copier opening;
  opening.files.open_error = host::kFileNotFound;
  EXPECT_EQ(opening.Run(), 8);
  EXPECT_EQ(opening.files.creates, 0);
  EXPECT_FALSE(opening.source.IsOpen());

  Copier creating;
  creating.files.create_error = host::kAccessDenied;
  EXPECT_EQ(creating.Run(), 11);
  EXPECT_FALSE(creating.target.IsOpen());
  EXPECT_EQ(creating.files.reads, 0);
}

TEST(LineFile, EmptyNamesAreTheStandardHandlesAndStayOpen) {
  Copier copier;
  copier.files.source = "x\r\n";
  copier.files.standard_output_identity = {true, false, 1, 300};
  EXPECT_EQ(copier.Run("", ""), 0);
  EXPECT_EQ(copier.files.opens, 0);
  EXPECT_EQ(copier.files.creates, 0);
  EXPECT_EQ(copier.files.closes, 0);
}

TEST(LineFile, TheSourceItselfIsNeverTheTarget) {
  Copier named;
  named.files.source = "x\r\n";
  named.Run();
  EXPECT_TRUE(named.files.kept.regular);
  EXPECT_EQ(named.files.kept.inode, 100u);  // handed on, so the host refuses it

  Copier standard;
  standard.files.source = "x\r\n";
  standard.files.standard_output_identity = standard.files.source_identity;  // <f >>f
  EXPECT_EQ(standard.Run("in.b3d", ""), 11);
  EXPECT_EQ(standard.io.last_io_error, 5);
  EXPECT_EQ(standard.files.reads, 0);
}

// Two identities are one file when volume and the whole file number agree;
// a volume the platform could not tell agrees with any.
TEST(LineFile, OneFileByVolumeAndTheWholeFileNumber) {
  struct Case {
    const char* what;
    host::FileIdentity a, b;
    bool same;
  };
  const Case cases[] = {
      {"the same", {true, false, 7, 100}, {true, false, 7, 100}, true},
      {"another volume", {true, false, 7, 100}, {true, false, 8, 100}, false},
      {"another file", {true, false, 7, 100}, {true, false, 7, 101}, false},
      {"the upper half differs", {true, false, 7, 100, 1}, {true, false, 7, 100, 2}, false},
      {"a volume not told", {true, false, 0, 100, 0, true}, {true, false, 7, 100}, true},
      {"not told, another file", {true, false, 0, 100, 0, true}, {true, false, 7, 101}, false},
      {"a device", {false, true, 7, 100}, {false, true, 7, 100}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::SameRegularFile(c.a, c.b), c.same) << c.what;
    EXPECT_EQ(host::SameRegularFile(c.b, c.a), c.same) << c.what;
  }
}

// The command line tells this refusal from any other denied access.
TEST(LineFile, ARefusalAsTheSourceIsToldFromOtherDeniedAccess) {
  struct Case {
    const char* what;
    bool target_is_source;
    bool on_standard_output;
    host::DosError create_error;
  };
  const Case cases[] = {
      {"named target that is the source", true, false, host::kNoError},
      {"standard output that is the source", true, true, host::kNoError},
      {"read-only target", false, false, host::kAccessDenied},
  };
  for (const Case& c : cases) {
    Copier copier;
    copier.files.source = "x\r\n";
    if (c.target_is_source) {
      copier.files.target_identity = copier.files.source_identity;
      copier.files.standard_output_identity = copier.files.source_identity;
    }
    copier.files.create_error = c.create_error;
    EXPECT_EQ(copier.Run("in.b3d", c.on_standard_output ? "" : "out.b3d"), 11) << c.what;
    EXPECT_EQ(copier.io.last_io_error, 5) << c.what;
    EXPECT_EQ(copier.target.RefusedAsTheSource(), c.target_is_source) << c.what;
  }
}

TEST(LineFile, ANameBoundWholeReachesThePlatformWhole) {
  FakeFiles files;
  IoStatus io;
  LineFile source(files, io);
  std::string name(300, 'n');
  source.BindWithoutCopy(reinterpret_cast<const uint8_t*>(name.data()), static_cast<int>(name.size()), kUtf8);
  source.OpenForReading();
  EXPECT_EQ(files.last_name, name);
  LineFile standard(files, io);
  standard.BindWithoutCopy(nullptr, 0, kUtf8);
  standard.OpenForReading();
  EXPECT_EQ(files.opens, 1);  // the empty name is the standard input
  EXPECT_EQ(io.last_io_error, 0);
}

TEST(LineFile, TypedNamesAreUsedWhole) {
  for (size_t length : {79u, 80u, 99u, 126u}) {
    FakeFiles files;
    IoStatus io;
    LineFile source(files, io), target(files, io);
    std::string name(length, 'n');
    name[0] = ' ';  // no trimming, no case change
    source.Bind(Text(name), kUtf8);
    source.OpenForReading();
    EXPECT_EQ(files.last_name, name);
    name.back() = 't';
    target.Bind(Text(name), kUtf8);
    target.Create(&source);
    EXPECT_EQ(files.last_name, name);
    EXPECT_EQ(io.last_io_error, 0);
  }
}

// What a name's bytes are goes with the name to the host, to the open and
// to the create alike.
TEST(LineFile, ANamesEncodingReachesThePlatformWithIt) {
  for (NameEncoding encoding : {NameEncoding::kCodePage437, NameEncoding::kUtf8}) {
    FakeFiles files;
    IoStatus io;
    LineFile source(files, io), target(files, io);
    const uint8_t name[] = {'B', 0x84, 'u', 'm', 'e'};
    source.BindWithoutCopy(name, 5, encoding);
    source.OpenForReading();
    EXPECT_EQ(files.last_encoding, encoding);
    files.last_encoding = encoding == NameEncoding::kUtf8 ? NameEncoding::kCodePage437 : NameEncoding::kUtf8;
    target.Bind(Text("B\x84ume"), encoding);
    target.Create(&source);
    EXPECT_EQ(files.last_encoding, encoding);
    EXPECT_EQ(files.opens + files.creates, 2);
  }
}

TEST(LineFile, MisuseGuards) {
  FakeFiles files;
  LineBuffer& line = g_line;
  struct Case {
    const char* what;
    void (*step)(LineFile&, LineBuffer&);
    uint16_t number;
  };
  const Case cases[] = {
      {"open unbound", [](LineFile& f, LineBuffer&) { f.OpenForReading(); }, 102},
      {"create unbound", [](LineFile& f, LineBuffer&) { f.Create(); }, 102},
      {"close closed", [](LineFile& f, LineBuffer&) { f.Close(); }, 103},
      {"end test closed", [](LineFile& f, LineBuffer&) { f.AtEnd(); }, 104},
      {"read closed", [](LineFile& f, LineBuffer& l) { f.ReadLine(l); }, 104},
      {"write closed", [](LineFile& f, LineBuffer& l) { f.WriteLine(l); }, 105},
  };
  for (const Case& c : cases) {
    IoStatus io;
    LineFile file(files, io);
    c.step(file, line);
    EXPECT_EQ(io.last_io_error, c.number) << c.what;
  }
  IoStatus io;
  LineFile target(files, io);
  target.Bind(Text("t"), kUtf8);
  target.Create();
  target.ReadLine(line);
  EXPECT_EQ(io.last_io_error, 104);
  LineFile source(files, io);
  source.Bind(Text("s"), kUtf8);
  source.OpenForReading();
  source.WriteLine(line);
  EXPECT_EQ(io.last_io_error, 105);
}

TEST(LineFile, ANumberOnceSetIsNeverSetBack) {
  Copier copier;
  copier.files.source = "a\r\n";
  copier.io.last_io_error = host::kTooManyOpenFiles;
  copier.source.Bind(Text("in"), kUtf8);
  copier.source.OpenForReading();
  EXPECT_EQ(copier.io.last_io_error, 4);
}

/// The console as the terminal file: hands out `typed` and keeps what it
/// is shown; `stop` ends the next call.
struct FakeTerminalFile final : TerminalFile {
  std::string typed;
  std::string shown;
  host::Stop stop = host::Stop::kNone;
  int reads = 0;
  host::IoResult ReadAsFile(uint8_t* buffer, int capacity) override {
    ++reads;
    if (stop != host::Stop::kNone) return {0, host::kNoError, false, stop};
    int n = std::min(capacity, static_cast<int>(typed.size()));
    std::copy_n(typed.begin(), n, buffer);
    typed.erase(0, static_cast<size_t>(n));
    return {n};
  }
  host::IoResult WriteAsFile(const uint8_t* bytes, int count) override {
    if (stop != host::Stop::kNone) return {0, host::kNoError, false, stop};
    shown.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    return {count};
  }
};

// Whether a file is the terminal is decided at its open; from then on its
// bytes go through the terminal file, and never to the host.
TEST(LineFile, AFileThatIsTheTerminalGoesThroughTheConsole) {
  Copier copier;
  FakeTerminalFile terminal;
  terminal.typed = "vertex 1,2,3\r\n";
  copier.files.terminal_handle = host::kStandardInput;
  copier.files.source = "never read";
  copier.source.ReachTerminalThrough(terminal);
  EXPECT_EQ(copier.Run("", "out.b3d"), 0);
  EXPECT_EQ(copier.files.target, "vertex 1,2,3\r\n");
  EXPECT_EQ(copier.files.reads, 0);
  EXPECT_EQ(terminal.reads, 2);  // the line, then the end of the data

  Copier shown;
  FakeTerminalFile screen;
  shown.files.source = "a\r\nb\r\n";
  shown.files.terminal_handle = FakeFiles::kTarget;
  shown.target.ReachTerminalThrough(screen);
  EXPECT_EQ(shown.Run(), 0);
  EXPECT_EQ(screen.shown, "a\r\nb\r\n");
  EXPECT_EQ(shown.files.writes, 0);
}

// A stop met by a transfer is left for the checkpoint, and the step makes
// no further call.
TEST(LineFile, AStopEndsTheStepAndIsLeftForTheCheckpoint) {
  Copier copier;
  FakeTerminalFile terminal;
  terminal.stop = host::Stop::kBreak;
  copier.files.terminal_handle = host::kStandardInput;
  copier.source.ReachTerminalThrough(terminal);
  copier.source.Bind(Text(""), kUtf8);
  copier.source.OpenForReading();
  EXPECT_TRUE(copier.source.AtEnd());
  EXPECT_EQ(copier.io.stop, host::Stop::kBreak);
  EXPECT_EQ(copier.io.last_io_error, 0);
  EXPECT_EQ(terminal.reads, 1);
}

}  // namespace
}  // namespace b3d
