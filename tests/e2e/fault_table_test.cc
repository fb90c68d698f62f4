// Every call the run makes on its files, made to fail once with each of the
// errors file systems give (strace -e inject): each failure gives its
// number and leaves the old target byte for byte, or none where there was
// none, and never a temporary file; an interrupted or not-yet-ready call is
// made again and the run ends with the whole target. The source never
// changes.
#include <cctype>
#include <map>
#include <sstream>

#include "command_line_run.h"

namespace b3d::testing {
namespace {

const char* const kTracedCalls =
    "openat,newfstatat,statx,readlink,readlinkat,read,write,pread64,pwrite64,fallocate,ftruncate,fsync,"
    "fchmod,fchown,close,linkat,rename,renameat,renameat2,unlink,unlinkat";
const std::string kOldTarget = "; the old target, which a failed run must keep\r\nvertex 9,9,9\r\n";

// Some blocks of a real object: CR LF and LF ends, comments, faces.
std::string Object() {
  std::string text = "; Prellbock\r\n[MeshBuilder]\r\n";
  for (int i = 0; i < 40; ++i) {
    text += "Vertex " + std::to_string(i) + ".5,0.25,-" + std::to_string(i) + (i % 3 ? "\n" : "\r\n");
    if (i % 4 == 3) text += "Face " + std::to_string(i - 3) + "," + std::to_string(i - 2) + "," + std::to_string(i) + "\r\n";
  }
  return text + "Translate 1,0,0";
}

/// One call of the run on one of its files, as a trace shows it: its name
/// and its count among all calls of that name.
struct FileCall {
  std::string name;
  int ordinal = 0;
  std::string line;
};


// Calls on a file in `dir`: the working folder alone (AT_FDCWD) names none.
bool OnAFileIn(std::string line, const std::string& dir) {
  const std::string cwd = "AT_FDCWD<" + dir + ">";
  for (size_t at; (at = line.find(cwd)) != std::string::npos;) line.erase(at, cwd.size());
  return line.find(dir + "/") != std::string::npos || line.find(dir + ">") != std::string::npos;
}

// What tells one call from another in a trace: its name and its first
// arguments (a read's buffer is not one), the temporary file's name or, for
// one without a name, its inode, which differ from run to run, left out.
std::string CallKey(const std::string& line) {
  std::string key;
  int commas = line.rfind("read(", 0) == 0 ? 1 : 2;
  for (size_t i = 0; i < line.size() && line[i] != ')'; ++i) {
    if (line[i] == ',' && --commas == 0) break;
    key += line[i];
    if (line.compare(i, 5, ".b3d-") == 0) {
      key += "b3d-";
      for (i += 5; i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])); ++i) {
      }
      --i;
    } else if (line.compare(i, 2, "/#") == 0) {
      key += "#";
      for (i += 2; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
      }
      --i;
    }
  }
  return key;
}

std::vector<FileCall> CallsOnFiles(const std::string& trace, const std::string& dir) {
  std::vector<FileCall> calls;
  std::map<std::string, int> counts;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    size_t paren = line.find('(');
    if (paren == std::string::npos || line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0) continue;
    std::string name = line.substr(0, paren);
    int ordinal = ++counts[name];
    if (OnAFileIn(line, dir)) calls.push_back({name, ordinal, line});
  }
  return calls;
}

struct Errno {
  const char* name;
  int number;  // what a failure with it gives; 0 when the call is made again
};

/// What a failed call gives. The number of its errno; but ENOSPC while
/// the files are opened and created is no room for the entry (5), a
/// source's close fails with 6 as ever, and a call that is only asked
/// again succeeds. So does a close of a descriptor that wrote nothing (the
/// folders, the old target looked at, a temporary file copied over the
/// target already): it has nothing to tell. The close of a target written
/// over in place fails with 6, as ever; the temporary file's close after
/// its rename with the number of its errno.
int ExpectedNumber(const FileCall& call, const Errno& error, bool opening, bool wrote_nothing,
                   bool plain_close) {
  std::string e = error.name;
  if (e == "EINTR") return 0;
  if (e == "EAGAIN" && (call.name == "read" || call.name == "write")) return 0;
  if (wrote_nothing) return 0;
  if (plain_close) return 6;
  if (e == "ENOSPC" && opening) return 5;
  return error.number;
}


