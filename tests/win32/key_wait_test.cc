/*
 * Tables of cases check two yes-or-no rules: whether the program waits for a key before it ends,
 * and whether its console belongs to it alone. Each row holds the inputs, the expected answer and
 * a description that a failed check prints. The inputs are plain values, so no console has to be
 * opened or closed for a case.
 */
#include "host/win32/key_wait.h"

#include <gtest/gtest.h>

namespace b3d::host {
namespace {

struct Case {
  const char* way_out;
  EndFacts facts;
  bool waits;
};

TEST(KeyWait, OnlyAfterTheDialogueInAWindowOfItsOwn) {
  // Just the first row waits: each later one differs in at least one fact, and a single differing
  // fact is enough, as when a close event arrives in an otherwise waiting run.
  const Case cases[] = {
      {"the dialogue ended, in a window of its own", {true, true, EndingEvent::kNone}, true},
      {"the dialogue ended, in a console shared with a shell", {true, false, EndingEvent::kNone},
       false},
      {"the command-line form, in a window of its own", {false, true, EndingEvent::kNone}, false},
      {"the command-line form, from a shell", {false, false, EndingEvent::kNone}, false},
      {"the window closed during the dialogue", {true, true, EndingEvent::kClose}, false},
      {"the user logs off during the dialogue", {true, true, EndingEvent::kLogoff}, false},
      {"Windows shuts down during the dialogue", {true, true, EndingEvent::kShutdown}, false},
      {"the window closed in the command-line form", {false, true, EndingEvent::kClose}, false},
      {"a shared console closed", {true, false, EndingEvent::kClose}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(WaitsForKeyAtEnd(c.facts), c.waits) << c.way_out;
}

// Explorer, a shortcut and `start` give the program a console of its own;
// cmd and PowerShell share theirs; without any console none is counted.
TEST(KeyWait, AConsoleIsItsOwnWhenItCountsThisProcessAlone) {
  struct Case {
    const char* started_by;
    unsigned long processes;
    bool wine_terminal;
    bool own;
  };
  // A count of 1 isn't enough by itself: the last row has it too, but the Wine flag turns the
  // answer to false.
  const Case cases[] = {
      {"a drop on the program in Explorer", 1, false, true},
      {"start, from cmd", 1, false, true},
      {"cmd", 2, false, false},
      {"cmd started by a batch file from PowerShell", 3, false, false},
      {"no console: a service, a pipe from another program", 0, false, false},
      {"Wine, from the Unix shell's terminal", 1, true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ConsoleIsItsOwn(c.processes, c.wine_terminal), c.own) << c.started_by;
}

}  // namespace
}  // namespace b3d::host
