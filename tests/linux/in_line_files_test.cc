// The reads and writes made in line give what LinuxFiles' own give, and
// make the same calls: each case is set up twice, once for each way, and
// both results and what the file then holds are compared. A host that
// counts the calls it is handed shows which the in-line way leaves to it.
#include "host/in_line_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>

#include "host/linux/files.h"
#include "temporary_folder.h"

namespace b3d::host {
namespace {

// LinuxFiles, with the reads and writes it is handed counted.
class CountedFiles final : public FileHost {
 public:
  IoResult OpenForReading(const uint8_t* name, int length, NameEncoding encoding) override {
    return files_.OpenForReading(name, length, encoding);
  }
  IoResult Create(const uint8_t* name, int length, NameEncoding encoding, const FileIdentity& keep) override {
    return files_.Create(name, length, encoding, keep);
  }
  DosError Identify(int handle, FileIdentity& identity) override { return files_.Identify(handle, identity); }
  bool IsTerminal(int handle) override { return files_.IsTerminal(handle); }
  IoResult Read(int handle, uint8_t* buffer, int capacity) override {
    ++calls;
    return files_.Read(handle, buffer, capacity);
  }
  IoResult Write(int handle, const uint8_t* bytes, int count) override {
    ++calls;
    return files_.Write(handle, bytes, count);
  }
  bool HoldsMoreThanRead(int handle) override { return files_.HoldsMoreThanRead(handle); }
  DosError Close(int handle, bool whole) override { return files_.Close(handle, whole); }
  LeftBehind TargetLeftBehind() override { return files_.TargetLeftBehind(); }
  const char* AttributeNotKept(int index) override { return files_.AttributeNotKept(index); }
  bool TransfersInLine() const override { return files_.TransfersInLine(); }

  int calls = 0;

 private:
  LinuxFiles files_;
};

struct Outcome {
  IoResult result;
  std::string bytes;  // read, or what the file holds after the write
  int host_calls = 0;
};

void ExpectSame(const Outcome& in_line, const Outcome& hosts) {
  EXPECT_EQ(in_line.result.value, hosts.result.value);
  EXPECT_EQ(in_line.result.error, hosts.result.error);
  EXPECT_EQ(in_line.result.stop, hosts.result.stop);
  EXPECT_EQ(in_line.bytes, hosts.bytes);
}

class InLineFilesTest : public TemporaryFolderTest {
 protected:
  InLineFilesTest() : TemporaryFolderTest("in-line") {}

  // Reads up to `capacity` bytes of a file holding `held`, from `handle`
  // as `open` gives it, in a child whose signals are the run's.
  Outcome ReadOnce(bool in_line, const std::string& held, int capacity,
                   const std::function<int(const std::string&)>& open, bool break_first = false) {
    std::string path = In(in_line ? "in-line" : "host");
    Write(path, held);
    return InChild([&](int report) {
      CountedFiles files;
      int handle = open(path);
      FileIdentity identity;
      files.Identify(handle, identity);
      if (break_first) std::raise(SIGINT);
      uint8_t block[256] = {};
      Outcome got;
      got.result = in_line ? ReadInLine(files, handle, block, capacity) : files.Read(handle, block, capacity);
      got.bytes.assign(reinterpret_cast<const char*>(block), static_cast<size_t>(std::max(got.result.value, 0)));
      got.host_calls = files.calls - (in_line ? 0 : 1);
      Send(report, got);
    });
  }

  // Writes `bytes` to a new file, where `limit` bytes fit (RLIMIT_FSIZE,
  // the full disk's stand-in), and tells what the file holds then.
  Outcome WriteOnce(bool in_line, const std::string& bytes, rlim_t limit, bool break_first = false) {
    std::string path = In(in_line ? "in-line" : "host");
    Outcome got = InChild([&](int report) {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit cap = {limit, limit};
      setrlimit(RLIMIT_FSIZE, &cap);
      CountedFiles files;
      int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      FileIdentity identity;
      files.Identify(handle, identity);
      if (break_first) std::raise(SIGINT);
      const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
      int count = static_cast<int>(bytes.size());
      Outcome made;
      made.result = in_line ? WriteInLine(files, handle, data, count) : files.Write(handle, data, count);
      made.host_calls = files.calls - (in_line ? 0 : 1);
      Send(report, made);
    });
    got.bytes = Read(path);
    return got;
  }

