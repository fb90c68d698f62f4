// The control handler, called as the console calls it: Wine cannot deliver
// the Break key, nor close the window.
#include "host/win32/signals.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "host/signals.h"

namespace b3d::host {
namespace {

bool Woken() { return WaitForSingleObject(WakeEvent(), 0) == WAIT_OBJECT_0; }

// One test, in this order: once the run ends, nothing is handled any more.
TEST(ControlEvents, BreaksSetTheFlagAndWakeTheKeyWaitAClosingWindowEndsTheRun) {
  InstallRunHandlers();
  ASSERT_NE(WakeEvent(), nullptr);
  EXPECT_FALSE(Woken());
  for (unsigned long event : {CTRL_BREAK_EVENT, CTRL_C_EVENT}) {
    EXPECT_TRUE(OnControlEvent(event)) << event;
    EXPECT_TRUE(BreakSignalled()) << event;
    EXPECT_TRUE(Woken()) << event;
    EXPECT_FALSE(TerminationSignalled()) << "a break only sets its flag";
    ClearBreakSignal();
    EXPECT_FALSE(BreakSignalled());
    EXPECT_FALSE(Woken()) << "cleared with the flag";
  }
  NoteTypedBreak();
  EXPECT_TRUE(BreakSignalled()) << "Ctrl-C typed as a key";
  ClearBreakSignal();
  EXPECT_FALSE(OnControlEvent(99)) << "not the run's";

  // Closing the window: the run's Ctrl-C, and a read the main thread waits
  // in comes back, cancelled, so that the run can end.
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  std::thread closer([] { OnControlEvent(CTRL_CLOSE_EVENT); });
  closer.detach();  // it waits for the process to end
  char byte;
  DWORD got = 0;
  EXPECT_FALSE(ReadFile(read_end, &byte, 1, &got, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_TRUE(TerminationSignalled());
  EXPECT_TRUE(Woken());

  BlockAllSignals();  // the run ends: the handler cancels nothing more
  Sleep(100);
  ClearBreakSignal();
  EXPECT_TRUE(OnControlEvent(CTRL_BREAK_EVENT));
  EXPECT_FALSE(BreakSignalled()) << "a break while the run ends is ignored";
  RestoreDispositions();
  CloseHandle(read_end);
  CloseHandle(write_end);
}

}  // namespace
}  // namespace b3d::host