struct Scenario {
  const char* what;
  bool old_target;  // an old target exists and is to be replaced
  const Errno* error;
  bool in_place = false;  // the old target has a second hard link
};

void PrintTo(const Scenario& s, std::ostream* out) { *out << s.what << " with " << s.error->name; }

const Errno kEio{"EIO", 162};
const Errno kEnospc{"ENOSPC", 101};
const Errno kEintr{"EINTR", 0};
const Errno kEagain{"EAGAIN", 162};
const Errno kEstale{"ESTALE", 152};

class FaultTable : public CommandLineTest, public ::testing::WithParamInterface<Scenario> {
 protected:
  void Prepare(const Scenario& scenario) {
    WriteFile(InDir("in.b3d"), Object());
    unlink(InDir("out.b3d").c_str());
    unlink(InDir("link.b3d").c_str());
    if (scenario.old_target) WriteFile(InDir("out.b3d"), kOldTarget);
    if (scenario.in_place) {
      ASSERT_EQ(link(InDir("out.b3d").c_str(), InDir("link.b3d").c_str()), 0);
    }
  }

  Ended Traced(const std::vector<std::string>& strace_options) {
    Launch launch;
    launch.arguments = {"in.b3d", "out.b3d"};
    launch.wrapper = {"strace", "-qq", "-y"};
    launch.wrapper.insert(launch.wrapper.end(), strace_options.begin(), strace_options.end());
    return Run(launch);
  }
};

