#include "app/conversion.h"

namespace b3d {

void Conversion::ReachTerminalThrough(TerminalFile& terminal) {
  source_.ReachTerminalThrough(terminal);
  target_.ReachTerminalThrough(terminal);
}

bool Conversion::OpenSource() {
  source_.OpenForReading();
  return !IoStop(Checkpoint::kOpenSource);
}

bool Conversion::CreateTarget() {
  target_.Create(&source_);
  return !IoStop(Checkpoint::kCreateTarget);
}

bool Conversion::Convert() {
  for (;;) {
    bool at_end = source_.AtEnd();
    if (IoStop(Checkpoint::kCheckSourceEnd)) return false;
    if (at_end) return true;
    source_.ReadLine(line_);
    if (IoStop(Checkpoint::kReadSourceLine)) return false;
    // The files still take lines of 255: the rules work on a copy.
    mirrored_.Clear();
    mirrored_.AppendBytes(line_.Bytes(), line_.Length());
    object_.Mirror(mirrored_);
    line_ = LineText::FromBytes(mirrored_.Bytes(), mirrored_.Length());
    target_.WriteLine(line_);
    if (IoStop(Checkpoint::kWriteTargetLine)) return false;
  }
}

bool Conversion::CloseFiles() {
  source_.Close();
  if (IoStop(Checkpoint::kCloseSource)) return false;
  target_.Close();
  return !IoStop(Checkpoint::kCloseTarget);
}

bool Conversion::IoStop(Checkpoint at) {
  if (Stops(status_.stop)) return true;
  if (status_.last_io_error == host::kNoError) return false;
  end_.error = status_.last_io_error;
  end_.at = at;
  return true;
}

bool Conversion::Stops(host::Stop stop) {
  if (stop == host::Stop::kNone) return false;
  end_.stop = stop;
  return true;
}

void Conversion::FailAt(host::DosError error, Checkpoint at) {
  status_.last_io_error = error;
  IoStop(at);
}

}  // namespace b3d
