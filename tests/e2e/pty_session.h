#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

#include <vterm.h>

namespace b3d::testing {

/// Where a standard handle of the program goes.
struct Redirect {
  enum Kind { kTerminal, kFile, kPipe, kClosed, kBrokenPipe } kind = kTerminal;
  std::string path;   // kFile
  int open_flags = 0;  // kFile: O_RDONLY, O_WRONLY|O_CREAT|O_TRUNC, ...
  static Redirect Terminal() { return {}; }
  static Redirect File(const std::string& p, int flags) { return {kFile, p, flags}; }
  static Redirect Pipe() { return {kPipe, "", 0}; }
  static Redirect Closed() { return {kClosed, "", 0}; }
  /// A pipe whose reading end is closed before the program starts.
  static Redirect BrokenPipe() { return {kBrokenPipe, "", 0}; }
};

struct SessionOptions {
  int rows = 25;
  int columns = 80;
  std::string directory;                 // working directory of the program
  Redirect input = Redirect::Terminal();
  Redirect output = Redirect::Pipe();    // the report is read from here
  std::string input_bytes;               // with input kPipe: written, then closed
  rlim_t file_size_limit = RLIM_INFINITY;  // SIGXFSZ is ignored with it
  rlim_t open_files_limit = RLIM_INFINITY;
  bool unprivileged = false;             // run as nobody: ProgramForNobody()'s copy
  bool no_terminal = false;              // start without a controlling terminal
  int erase_character = -1;              // the terminal's erase key, if not DEL
  bool fixed_addresses = false;          // no address randomization: steady memory figures
  std::vector<std::string> wrapper;      // e.g. strace and its options
  std::vector<std::string> arguments;    // after the program
  std::vector<std::string> environment;  // NAME=value, added to the test's own
};

/// The real program on a pseudo-terminal, its screen kept by libvterm,
/// which also answers the program's requests (cursor position reports).
class PtySession {
 public:
  PtySession(const std::string& program, const SessionOptions& options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void Type(const std::string& bytes);
  /// Runs until `done` holds or `seconds` pass; false on the time-out.
  bool WaitUntil(const std::function<bool()>& done, double seconds = 10);
  bool WaitForText(const std::string& text, double seconds = 10);
  /// Waits for the program's end; its exit code, or 128 + the signal.
  int Finish(double seconds = 20);
  bool Exited();
  /// Waits for the end without looking at the screen (for timing); Settle()
  /// reads the screen afterwards.
  int WaitBlocking();
  /// The program's peak resident memory in KiB, once it has ended.
  long PeakMemoryKib() const { return peak_kib_; }
  /// The program's anonymous memory (its data, stack and heap) in KiB,
  /// while it runs; 0 once it has ended.
  long AnonymousKib() const;
  /// The program's processor time in seconds, user and system, once it has ended.
  double CpuSeconds() const { return cpu_seconds_; }
  void Signal(int signo);
  /// The window gets a new size; the terminal signals it to its foreground.
  void Resize(int rows, int columns);
  /// The terminal goes away, as when its window is closed: the master side
  /// is closed, and the terminal hangs up. Nothing can be typed afterwards.
  void HangUp();
  /// Bytes as if the terminal had received them before (a program that ran
  /// earlier and left an attribute in force).
  void FeedScreen(const std::string& bytes);
  /// What waits in the terminal's input queue, unread: taken out.
  std::string LeftOverInput();
  /// Lets the screen settle: runs until nothing arrives for `quiet` seconds.
  void Settle(double quiet = 0.3);

  /// A row (1-based) as UTF-8, trailing blanks removed.
  std::string Row(int row) const;
  std::string ScreenText() const;
  uint32_t Cell(int row, int column) const;
  /// The cell has the terminal's default colours and no attribute at all.
  bool CellIsPlain(int row, int column) const;
  bool CellBlinks(int row, int column) const;
  /// The window title the program set, if any.
  const std::string& Title() const { return title_; }
  int CursorRow() const;
  int CursorColumn() const;
  int Bells() const { return bells_; }

  /// What the program wrote to its standard output pipe.
  const std::string& Output() const { return output_; }
  const std::string& Errors() const { return errors_; }
  const struct termios& SettingsBefore() const { return before_; }
  struct termios SettingsNow() const;
  pid_t Pid() const { return pid_; }

 private:
  void Pump(int timeout_ms);
  void Reaped(int status, const struct rusage& usage);
  static int OnOutput(const char* bytes, size_t length, void* self);
  static int OnBell(void* self);
  static int OnProperty(VTermProp property, VTermValue* value, void* self);

  int master_ = -1;
  int slave_ = -1;
  int output_pipe_ = -1;
  int error_pipe_ = -1;
  int input_pipe_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  int bells_ = 0;
  long peak_kib_ = 0;
  double cpu_seconds_ = 0;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
  std::string errors_;
  std::string pending_input_;
  std::string title_;
  struct termios before_ {};
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
/// A fresh, empty directory under the test's temporary folder.
std::string MakeTempDirectory();

/// Runs a command as the user nobody (from root).
inline const std::vector<std::string> kAsNobody = {"setpriv", "--reuid=65534", "--regid=65534",
                                                   "--clear-groups"};

/// As root, the tests that need permissions to hold run the program as
/// nobody. The build folder may lie where nobody may not enter (a clone in
/// /root, or in a folder of `mktemp -d`), so nobody runs a copy, made once
/// in a folder of its own under the temporary folder and removed when the
/// tests end. Empty, with the reason in `why`, when nobody cannot run even
/// the copy; the test then says so and is skipped.
std::string ProgramForNobody(const std::string& program, std::string* why);
bool SameSettings(const struct termios& a, const struct termios& b);

}  // namespace b3d::testing
