/*
 * Runs a program in a forked child on a pseudo-terminal and keeps its screen in a libvterm
 * emulator. The constructor prepares terminal, pipes, child and emulator; afterwards the program's
 * bytes reach the screen and the output strings through Pump(), which typing, waiting and settling
 * call again and again. Nothing is read between those calls, as there is no thread. The exit
 * status is negative until the child has been reaped, and this guards against waiting for or
 * killing it twice. The rest are file helpers and a cached copy of the program for runs as another
 * user.
 */
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace b3d::testing {
namespace {

// A steady clock, so that setting the system time cannot stretch or cut a time-out.
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The first byte carries the length and the top bits, the following ones six bits apiece. U+00FC
// takes the second branch: 0xFC >> 6 is 3, giving 0xC3, and 0xFC & 0x3F is 0x3C, giving 0xBC.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}


// Needs a non-blocking descriptor, or the read after the last byte would hang.
void Drain(int& fd, std::string& into) {
  if (fd < 0) return;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<size_t>(n));
      continue;
    }
    // Zero means that the writing ends are all closed; the -1 set here tells Finish() so. A
    // negative result, such as for a pipe that is empty just now, keeps the descriptor for the
    // next call.
    if (n == 0) {
      close(fd);
      fd = -1;
    }
    return;
  }
}

// Ends with _exit(), since exit() would run the test's own exit handlers and flush its copied
// buffers a second time in the child.
[[noreturn]] void ChildFail(const char* what) {
  dprintf(2, "pty_session child: %s: %s\n", what, strerror(errno));
  _exit(127);
}

void ChildRedirect(const Redirect& r, int target, int slave, int pipe_end) {
  switch (r.kind) {
    case Redirect::kTerminal:
      if (dup2(slave, target) < 0) ChildFail("dup2 terminal");
      break;
    // Opened after the change of directory, so a relative path counts from the session's
    // directory.
    case Redirect::kFile: {
      int fd = open(r.path.c_str(), r.open_flags, 0666);
      if (fd < 0) ChildFail(r.path.c_str());
      if (dup2(fd, target) < 0) ChildFail("dup2 file");
      close(fd);
      break;
    }
    case Redirect::kPipe:
    case Redirect::kBrokenPipe:
      if (dup2(pipe_end, target) < 0) ChildFail("dup2 pipe");
      break;
    case Redirect::kClosed:
      close(target);
      break;
  }
}

}  // namespace

