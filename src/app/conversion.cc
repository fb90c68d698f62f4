#include "app/conversion.h"

#include <cassert>
#include <cstring>

#include "mirror/animated_object.h"
#include "mirror/mirror_line.h"

namespace b3d {

static_assert(LineFile::kInPlaceOverrun >= kMirrorOverrun,
              "a line is mirrored from the source's buffer into the target's");
static_assert(LineFile::kLongestInPlace <= LineBuffer::kCapacity,
              "a line taken in place fits the line buffer, where the long way mirrors it");

void Conversion::Begin() {
  source_.Reset();
  target_.Reset();
  status_ = IoStatus{};
  line_.Clear();
  object_.Begin(Format::kUndecided);
  watcher_ = nullptr;
  line_number_ = 0;
  end_ = RunEnd{};
}

void Conversion::ReachTerminalThrough(TerminalFile& terminal) {
  source_.ReachTerminalThrough(terminal);
  target_.ReachTerminalThrough(terminal);
}

bool Conversion::OpenSource() {
  // The first file step of a conversion: Begin() comes between two.
  assert(!end_.Early() && !source_.IsOpen() && !target_.IsOpen());
  source_.OpenForReading();
  return !IoStop(Checkpoint::kOpenSource);
}

bool Conversion::CreateTarget() {
  target_.Create(&source_);
  return !IoStop(Checkpoint::kCreateTarget);
}

void Conversion::ChooseFormat(const uint8_t* source, int source_length, const uint8_t* target,
                              int target_length) {
  assert(source_length >= 0 && target_length >= 0);
  object_.Begin(b3d::ChooseFormat(source, source_length, target, target_length));
}

bool Conversion::Convert() {
  // The source's first bytes tell its encoding, which the target takes.
  source_.AtEnd();
  if (IoStop(Checkpoint::kCheckSourceEnd)) return false;
  target_.EncodeAs(source_.Encoding());
  for (;;) {
    if (!MirrorHeldLines()) return false;
    // The target's full blocks go out before the source is read again.
    target_.WriteFullBlocks();
    if (IoStop(Checkpoint::kWriteTargetLine)) return false;
    // A line that needs a read, or the long way, or the source's end.
    bool at_end = source_.AtEnd();
    if (IoStop(Checkpoint::kCheckSourceEnd)) return false;
    if (at_end) {
      TellOfEarlyCtrlZ();
      if (!WriteAddedDirections(object_.Finish()) || !CopyStrayBytes()) return false;
      // What the end added goes out in full blocks, as the lines before it.
      target_.WriteFullBlocks();
      return !IoStop(Checkpoint::kWriteTargetLine);
    }
    ++line_number_;
    // Most lines are mirrored from the source's buffer into the target's.
    LineFile::LineInPlace in_place;
    bool taken = source_.TakeLineInPlace(in_place);
    if (IoStop(Checkpoint::kReadSourceLine)) return false;
    if (taken) {
      int length = object_.MirrorTo(in_place.text, in_place.length, target_.LineRoom(), line_);
      if (object_.HasNews()) {
        if (!WriteWithNews()) return false;
        continue;
      }
      target_.PutLineInPlace(length);
      if (IoStop(Checkpoint::kWriteTargetLine)) return false;
      continue;
    }
    bool whole = source_.ReadLine(line_);
    if (IoStop(Checkpoint::kReadSourceLine)) return false;
    if (!whole) {
      if (!CopyLongLine()) return false;
      continue;
    }
    object_.Mirror(line_);
    if (object_.HasNews()) {
      if (!WriteWithNews()) return false;
      continue;
    }
    target_.WriteLine(line_);
    if (IoStop(Checkpoint::kWriteTargetLine)) return false;
  }
}

// The lines that lie whole in the source's buffer, and the reads that
// bring the next ones there: taking a line held makes no call, so no test
// follows it; a test follows each put, which writes to a character device,
// and to a file only when its room is full. The target's full blocks go
// out right before each read, which is tested at the checkpoint of the
// step that would have made it. Every other line, and the source's end,
// are left for the steps that may read.
bool Conversion::MirrorHeldLines() {
  LineFile::LineInPlace line;
  for (;;) {
    while (target_.HasRoomForLine() && source_.TakeHeldLine(line)) {
      ++line_number_;
      int length = object_.MirrorTo(line.text, line.length, target_.LineRoom(), line_);
      if (object_.HasNews()) {
        if (!WriteWithNews()) return false;
        continue;
      }
      target_.PutLineInPlace(length);
      if (IoStop(Checkpoint::kWriteTargetLine)) return false;
    }
    LineFile::HeldNeed need = source_.NeedForHeldLine();
    if (need == LineFile::HeldNeed::kOther && target_.HasRoomForLine()) return true;
    target_.WriteFullBlocks();
    if (IoStop(Checkpoint::kWriteTargetLine)) return false;
    switch (need) {
      case LineFile::HeldNeed::kOther:
        break;
      case LineFile::HeldNeed::kBlockForEndTest:
        if (source_.AtEnd()) return !IoStop(Checkpoint::kCheckSourceEnd);
        if (IoStop(Checkpoint::kCheckSourceEnd)) return false;
        break;
      case LineFile::HeldNeed::kBlockForLine:
        source_.ReadForHeldLine();
        if (IoStop(Checkpoint::kReadSourceLine)) return false;
        break;
    }
  }
}

// The mirrored line, in line_, with the lines the rules add before and
// after it; the watcher is told of what the rules could not mirror.
bool Conversion::WriteWithNews() {
  const LineNews& news = object_.News();
  if (!WriteAddedDirections(news.added_before)) return false;
  target_.WriteLine(line_);
  if (IoStop(Checkpoint::kWriteTargetLine)) return false;
  if (news.turn_length > 0 && !WriteAddedLine(news.turn, news.turn_length)) return false;
  if (watcher_ == nullptr) {
    object_.TakeNews();
    return true;
  }
  switch (news.warning) {
    case LineNews::Warning::kNone:
      break;
    case LineNews::Warning::kNotMirrored:
      watcher_->OnNotMirrored(line_number_, line_.Bytes() + news.key, news.key_length);
      break;
    case LineNews::Warning::kNamesTurnedCorners:
      watcher_->OnTurnedCornersNamed(line_number_);
      break;
    case LineNews::Warning::kCylinderNotExact:
      watcher_->OnCylinderNotExact(line_number_);
      break;
  }
  if (news.names_from >= 0) watcher_->OnObjectsNamed(line_number_, line_.Bytes(), news.names_from, news.names_to);
  object_.TakeNews();
  return true;
}

bool Conversion::WriteAddedDirections(uint8_t added) {
  for (AddedDirection which : {kAddTranslateX, kAddRotateY, kAddRotateZ}) {
    if ((added & which) == 0) continue;
    const char* text = AddedDirectionLine(which);
    if (!WriteAddedLine(reinterpret_cast<const uint8_t*>(text), static_cast<int>(std::strlen(text)))) {
      return false;
    }
  }
  return true;
}

// A line of the rules' own, put where a line taken in place would go.
bool Conversion::WriteAddedLine(const uint8_t* text, int length) {
  std::span<uint8_t> room = target_.LineRoom();
  assert(room.size() >= static_cast<size_t>(length));
  CopyBytes(room.data(), text, length);
  target_.PutLineInPlace(length);
  return !IoStop(Checkpoint::kWriteTargetLine);
}

void Conversion::TellOfEarlyCtrlZ() {
  LineFile::EndOfSource end = source_.HowItEnded();
  if (!end.ctrl_z || !end.early || watcher_ == nullptr) return;
  watcher_->OnEarlyCtrlZ(end.begins_line ? line_number_ + 1 : line_number_);
}

// A line longer than the line buffer is copied unchanged, part after part
// as it streams through.
bool Conversion::CopyLongLine() {
  object_.PassLine();
  if (watcher_ != nullptr) watcher_->OnLongLine(line_number_);
  // Convert has already read the first part into line_, so each turn writes before it reads. A
  // line in parts A, B, C becomes WriteText(A), WriteText(B), WriteLine(C): only the last part may
  // end the line.
  bool whole;
  do {
    target_.WriteText(line_);
    if (IoStop(Checkpoint::kWriteTargetLine)) return false;
    whole = source_.ReadLine(line_);
    if (IoStop(Checkpoint::kReadSourceLine)) return false;
  } while (!whole);
  target_.WriteLine(line_);
  return !IoStop(Checkpoint::kWriteTargetLine);
}

// Bytes after the last whole unit of a UTF-16 or UTF-32 source end the
// target as they stood.
bool Conversion::CopyStrayBytes() {
  int count;
  const uint8_t* stray = source_.StrayBytes(count);
  if (count == 0) return true;
  target_.WriteAsTheyStand(stray, count);
  return !IoStop(Checkpoint::kWriteTargetLine);
}

bool Conversion::CloseFiles() {
  source_.Close();
  if (IoStop(Checkpoint::kCloseSource)) return false;
  target_.Close();
  assert(!source_.IsOpen() && !target_.IsOpen());  // closed, also where the close failed
  return !IoStop(Checkpoint::kCloseTarget);
}

void Conversion::CloseUnfinished() {
  source_.CloseUnfinished();
  target_.CloseUnfinished();
  assert(!source_.IsOpen() && !target_.IsOpen());
}

// A stop came, or the step left an I/O error: the run's end is `at`.
// A run ends once: the steps after the first end return without a test.
bool Conversion::RecordEndAt(Checkpoint at) {
  assert(!end_.Early());
  if (RecordStop(status_.stop)) return true;
  if (status_.last_io_error == host::kNoError) return false;
  end_.error = status_.last_io_error;
  end_.at = at;
  return true;
}

bool Conversion::RecordStop(host::Stop stop) {
  if (stop == host::Stop::kNone) return false;
  assert(!end_.Early());
  end_.stop = stop;
  return true;
}

void Conversion::FailAt(host::DosError error, Checkpoint at) {
  assert(error != host::kNoError);
  status_.last_io_error = error;
  IoStop(at);
}

}  // namespace b3d
