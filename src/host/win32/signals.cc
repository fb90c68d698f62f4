// The run's handlers on Windows: the console control handler and the error
// mode that keeps critical errors from asking the user.
#include "host/signals.h"

#include <windows.h>

#include "host/win32/replace_target.h"
#include "host/win32/signals.h"

namespace b3d::host {
namespace {

volatile LONG g_break = 0;
volatile LONG g_termination = 0;
volatile LONG g_ending = 0;
volatile LONG g_ended_by = static_cast<LONG>(EndingEvent::kNone);
bool g_dialogue = false;
HANDLE g_wake = nullptr;
HANDLE g_main_thread = nullptr;
UINT g_saved_error_mode = 0;
bool g_installed = false;
// Without the dialogue: set when Ctrl-C or Ctrl-Break has come.
HANDLE g_command_line_break = nullptr;

volatile LONG g_file_wait = 0;
HANDLE g_console_input = nullptr;
DWORD g_console_mode = 0;

// How long, and how often, a Break goes on cancelling a file call the main
// thread waits in: a cancel that comes just before the call begins is lost,
// so it is made again until the call has come back.
constexpr int kBreakCancelTries = 250;
constexpr DWORD kBreakCancelPauseMs = 20;

bool Ending() { return InterlockedCompareExchange(&g_ending, 0, 0) != 0; }

bool WaitsForFile() { return InterlockedCompareExchange(&g_file_wait, 0, 0) != 0; }

void Raise(volatile LONG& flag) {
  InterlockedExchange(&flag, 1);
  if (g_wake != nullptr) SetEvent(g_wake);
}

// The main thread ends the process; until it does, a read it waits in is
// cancelled again and again, so that it comes back to see the flag.
[[noreturn]] void AwaitTheEnd() {
  for (;;) {
    if (g_main_thread != nullptr && !Ending()) CancelSynchronousIo(g_main_thread);
    Sleep(50);
  }
}

// Never a console call: only a read or write of a file is cancelled.
void CancelFileWaitForBreak() {
  if (g_main_thread == nullptr) return;
  for (int i = 0; i < kBreakCancelTries; ++i) {
    if (Ending() || !WaitsForFile() || InterlockedCompareExchange(&g_break, 0, 0) == 0) return;
    CancelSynchronousIo(g_main_thread);
    Sleep(kBreakCancelPauseMs);
  }
}

EndingEvent EndingEventOf(DWORD event) {
  switch (event) {
    case CTRL_CLOSE_EVENT:
      return EndingEvent::kClose;
    case CTRL_LOGOFF_EVENT:
      return EndingEvent::kLogoff;
    default:
      return EndingEvent::kShutdown;
  }
}

BOOL WINAPI OnControl(DWORD event) { return OnControlEvent(event) ? TRUE : FALSE; }

// Without the dialogue, Ctrl-C and Ctrl-Break end the process as Windows'
// own handler ends it, with STATUS_CONTROL_C_EXIT (Wine's ends it with 0);
// closing the window ends it as Windows ends any program. An unfinished
// target is removed first.
BOOL WINAPI EndAtOnce(DWORD event) {
  RemoveReplacementNow();
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (g_command_line_break != nullptr) SetEvent(g_command_line_break);
  EndForCommandLineBreak();
}

// In the forms for many objects Ctrl-C and Ctrl-Break stop the walk at
// once: the main thread sees the termination at its next call, or in the
// read it waits in, says how far it came and ends as Ctrl-C ends Windows'
// own tools. Closing the window ends it as Windows ends any program.
BOOL WINAPI StopTheWalk(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    RemoveReplacementNow();
    return FALSE;
  }
  Raise(g_termination);
  if (g_main_thread != nullptr) CancelSynchronousIo(g_main_thread);
  return TRUE;
}

// A disk or device failure fails the call; no question is put to the user.
void FailCriticalErrors() {
  g_saved_error_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

}  // namespace

int OnControlEvent(unsigned long event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (!Ending()) {
        Raise(g_break);
        CancelFileWaitForBreak();
      }
      return 1;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      InterlockedExchange(&g_ended_by, static_cast<LONG>(EndingEventOf(event)));
      Raise(g_termination);
      AwaitTheEnd();
    default:
      return 0;
  }
}

// Ctrl-C and Ctrl-Break end the process at once, so that a batch loop
// stops; closing the window ends it as Windows ends any program.
void InstallCommandLineDispositions() {
  FailCriticalErrors();
  g_command_line_break = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(EndAtOnce, TRUE);
}

void InstallWalkDispositions() {
  FailCriticalErrors();
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_main_thread,
                  0, FALSE, DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(StopTheWalk, TRUE);
}

void EndByTheInterrupt() {
  RemoveReplacementNow();
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

void InstallRunHandlers() {
  FailCriticalErrors();
  g_wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_main_thread,
                  0, FALSE, DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(OnControl, TRUE);
  g_installed = true;
  g_dialogue = true;
}

void RestoreDispositions() {
  if (!g_installed) return;
  SetConsoleCtrlHandler(OnControl, FALSE);
  SetErrorMode(g_saved_error_mode);
  g_installed = false;
}

void BlockAllSignals() { InterlockedExchange(&g_ending, 1); }

bool TerminationSignalled() { return InterlockedCompareExchange(&g_termination, 0, 0) != 0; }
bool BreakSignalled() { return InterlockedCompareExchange(&g_break, 0, 0) != 0; }

void ClearBreakSignal() {
  InterlockedExchange(&g_break, 0);
  if (g_wake != nullptr && !TerminationSignalled()) ResetEvent(g_wake);
}

void* WakeEvent() { return g_wake; }

void NoteFileWait(bool waiting) {
  InterlockedExchange(&g_file_wait, waiting ? 1 : 0);
  if (g_console_input == nullptr) return;
  SetConsoleMode(g_console_input, waiting ? g_console_mode | ENABLE_PROCESSED_INPUT : g_console_mode);
}

void NoteConsoleInput(void* input, unsigned long mode) {
  g_console_input = input;
  g_console_mode = mode;
}

void NoteTypedBreak() {
  if (!Ending()) Raise(g_break);
}

bool DialogueRan() { return g_dialogue; }

void EndForCommandLineBreak() {
  RemoveReplacementNow();
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

bool WaitForCommandLineBreak(unsigned long ms) {
  return g_command_line_break != nullptr &&
         WaitForSingleObject(g_command_line_break, ms) == WAIT_OBJECT_0;
}

EndingEvent EndingEventReceived() {
  return static_cast<EndingEvent>(InterlockedCompareExchange(&g_ended_by, 0, 0));
}

}  // namespace b3d::host