PtySession::PtySession(const std::string& program, const SessionOptions& o) {
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(o.rows);
  ws.ws_col = static_cast<unsigned short>(o.columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
  // Set before the fork, so the program finds this erase key from its first read.
  if (o.erase_character >= 0) {
    struct termios settings {};
    tcgetattr(slave_, &settings);
    settings.c_cc[VERASE] = static_cast<cc_t>(o.erase_character);
    tcsetattr(slave_, TCSANOW, &settings);
  }
  // Taken after the erase key is set and before the program can change anything: the state it
  // should be compared with at the end.
  tcgetattr(slave_, &before_);
  int out_pipe[2], err_pipe[2], in_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe(in_pipe) != 0) throw std::runtime_error("pipe");

  // The words run from the outside in: wrapper, then the switch to nobody, then the program and
  // its arguments. A wrapper thus also sees the switch of user.
  std::vector<std::string> argv_strings = o.wrapper;
  std::string run = program;
  if (o.unprivileged) {
    argv_strings.insert(argv_strings.end(), kAsNobody.begin(), kAsNobody.end());
    std::string why;
    run = ProgramForNobody(program, &why);
    if (run.empty()) throw std::runtime_error(why);
  }
  argv_strings.push_back(run);
  for (const std::string& a : o.arguments) argv_strings.push_back(a);
  // These point into argv_strings, which must not grow or change from here on.
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // Only a session leader without a terminal can take one, so this comes before TIOCSCTTY.
    setsid();
    if (!o.no_terminal && ioctl(slave_, TIOCSCTTY, 0) != 0) ChildFail("TIOCSCTTY");
    if (!o.directory.empty() && chdir(o.directory.c_str()) != 0) ChildFail("chdir");
    ChildRedirect(o.input, 0, slave_, in_pipe[0]);
    ChildRedirect(o.output, 1, slave_, out_pipe[1]);
    if (dup2(err_pipe[1], 2) < 0) ChildFail("dup2 stderr");
    // Drops the inherited copies too. If the child kept the writing end of its own input pipe, it
    // would never see the end of its input.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    // A test runner may have left these ignored; the program sees the defaults.
    signal(SIGXFSZ, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // An ignored signal stays ignored across exec, so a write past the limit fails with an error
    // instead of killing the program. It must follow the reset to the default above.
    if (o.file_size_limit != RLIM_INFINITY) {
      struct rlimit limit = {o.file_size_limit, o.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_IGN);
    }
    // The standard handles count as well: with 0 to 2 open, a limit of 4 leaves room for one more.
    if (o.open_files_limit != RLIM_INFINITY) {
      struct rlimit limit = {o.open_files_limit, o.open_files_limit};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    // putenv() keeps the pointer it gets, hence the copy, which lasts until exec replaces the
    // process.
    for (const std::string& setting : o.environment) putenv(strdup(setting.c_str()));
    if (o.fixed_addresses) personality(ADDR_NO_RANDOMIZE);
    execvp(argv[0], argv.data());
    ChildFail("exec");
  }
  // While the test held these writing ends, Drain() would never meet the end of the output and
  // Finish() would not return.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (o.output.kind == Redirect::kBrokenPipe) close(out_pipe[0]);
  close(in_pipe[0]);
  output_pipe_ = o.output.kind == Redirect::kBrokenPipe ? -1 : out_pipe[0];
  error_pipe_ = err_pipe[0];
  input_pipe_ = in_pipe[1];
  // Pump() reads until nothing is left, which works only without blocking. For a descriptor of -1
  // the calls just fail.
  for (int fd : {master_, output_pipe_, error_pipe_, input_pipe_}) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  pending_input_ = o.input_bytes;
  // With a pipe, Pump() closes this end once the input is written; empty input means an end of
  // file at the first round.
  if (o.input.kind != Redirect::kPipe) {
    close(input_pipe_);
    input_pipe_ = -1;
  }

  vterm_ = vterm_new(o.rows, o.columns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(
      vterm_, [](const char* s, size_t len, void* self) { OnOutput(s, len, self); }, this);
  screen_ = vterm_obtain_screen(vterm_);
  // Static because the library keeps the pointer beyond this constructor. Sessions share the
  // table; `this` tells them apart.
  static VTermScreenCallbacks callbacks{};
  callbacks.bell = OnBell;
  callbacks.settermprop = OnProperty;
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);
}

// Kills only a child not yet reaped: after that its number may belong to another process. Waiting
// afterwards leaves no zombie.
PtySession::~PtySession() {
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {master_, slave_, output_pipe_, error_pipe_, input_pipe_}) {
    if (fd >= 0) close(fd);
  }
  if (vterm_ != nullptr) vterm_free(vterm_);
}

int PtySession::OnBell(void* self) {
  ++static_cast<PtySession*>(self)->bells_;
  return 1;
}

// Records just that a title was set, not its text.
int PtySession::OnProperty(VTermProp property, VTermValue* value, void* self) {
  if (property == VTERM_PROP_TITLE) {
    auto* session = static_cast<PtySession*>(self);
    session->title_ = "set";
    (void)value;
  }
  return 1;
}

// The program's redraw is read in Pump() at the earliest, when the emulator already has the new
// size.
void PtySession::Resize(int rows, int columns) {
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &ws);
  vterm_set_size(vterm_, rows, columns);
  Pump(0);
}

// With -1 the poll skips the terminal and its reads fail, while the pipes are still drained.
// Type() must not follow, as its loop ends only when all bytes are written.
void PtySession::HangUp() {
  close(master_);
  master_ = -1;
}

void PtySession::FeedScreen(const std::string& bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

// In canonical mode an unfinished line would stay hidden, so that mode is switched off for the
// reading. VMIN and VTIME of 0 let read() return 0 on an empty queue instead of waiting. TCSANOW
// matters: TCSAFLUSH would throw away the very bytes wanted.
std::string PtySession::LeftOverInput() {
  struct termios saved {}, raw {};
  tcgetattr(slave_, &saved);
  raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(slave_, TCSANOW, &raw);
  std::string left;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(slave_, buffer, sizeof buffer);
    if (n <= 0) break;
    left.append(buffer, static_cast<size_t>(n));
  }
  tcsetattr(slave_, TCSANOW, &saved);
  return left;
}