 private:
  // The child's outcome comes back through a pipe, as plain bytes.
  static void Send(int report, const Outcome& got) {
    int length = static_cast<int>(got.bytes.size());
    (void)!::write(report, &got.result, sizeof got.result);
    (void)!::write(report, &got.host_calls, sizeof got.host_calls);
    (void)!::write(report, &length, sizeof length);
    (void)!::write(report, got.bytes.data(), got.bytes.size());
  }

  template <typename Body>
  static Outcome InChild(Body body) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(ends[0]);
      InstallRunHandlers();
      body(ends[1]);
      _exit(0);
    }
    close(ends[1]);
    Outcome got;
    int length = 0;
    EXPECT_EQ(::read(ends[0], &got.result, sizeof got.result), static_cast<ssize_t>(sizeof got.result));
    EXPECT_EQ(::read(ends[0], &got.host_calls, sizeof got.host_calls), static_cast<ssize_t>(sizeof got.host_calls));
    EXPECT_EQ(::read(ends[0], &length, sizeof length), static_cast<ssize_t>(sizeof length));
    got.bytes.resize(static_cast<size_t>(length));
    if (length > 0) {
      EXPECT_EQ(::read(ends[0], got.bytes.data(), got.bytes.size()), length);
    }
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got;
  }
};

int OpenToRead(const std::string& path) { return ::open(path.c_str(), O_RDONLY); }

TEST_F(InLineFilesTest, AReadGivesWhatTheHostsGivesAndLeavesItNoCall) {
  const std::string held(300, 'v');
  struct Case {
    const char* what;
    std::string held;
    int capacity;
  };
  for (const Case& c : {Case{"a whole block", held, 128}, Case{"the last bytes", "face 1,2,3\r\n", 128},
                        Case{"the end of the data", "", 128}}) {
    SCOPED_TRACE(c.what);
    Outcome in_line = ReadOnce(true, c.held, c.capacity, OpenToRead);
    ExpectSame(in_line, ReadOnce(false, c.held, c.capacity, OpenToRead));
    EXPECT_EQ(in_line.host_calls, 0);
  }
}

TEST_F(InLineFilesTest, AFailedReadGivesTheHostsNumber) {
  // A folder opened for reading, and a handle that is none.
  auto folder = [this](const std::string&) { return ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY); };
  auto none = [](const std::string&) { return 1000; };
  for (const auto& open : {std::function<int(const std::string&)>(folder), std::function<int(const std::string&)>(none)}) {
    Outcome in_line = ReadOnce(true, "x", 128, open);
    Outcome hosts = ReadOnce(false, "x", 128, open);
    ExpectSame(in_line, hosts);
    EXPECT_NE(in_line.result.error, kNoError);
  }
}

TEST_F(InLineFilesTest, AStopIsTheHostsToReportBeforeAnyRead) {
  Outcome in_line = ReadOnce(true, "vertex 1,2,3\r\n", 128, OpenToRead, true);
  ExpectSame(in_line, ReadOnce(false, "vertex 1,2,3\r\n", 128, OpenToRead, true));
  EXPECT_EQ(in_line.result.stop, Stop::kBreak);
  EXPECT_EQ(in_line.host_calls, 1);

  Outcome written = WriteOnce(true, "vertex 1,2,3\r\n", RLIM_INFINITY, true);
  ExpectSame(written, WriteOnce(false, "vertex 1,2,3\r\n", RLIM_INFINITY, true));
  EXPECT_EQ(written.result.stop, Stop::kBreak);
  EXPECT_EQ(written.bytes, "");
}

TEST_F(InLineFilesTest, AWriteGivesWhatTheHostsGivesUpToAFullDisk) {
  const std::string block(128, 'f');
  struct Case {
    const char* what;
    rlim_t room;
    int host_calls;
  };
  for (const Case& c : {Case{"room for all", RLIM_INFINITY, 0}, Case{"room for part", 100, 0},
                        Case{"no room", 0, 0}}) {
    SCOPED_TRACE(c.what);
    Outcome in_line = WriteOnce(true, block, c.room);
    ExpectSame(in_line, WriteOnce(false, block, c.room));
    EXPECT_EQ(in_line.host_calls, c.host_calls);
  }
}

}  // namespace
}  // namespace b3d::host