TEST_P(FaultTable, EachFailedCallKeepsTheOldTarget) {
  if (std::string lack = StraceCannotInject(); !lack.empty()) B3D_LACKING(lack);
  const Scenario& scenario = GetParam();
  Prepare(scenario);
  ASSERT_EQ(Traced({"-o", InDir("trace"), "-e", std::string("trace=") + kTracedCalls}).exit_code, 0);
  const std::string mirrored = ReadFile(InDir("out.b3d"));
  const std::vector<FileCall> calls = CallsOnFiles(ReadFile(InDir("trace")), dir_);
  ASSERT_GE(calls.size(), 8u) << ReadFile(InDir("trace"));
  // Where the conversion begins, and the old target's close after it was
  // looked at.
  size_t first_read = calls.size();
  int first_target_close = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (first_read == calls.size() && calls[i].name == "read") first_read = i;
    if (first_target_close == 0 && calls[i].name == "close" && calls[i].line.find("/out.b3d>") != std::string::npos) {
      first_target_close = calls[i].ordinal;
    }
  }
  // The rename that puts the mirror in place (for a new target the link
  // that names it), or in place the last write of the copy over the
  // target: after it, the mirror is there.
  size_t done_at = calls.size();
  for (size_t i = 0; i < calls.size(); ++i) {
    const std::string& name = calls[i].name;
    if (scenario.in_place ? name.rfind("pwrite", 0) == 0
                          : name.rfind("rename", 0) == 0 || (name == "linkat" && !scenario.old_target)) {
      done_at = i;
    }
  }
  EXPECT_LT(done_at, calls.size());
  // In place, the removal of the mirror's name once it was copied over.
  size_t removal_at = calls.size();
  for (size_t i = done_at; i < calls.size(); ++i) {
    if (removal_at == calls.size() && calls[i].name == "unlinkat") removal_at = i;
  }
  for (size_t index = 0; index < calls.size(); ++index) {
    const FileCall& call = calls[index];
    SCOPED_TRACE(call.line);
    Prepare(scenario);
    std::string inject = "inject=" + call.name + ":error=" + scenario.error->name + ":when=" +
                         std::to_string(call.ordinal);
    Ended ended = Traced({"-o", InDir("injected"), "-e", std::string("trace=") + call.name, "-e", inject});
    // The fault hit the call it was meant for.
    std::string injected = ReadFile(InDir("injected"));
    size_t mark = injected.find("(INJECTED)");
    ASSERT_NE(mark, std::string::npos) << injected;
    size_t line_start = injected.rfind('\n', mark);
    std::string hit = injected.substr(line_start == std::string::npos ? 0 : line_start + 1,
                                      injected.find('\n', mark) - line_start);
    ASSERT_EQ(CallKey(hit), CallKey(call.line)) << hit;

    bool on_source = call.line.find("in.b3d") != std::string::npos;
    bool wrote_nothing = call.name == "close" &&
                         (call.line.find("<" + dir_ + ">)") != std::string::npos ||
                          (scenario.in_place && call.line.find("(deleted)") != std::string::npos) ||
                          (scenario.old_target && !scenario.in_place && call.ordinal == first_target_close));
    // The named mirror's removal after it was copied over the target: the
    // run is done, and says which file it could not remove.
    bool left_after_copy = scenario.in_place && call.name == "unlinkat" && index > done_at;
    // Once it is removed, its folder's sync can only bring a removal to
    // the disk, and the target holds its mirror there: that failure is not
    // one of the run's, but the name a power cut may bring back is told.
    bool after_removal = scenario.in_place && index > done_at && index > removal_at;
    int number = left_after_copy || after_removal ? 0
                                 : ExpectedNumber(call, *scenario.error, index < first_read, wrote_nothing,
                                                  call.name == "close" && (on_source || scenario.in_place));
    EXPECT_EQ(ended.exit_code, number) << ended.errors;
    EXPECT_EQ(ReadFile(InDir("in.b3d")), Object());
    bool removal_unsynced = after_removal && std::string(scenario.error->name) != "EINTR" &&
                            (call.name == "fsync" || call.line.find("O_DIRECTORY") != std::string::npos);
    if (removal_unsynced) {
      EXPECT_EQ(ended.exit_code, 0);
      EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
      EXPECT_TRUE(ended.errors.starts_with("b3d-mirror: out.b3d: " + dir_ + "/.b3d-")) << ended.errors;
      EXPECT_TRUE(ended.errors.ends_with(" nicht entfernt\n")) << ended.errors;
      EXPECT_EQ(ReadFile(InDir("out.b3d")), mirrored);
      continue;
    }
    if (left_after_copy && std::string(scenario.error->name) != "EINTR") {
      std::vector<std::string> left = TemporaryFiles(dir_);
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(ended.errors, "b3d-mirror: out.b3d: " + InDir(left[0]) + " nicht entfernt\n");
      EXPECT_EQ(ReadFile(InDir("out.b3d")), mirrored);
      unlink(InDir(left[0]).c_str());
      continue;
    }
    // A failure while the mirror was copied over a target written in
    // place keeps the whole mirror in a file of its own, which the line
    // names; nothing else is left. One after the target took its mirror
    // (the folder's sync after the rename) names the target itself.
    const std::string kept_mark = ", die Spiegelung liegt in ";
    size_t kept_at = ended.errors.find(kept_mark);
    if (kept_at != std::string::npos) {
      std::string kept = ended.errors.substr(kept_at + kept_mark.size());
      kept.pop_back();
      EXPECT_EQ(ReadFile(kept), mirrored);
      char number_text[32];
      snprintf(number_text, sizeof number_text, ": Fehler %03d", ended.exit_code);
      EXPECT_EQ(ended.errors.substr(0, kept_at), "b3d-mirror: out.b3d" + std::string(number_text));
      if (kept == InDir("out.b3d")) {
        EXPECT_GT(index, done_at);
        EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
        continue;
      }
      EXPECT_TRUE(scenario.in_place) << ended.errors;
      unlink(kept.c_str());
      continue;
    }
    EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
    if (ended.exit_code == 0) {
      EXPECT_EQ(ended.errors, "");
      EXPECT_EQ(ReadFile(InDir("out.b3d")), mirrored);
      continue;
    }
    char suffix[16];
    snprintf(suffix, sizeof suffix, " (Fehler %03d)\n", ended.exit_code);
    EXPECT_EQ(ended.errors.rfind(std::string("b3d-mirror: ") + (on_source ? "in.b3d: " : "out.b3d: "), 0), 0u)
        << ended.errors;
    EXPECT_TRUE(ended.errors.ends_with(suffix)) << ended.errors;
    EXPECT_LE(index, done_at) << "a failure after the mirror was in place names where it is";
    if (scenario.old_target) {
      EXPECT_EQ(ReadFile(InDir("out.b3d")), kOldTarget);
    } else {
      EXPECT_FALSE(FileExists(InDir("out.b3d")));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryCall, FaultTable,
    ::testing::Values(Scenario{"old target", true, &kEio}, Scenario{"old target", true, &kEnospc},
                      Scenario{"old target", true, &kEintr}, Scenario{"old target", true, &kEagain},
                      Scenario{"old target", true, &kEstale}, Scenario{"new target", false, &kEio},
                      Scenario{"new target", false, &kEnospc}, Scenario{"new target", false, &kEintr},
                      Scenario{"new target", false, &kEagain}, Scenario{"new target", false, &kEstale},
                      Scenario{"in place", true, &kEio, true}, Scenario{"in place", true, &kEnospc, true},
                      Scenario{"in place", true, &kEintr, true}, Scenario{"in place", true, &kEagain, true},
                      Scenario{"in place", true, &kEstale, true}),
    [](const ::testing::TestParamInfo<Scenario>& info) {
      const char* kind = info.param.in_place ? "InPlace_" : info.param.old_target ? "OldTarget_" : "NewTarget_";
      return std::string(kind) + info.param.error->name;
    });

// Where the file system offers no file without a name (the O_TMPFILE
// open refused), the temporary file has a hidden name. A removal cut short
// by a signal is made again; one that fails leaves the hidden file, which
// the failure line names, and the number of the failure that stopped the
// run stands.
TEST_F(FaultTable, ANamedTemporaryFileIsRemovedAfterAFailedWrite) {
  if (std::string lack = StraceCannotInject(); !lack.empty()) B3D_LACKING(lack);
  for (const char* removal : {"EINTR", "EIO"}) {
    SCOPED_TRACE(removal);
    Prepare(Scenario{"old target", true, &kEio});
    Launch launch;
    launch.arguments = {"in.b3d", "out.b3d"};
    int unnamed = OrdinalOf(launch, "openat", "O_TMPFILE");
    ASSERT_GT(unnamed, 0);
    // The writes are the same, to a file with a name or without.
    int first = OrdinalOf(launch, "write", dir_ + "/#");
    ASSERT_GT(first, 0);
    Prepare(Scenario{"old target", true, &kEio});
    Ended ended = Traced({"-o", "/dev/null", "-e", "inject=openat:error=EOPNOTSUPP:when=" + std::to_string(unnamed),
                          "-e", "inject=write:error=ENOSPC:when=" + std::to_string(first),
                          "-e", std::string("inject=unlinkat:error=") + removal + ":when=1"});
    EXPECT_EQ(ended.exit_code, 101);
    EXPECT_EQ(ReadFile(InDir("out.b3d")), kOldTarget);
    std::vector<std::string> left = TemporaryFiles(dir_);
    ASSERT_EQ(left.size(), std::string(removal) == "EINTR" ? 0u : 1u);
    std::string line = "b3d-mirror: out.b3d: Datenträger voll (Fehler 101)";
    if (!left.empty()) line += ", " + InDir(left[0]) + " nicht entfernt";
    EXPECT_EQ(ended.errors, line + "\n");
    for (const std::string& name : left) unlink(InDir(name).c_str());
  }
}

}  // namespace
}  // namespace b3d::testing