// Tests whether the colour is marked as the default, so a colour set explicitly to the same shade
// is not plain.
bool PtySession::CellIsPlain(int row, int column) const {
  VTermPos pos{row - 1, column - 1};
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, pos, &cell);
  return VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) &&
         !cell.attrs.bold && !cell.attrs.underline && !cell.attrs.italic && !cell.attrs.blink &&
         !cell.attrs.reverse && !cell.attrs.strike;
}

bool PtySession::CellBlinks(int row, int column) const {
  VTermPos pos{row - 1, column - 1};
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, pos, &cell);
  return cell.attrs.blink != 0;
}

// Called from within vterm_input_write(), so a cursor report goes out while Pump() is still
// handling the request. A failed write drops the rest rather than wait.
int PtySession::OnOutput(const char* bytes, size_t length, void* self) {
  auto* session = static_cast<PtySession*>(self);
  // The emulator's answers go back to the program as if the terminal typed them.
  size_t done = 0;
  while (done < length) {
    ssize_t n = write(session->master_, bytes + done, length - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// One round: hand over waiting input, wait at most `timeout_ms` for output, then take all there
// is.
void PtySession::Pump(int timeout_ms) {
  if (input_pipe_ >= 0) {
    while (!pending_input_.empty()) {
      ssize_t n = write(input_pipe_, pending_input_.data(), pending_input_.size());
      if (n <= 0) break;
      pending_input_.erase(0, static_cast<size_t>(n));
    }
    if (pending_input_.empty()) {
      close(input_pipe_);
      input_pipe_ = -1;
    }
  }
  // Used only for waiting; the reads below find out what has come. Negative descriptors are
  // skipped.
  struct pollfd fds[3] = {{master_, POLLIN, 0}, {output_pipe_, POLLIN, 0}, {error_pipe_, POLLIN, 0}};
  poll(fds, 3, timeout_ms);
  char buffer[4096];
  for (;;) {
    // The session keeps its own slave side open, so the program's last output can still be read
    // here after its end.
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    vterm_input_write(vterm_, buffer, static_cast<size_t>(n));
  }
  vterm_screen_flush_damage(screen_);
  Drain(output_pipe_, output_);
  Drain(error_pipe_, errors_);
}

void PtySession::Type(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else {
      // Writes again as soon as there is room: a long paste comes without
      // pauses the reader could take for its end.
      struct pollfd room = {master_, POLLOUT, 0};
      // Reading in between is needed too: a program stuck on a full output side would not take its
      // input, and neither side would move.
      poll(&room, 1, 10);
      Pump(0);
    }
  }
  Pump(0);
}

// Pumps and checks at least once, even with 0 seconds, and checks before looking at the clock, so
// a late success still counts.
bool PtySession::WaitUntil(const std::function<bool()>& done, double seconds) {
  double end = Now() + seconds;
  for (;;) {
    Pump(10);
    if (done()) return true;
    if (Now() > end) return false;
  }
}

// Searches the whole screen, so text already there matches at once, and text wrapped onto a second
// row is not found.
bool PtySession::WaitForText(const std::string& text, double seconds) {
  return WaitUntil([&] { return ScreenText().find(text) != std::string::npos; }, seconds);
}

// An exit with 3 gives 3, an end by SIGKILL (9) gives 137. Both are at least 0, which marks the
// child as reaped.
void PtySession::Reaped(int status, const struct rusage& usage) {
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  peak_kib_ = usage.ru_maxrss;
  cpu_seconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Reaps the child at the first call after its end; later calls answer from the stored status, as a
// child can be waited for only once.
bool PtySession::Exited() {
  if (status_ >= 0) return true;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid_, &status, WNOHANG, &usage) != pid_) return false;
  Reaped(status, usage);
  return true;
}

// Does not pump, so the program must not write more than the terminal and pipes can hold, or it
// would block and never end.
int PtySession::WaitBlocking() {
  if (status_ >= 0) return status_;
  int status = 0;
  struct rusage usage {};
  while (wait4(pid_, &status, 0, &usage) != pid_) {
    if (errno != EINTR) return -1;
  }
  Reaped(status, usage);
  return status_;
}

int PtySession::Finish(double seconds) {
  if (!WaitUntil([&] { return Exited(); }, seconds)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    // Lies outside what Reaped() can give, so a time-out cannot pass for an exit code. Memory and
    // processor time stay unset.
    status_ = 999;
    return status_;
  }
  // The last output may still be on its way through the terminal.
  Settle(0.1);
  // Ends when both pipes have reached their end, which includes writing ends held by processes the
  // program started.
  while (output_pipe_ >= 0 || error_pipe_ >= 0) {
    Pump(50);
  }
  return status_;
}

// Quiet means that the text of the screen stays the same; a moved cursor or a new colour alone
// does not restart the time.
void PtySession::Settle(double quiet) {
  double last = Now();
  std::string seen = ScreenText();
  while (Now() - last < quiet) {
    Pump(10);
    std::string now = ScreenText();
    if (now != seen) {
      seen = now;
      last = Now();
    }
  }
}

void PtySession::Signal(int signo) { kill(pid_, signo); }

// Rows and columns count from 1 here and from 0 in libvterm. A cell never written holds 0 and is
// given as a space.
uint32_t PtySession::Cell(int row, int column) const {
  VTermPos pos{row - 1, column - 1};
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, pos, &cell);
  return cell.chars[0] == 0 ? ' ' : cell.chars[0];
}

