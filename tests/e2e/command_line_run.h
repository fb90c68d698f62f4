#pragma once

// Runs `b3d-mirror SOURCE TARGET` as a script runs it: no pseudo-terminal,
// a new session without a controlling terminal, the standard handles on
// files and pipes.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "run_helpers.h"

namespace b3d::testing {

/// Where the program's standard input comes from.
struct Input {
  enum Kind { kNullDevice, kFile, kClosed } kind = kNullDevice;
  std::string path;
};

struct Launch {
  std::vector<std::string> arguments;
  Input input;
  bool output_to_broken_pipe = false;  // standard output: a pipe nobody reads
  rlim_t file_size_limit = RLIM_INFINITY;
  bool hangup_ignored = false;        // as nohup starts it
  std::vector<std::string> wrapper;   // e.g. strace and its options
  bool as_nobody = false;             // as root: the wrapper and ProgramForNobody()'s copy run as nobody
  std::vector<std::string> environment;  // NAME=value, added to the test's own
  int input_fd = -1;   // when set: the standard input, in place of `input`
  int output_fd = -1;  // when set: the standard output (a pipe the test reads)
};

/// How it ended, as the parent sees it.
struct Ended {
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string output;  // standard output (a file in the test's directory)
  std::string errors;  // standard error
};

class CommandLineTest : public ProgramTest {
 protected:
  pid_t Start(const Launch& launch) {
    pid_t pid = fork();
    if (pid == 0) Child(launch);
    return pid;
  }

  // Waits at most 20 seconds; a program that hangs is killed.
  Ended Wait(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 2000 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the program did not end";
    }
    Ended ended;
    if (WIFEXITED(status)) ended.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
    ended.output = ReadFile(InDir(".stdout"));
    ended.errors = ReadFile(InDir(".stderr"));
    return ended;
  }

  Ended Run(const Launch& launch) { return Wait(Start(launch)); }

  /// Which call of `syscall`, counting all the process makes (the
  /// sanitizers' own among them), is the first (the `nth`) whose trace
  /// names `marker` (strace -y names each descriptor's file); 0 when there
  /// is none. For a fault injected at exactly that call, from a run of
  /// `launch` that it leaves as it was.
  int OrdinalOf(Launch launch, const std::string& syscall, const std::string& marker, int nth = 1) {
    std::vector<std::string> strace = {"strace", "-qq", "-y", "-o", InDir(".ordinals"), "-e", "trace=" + syscall};
    launch.wrapper.insert(launch.wrapper.begin(), strace.begin(), strace.end());
    Run(launch);
    std::string trace = ReadFile(InDir(".ordinals"));
    int ordinal = 0;
    for (size_t at = 0; at < trace.size();) {
      size_t end = trace.find('\n', at);
      if (end == std::string::npos) end = trace.size();
      std::string line = trace.substr(at, end - at);
      at = end + 1;
      if (line.rfind(syscall + "(", 0) != 0) continue;
      ++ordinal;
      if (line.find(marker) != std::string::npos && --nth == 0) return ordinal;
    }
    return 0;
  }
  Ended Run(const std::vector<std::string>& arguments) {
    Launch launch;
    launch.arguments = arguments;
    return Run(launch);
  }

 private:
  [[noreturn]] void Child(const Launch& launch) {
    setsid();  // a new session: no controlling terminal at all
    if (chdir(dir_.c_str()) != 0) _exit(120);
    // As a shell starts a command, whatever the test runner left behind.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) signal(s, SIG_DFL);
    if (launch.hangup_ignored) signal(SIGHUP, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct rlimit limit = {launch.file_size_limit, launch.file_size_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
    int in = launch.input.kind == Input::kFile ? open(launch.input.path.c_str(), O_RDONLY)
                                               : open("/dev/null", O_RDONLY);
    dup2(in, 0);
    if (launch.input_fd >= 0) dup2(launch.input_fd, 0);
    if (launch.output_fd >= 0) {
      dup2(launch.output_fd, 1);
    } else if (launch.output_to_broken_pipe) {
      int ends[2];
      if (pipe(ends) != 0) _exit(121);
      close(ends[0]);
      dup2(ends[1], 1);
    } else {
      dup2(open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0666), 1);
    }
    dup2(open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0666), 2);
    if (launch.input.kind == Input::kClosed) close(0);
    for (const std::string& setting : launch.environment) putenv(const_cast<char*>(setting.c_str()));
    std::vector<std::string> words;
    std::string program = kProgram;
    if (launch.as_nobody && geteuid() == 0) {
      words = kAsNobody;
      std::string why;
      program = ProgramForNobody(kProgram, &why);  // made before the fork: no copy here
      if (program.empty()) _exit(122);
    }
    words.insert(words.end(), launch.wrapper.begin(), launch.wrapper.end());
    words.push_back(program);
    words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    closefrom(3);
    execvp(argv[0], argv.data());
    _exit(127);
  }
};

// The FIFO's writer, held open while the program waits for more.
class FifoSource {
 public:
  explicit FifoSource(const std::string& path) : path_(path) { mkfifo(path.c_str(), 0666); }
  ~FifoSource() {
    if (fd_ >= 0) close(fd_);
  }
  bool Open() {
    for (int i = 0; i < 1000 && fd_ < 0; ++i) {
      fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK);  // fails until the program reads
      if (fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fd_ >= 0;
  }
  void Write(const std::string& bytes) { ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  void Close() {
    close(fd_);
    fd_ = -1;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace b3d::testing
