/*
 * Pure decisions on facts the caller has already gathered; neither function asks Windows anything
 * itself.
 */
#include "host/win32/key_wait.h"

namespace b3d::host {

bool WaitsForKeyAtEnd(const EndFacts& facts) {
  return facts.dialogue && facts.own_console && facts.event == EndingEvent::kNone;
}

bool ConsoleIsItsOwn(unsigned long processes, bool wine_terminal) {
  return processes == 1 && !wine_terminal;
}

}  // namespace b3d::host
