#pragma once

namespace b3d::host {

/// What the run does when the Ctrl-C that the platform signals is seen: the
/// run's owner ends the process, so the call never returns. Handed down by
/// the run, which is the only one that can end it.
class CtrlCHandler {
 public:
  [[noreturn]] virtual void OnCtrlC() = 0;

 protected:
  ~CtrlCHandler() = default;
};

}  // namespace b3d::host
