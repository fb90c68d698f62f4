#pragma once

#include <cstdint>

#include "app/error_report.h"
#include "files/line_file.h"
#include "files/terminal_file.h"
#include "host/dos_error.h"
#include "host/files.h"
#include "host/stop.h"
#include "mirror/object_mirror.h"
#include "text/line_buffer.h"
#include "text/line_text.h"

namespace b3d {

/// Where a run came to its end: after its last step, at a stop, or at the
/// checkpoint whose test found an I/O error.
struct RunEnd {
  host::Stop stop = host::Stop::kNone;
  host::DosError error = host::kNoError;
  Checkpoint at = Checkpoint::kShowPurpose;

  /// A test failed: there is a report, or a failure line.
  bool Failed() const { return stop == host::Stop::kNone && error != host::kNoError; }
  /// The run came to its end early: at a stop, or at a failed test.
  bool Early() const { return stop != host::Stop::kNone || error != host::kNoError; }
  /// A stop ends the run as the PC's Ctrl-C ended a program.
  static constexpr uint8_t kStoppedExitCode = 255;

  /// kStoppedExitCode for a stop, the error number for a failed test,
  /// else 0.
  uint8_t ExitCode() const {
    return stop != host::Stop::kNone ? kStoppedExitCode : static_cast<uint8_t>(error & 0xFF);
  }
};

/// Told of what the line loop meets on its way that is no failure.
class ConversionWatcher {
 public:
  /// Line `number` of the source was too long to be mirrored, and is
  /// copied unchanged.
  virtual void OnLongLine(uint64_t number) = 0;
  /// A Ctrl-Z in line `number` ended the source before its last byte; the
  /// rest is not read.
  virtual void OnEarlyCtrlZ(uint64_t number) = 0;
  /// Line `number` holds the key of `length` bytes at `key`, which no rule
  /// can mirror (a script, a formula with a billboard); told once a key.
  virtual void OnNotMirrored(uint64_t number, const uint8_t* key, int length) = 0;
  /// Line `number` names corners of a turned cylinder, and stays as it is.
  virtual void OnTurnedCornersNamed(uint64_t number) = 0;
  /// Line `number` is a cylinder of an odd number of sides after other
  /// vertices of its mesh builder: it stays, not truly mirrored.
  virtual void OnCylinderNotExact(uint64_t number) = 0;
  /// Line `number`, mirrored at `line`, names object files: bytes [from,
  /// to) of it, as ObjectNames lists them.
  virtual void OnObjectsNamed(uint64_t number, const uint8_t* line, int from, int to) = 0;

 protected:
  ~ConversionWatcher() = default;
};

/// The source, the target and the line loop between them, as both forms of
/// the run use them. Each step returns whether the run goes on; when it
/// does not, End() tells where and why it stopped. One conversion may
/// follow another: Begin() makes it new.
class Conversion {
 public:
  explicit Conversion(host::FileHost& files) : source_(files, status_), target_(files, status_) {}

  /// A new conversion, as the first was: nothing recorded, no line
  /// counted, no format, no watcher and no terminal, both files unbound
  /// and closed. What the last one left open is closed as CloseUnfinished
  /// closes it.
  void Begin();

  /// A source or target that is the console's terminal goes through it.
  void ReachTerminalThrough(TerminalFile& terminal);

  LineFile& Source() { return source_; }
  LineFile& Target() { return target_; }
  /// Told of every line too long to be mirrored.
  void WatchWith(ConversionWatcher& watcher) { watcher_ = &watcher; }

  /// The format of the object, as the names chose it: the source's, else
  /// the target's; neither, the first line that the rules change.
  void ChooseFormat(const uint8_t* source, int source_length, const uint8_t* target,
                    int target_length);
  /// The source is opened before the target is created, so that a missing
  /// source leaves no target behind.
  bool OpenSource();
  bool CreateTarget();
  /// Every line of the source, mirrored, to the target.
  bool Convert();
  /// Whether the source showed a mesh builder, vertex or face line in its
  /// format: without one, it is no object.
  bool FoundObject() const { return object_.FoundObject(); }
  /// The format the names or the lines chose; undecided where none did.
  Format ChosenFormat() const { return object_.ChosenFormat(); }
  bool CloseFiles();
  /// Every way out but the normal end: what is still open is closed, the
  /// target as not whole, so that the file it was to replace stays as it
  /// was and no part of it is left behind.
  void CloseUnfinished();

  /// The test after a step: true when a stop came, or the step left an
  /// I/O error; the run's end is then this checkpoint.
  bool IoStop(Checkpoint at) {
    if (status_.stop == host::Stop::kNone && status_.last_io_error == host::kNoError) return false;
    return RecordEndAt(at);
  }
  /// Records a stop that a step of the console returned; true when there
  /// was one.
  bool RecordStop(host::Stop stop);
  /// A step that failed with `error` before it reached the host.
  void FailAt(host::DosError error, Checkpoint at);

  const RunEnd& End() const { return end_; }

 private:
  bool RecordEndAt(Checkpoint at);
  bool MirrorHeldLines();
  bool CopyLongLine();
  void TellOfEarlyCtrlZ();
  bool CopyStrayBytes();
  bool WriteWithNews();
  bool WriteAddedDirections(uint8_t added);
  bool WriteAddedLine(const uint8_t* text, int length);

  // Each member below is made new by Begin(): one added here is added there.
  IoStatus status_;
  LineFile source_;
  LineFile target_;
  LineBuffer line_;
  ObjectMirror object_;
  ConversionWatcher* watcher_ = nullptr;
  uint64_t line_number_ = 0;
  RunEnd end_;
};

}  // namespace b3d
