#pragma once

#include <cstdint>

#include "files/terminal_file.h"
#include "host/files.h"
#include "text/line_buffer.h"
#include "text/line_text.h"

namespace b3d {

/// What the run's file steps leave for the checkpoint after them, as DOS's
/// runtime kept it: the last I/O error, and a stop one of them met.
struct IoStatus {
  host::DosError last_io_error = host::kNoError;
  host::Stop stop = host::Stop::kNone;
};

/// A text file read, or written, strictly from start to end through its own
/// 128-byte transfer buffer. CR LF, a lone CR or a lone LF ends a line,
/// Ctrl-Z or the end of the data ends the source, for good; every line
/// written ends in CR LF. Lines are read whole into a line buffer. A failed
/// step records its number in the run's last I/O error,
/// a step that met a stop records that, and either returns normally.
///
/// A file that the host finds to be the console's terminal, when it is
/// opened, is read and written through the terminal file, once the run has
/// handed one over.
class LineFile {
 public:
  static constexpr int kBufferSize = 128;

  LineFile(host::FileHost& host, IoStatus& status) : host_(host), status_(status) {}

  /// From now on a file that is the console's terminal goes through `terminal`.
  void ReachTerminalThrough(TerminalFile& terminal) { terminal_ = &terminal; }

  /// Keeps `name`, whole; an empty name stands for the standard input
  /// (reading) or standard output (writing).
  void Bind(const LineText& name);
  /// Binds `length` bytes at `name`, used whole, without a copy: the caller
  /// keeps them for as long as the file is used (a command-line argument).
  void BindWhole(const uint8_t* name, int length);
  /// Opens the file and learns which file it is; a file whose identity
  /// cannot be read is not opened.
  void OpenForReading();
  /// Creates the file, or replaces an existing one at the close; refuses
  /// the file that `apart_from` is reading, before anything is touched.
  void Create(const LineFile* apart_from = nullptr);
  /// True when the next byte is Ctrl-Z or the data has ended; consumes nothing.
  bool AtEnd();
  /// The next line's text, its line end skipped. A line longer than the
  /// buffer holds comes in parts: false while more of it follows, which
  /// the next ReadLine gives.
  bool ReadLine(LineBuffer& line);
  /// The line and a line end.
  void WriteLine(const LineBuffer& line);
  /// The text alone: a part of a line too long for the buffer.
  void WriteText(const LineBuffer& line);
  /// A target's last bytes go out; an existing file is replaced only when
  /// they did.
  void Close();

  bool IsOpen() const { return mode_ != Mode::kClosed; }
  /// The last Create was refused because this is the file it was to keep.
  bool RefusedAsTheSource() const { return refused_as_source_; }

 private:
  enum class Mode : uint8_t { kClosed, kReading, kWriting };

  void Fail(host::DosError error);
  /// Records what a transfer ended with; false when it failed or stopped.
  bool Went(const host::IoResult& result);
  /// One read or write call, to the host or to the terminal file.
  host::IoResult ReadCall(uint8_t* buffer, int capacity);
  host::IoResult WriteCall(const uint8_t* bytes, int count);
  void BeginStep() { step_over_ = false; }
  int PeekByte() { return next_ < count_ ? buffer_[next_] : FetchBlock(); }
  int FetchBlock();
  int FindLineStop(int from, int to) const;
  void ConsumeByte() { ++next_; }
  bool ReadText(LineBuffer& line);
  bool IsLineStop(int byte) const;
  void FinishLine();
  void PutBytes(const uint8_t* bytes, int length);
  void WriteBuffer();
  void WriteBlock();
  bool OpenStandard(int handle);

  host::FileHost& host_;
  IoStatus& status_;
  TerminalFile* terminal_ = nullptr;
  LineText name_;
  const uint8_t* name_bytes_ = nullptr;  // the name in use: name_'s or the caller's
  int name_length_ = 0;
  bool bound_ = false;
  bool refused_as_source_ = false;
  Mode mode_ = Mode::kClosed;
  int handle_ = -1;
  bool standard_handle_ = false;
  bool character_device_ = false;
  bool is_terminal_ = false;  // read and written through terminal_
  // Set when the step in progress met a failure or a stop: it makes no
  // further call.
  bool step_over_ = false;
  // Set when a read delivered nothing: the source has ended.
  bool ended_ = false;
  host::FileIdentity identity_;  // reading: the source's, for Create to compare
  int count_ = 0;  // valid bytes (reading) or waiting bytes (writing)
  int next_ = 0;   // reading: the next byte not yet consumed
  // Past the block, room for a short line's bytes copied in one go, read
  // or written, and its line end.
  static constexpr int kSlack = LineBuffer::kShort + 8;
  uint8_t buffer_[kBufferSize + kSlack] = {};
};

}  // namespace b3d