std::string PtySession::Row(int row) const {
  int rows = 0, columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string text;
  for (int c = 1; c <= columns; ++c) AppendUtf8(text, Cell(row, c));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Empty rows keep their line break, so the nth line is the nth row.
std::string PtySession::ScreenText() const {
  int rows = 0, columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string text;
  for (int r = 1; r <= rows; ++r) text += Row(r) + "\n";
  return text;
}

int PtySession::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row + 1;
}

int PtySession::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col + 1;
}

// Goes word by word: "RssAnon: 1234 kB" gives 1234. An ended process no longer has that entry,
// hence the 0.
long PtySession::AnonymousKib() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "RssAnon:" && status >> value) return value;
  }
  return 0;
}

// Asks through the session's own slave side, so it also works after the program has ended.
struct termios PtySession::SettingsNow() const {
  struct termios now {};
  tcgetattr(slave_, &now);
  return now;
}

// Compares field by field, as padding between the fields may differ.
bool SameSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A missing file gives an empty string; FileExists() tells the two apart.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Does not follow links, so a dangling symbolic link counts as existing.
bool FileExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string MakeTempDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/b3d-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  chmod(pattern.c_str(), 0777);  // an unprivileged run must reach it
  return pattern;
}

namespace {

// The folder of the copies that nobody runs; removed at the tests' end.
struct NobodysFolder {
  std::string path;
  ~NobodysFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

// One of the two is empty: `why` after a success, `path` after a failure.
struct NobodysCopy {
  std::string path;
  std::string why;
};

// A numbered folder for each copy lets two programs of the same file name keep it without
// clashing.
NobodysCopy CopyForNobody(const std::string& program, const std::string& folder, int n) {
  std::string copy = folder + "/" + std::to_string(n);
  std::error_code error;
  std::filesystem::create_directory(copy, error);
  copy += "/" + std::filesystem::path(program).filename().string();
  if (!error) std::filesystem::copy_file(program, copy, error);
  if (error) return {"", "cannot copy " + program + " to " + copy + ": " + error.message()};
  // Nobody may enter and run, but not write; the folder was made open to all.
  chmod(folder.c_str(), 0755);
  chmod(std::filesystem::path(copy).parent_path().c_str(), 0755);
  chmod(copy.c_str(), 0755);
  std::string probe;
  // Really starts the copy, since the mode bits alone do not show a closed parent folder or a
  // noexec mount. The path stands in single quotes, so it may contain spaces but no single quote.
  for (const std::string& word : kAsNobody) probe += word + " ";
  probe += "sh -c 'exec \"$0\" --version' '" + copy + "' >/dev/null 2>&1";
  if (system(probe.c_str()) != 0) {
    return {"", "the user nobody cannot run " + copy +
                    " (is TMPDIR a folder nobody may enter, or mounted noexec?)"};
  }
  return {copy, ""};
}

}  // namespace

std::string ProgramForNobody(const std::string& program, std::string* why) {
  if (geteuid() != 0) return program;  // the tests' own user: permissions hold
  static NobodysFolder folder;
  // Failures are kept as well, so a program is copied and probed once, and later callers get the
  // same reason.
  static std::map<std::string, NobodysCopy> copies;
  if (folder.path.empty()) folder.path = MakeTempDirectory();
  auto found = copies.find(program);
  if (found == copies.end()) {
    // Entries are never removed, so the count is a free number: 0 for the first program, 1 for the
    // second.
    int n = static_cast<int>(copies.size());
    found = copies.emplace(program, CopyForNobody(program, folder.path, n)).first;
  }
  *why = found->second.why;
  return found->second.path;
}

}  // namespace b3d::testing
