#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <span>

#include "files/terminal_file.h"
#include "host/files.h"
#include "host/in_line_files.h"
#include "text/byte_words.h"
#include "text/control_codes.h"
#include "text/line_buffer.h"
#include "text/line_text.h"
#include "text/wide_text.h"

namespace b3d {

/// What the run's file steps leave for the checkpoint after them, as DOS's
/// runtime kept it: the last I/O error, and a stop one of them met.
struct IoStatus {
  host::DosError last_io_error = host::kNoError;
  host::Stop stop = host::Stop::kNone;
};

/// A text file read, or written, strictly from start to end through its own
/// 128-byte transfer buffer. A source that begins with the byte-order mark
/// of UTF-16 or UTF-32 is read in units, and its text comes as bytes
/// (text/wide_text.h), the blocks still 128 bytes of the file; a target
/// told to write in that encoding turns the bytes back. CR LF, a lone CR or a lone LF ends a line,
/// Ctrl-Z or the end of the data ends the source, for good; every line
/// written ends in CR LF. Most lines are taken and put in place, in the
/// transfer buffers; the others are read whole into a line buffer. A failed
/// step records its number in the run's last I/O error,
/// a step that met a stop records that, and either returns normally.
///
/// A file that the host finds to be the console's terminal, when it is
/// opened, is read and written through the terminal file, once the run has
/// handed one over.
class LineFile {
 public:
  static constexpr int kBufferSize = 128;
  /// The longest line taken in place: a block, and a line's start carried
  /// over from the block before.
  static constexpr int kCarry = 128;
  static constexpr int kLongestInPlace = kCarry + kBufferSize;
  /// Reading: the room that the blocks read go into, one after another,
  /// so that a line that goes on in the next block mostly stays where it
  /// is; only where the room ends does its start move before the room.
  static constexpr int kReadRoom = 32 * kBufferSize;
  /// Writing: how many bytes may wait, full blocks among them, before
  /// another line is put in place.
  static constexpr int kWriteRoom = kReadRoom;
  /// How far past a line taken or put in place bytes may be read or written.
  static constexpr int kInPlaceOverrun = 96;

  LineFile(host::FileHost& host, IoStatus& status) : host_(&host), status_(&status) {}
  LineFile(const LineFile&) = delete;

  /// Unbound and closed, as it was made, for the next run's file: nothing
  /// of this one carries over. A file still open is closed first, as
  /// CloseUnfinished closes it.
  void Reset();

  /// From now on a file that is the console's terminal goes through `terminal`.
  void ReachTerminalThrough(TerminalFile& terminal) { terminal_ = &terminal; }

  /// Keeps `name`, whole, and what its bytes are, for the host; an empty
  /// name stands for the standard input (reading) or standard output
  /// (writing).
  void Bind(const LineText& name, host::NameEncoding encoding);
  /// The same for `length` bytes at `name`, without a copy: the caller
  /// keeps them for as long as the file is used (a command-line argument).
  void BindWithoutCopy(const uint8_t* name, int length, host::NameEncoding encoding);
  /// Opens the file and learns which file it is; a file whose identity
  /// cannot be read is not opened.
  void OpenForReading();
  /// Creates the file, or replaces an existing one at the close; refuses
  /// the file that `apart_from` is reading, before anything is touched.
  void Create(const LineFile* apart_from = nullptr);
  /// True when the next byte is Ctrl-Z or the data has ended; consumes nothing.
  bool AtEnd() {
    if (mode_ != Mode::kReading || next_ == count_) return AtEndOfBlock();
    assert(ReadingIndicesHold());
    BeginStep();
    return Block()[next_] == kCtrlZ;
  }
  /// The next line's text, its line end skipped. A line longer than the
  /// buffer holds comes in parts: false while more of it follows, which
  /// the next ReadLine gives.
  bool ReadLine(LineBuffer& line);
  /// The line and a line end.
  void WriteLine(const LineBuffer& line);
  /// The text alone: a part of a line too long for the buffer.
  void WriteText(const LineBuffer& line);

  /// A line's text where it lies in the transfer buffer.
  struct LineInPlace {
    const uint8_t* text = nullptr;
    int length = 0;
  };
  /// The next line without a copy, where it is no longer than
  /// kLongestInPlace and its end is in the transfer buffer, or is the next
  /// block's first byte (read for it, the line's start kept before it): its
  /// text stays there, and the kInPlaceOverrun bytes past it may be read,
  /// until the next step. True when the line, and its end, are taken. False
  /// when they are not, nothing consumed: ReadLine then takes the line, unless
  /// the read for it failed or met a stop, which the step leaves for the
  /// checkpoint as ReadLine would.
  bool TakeLineInPlace(LineInPlace& line) {
    // The usual case: the line ends in the buffer, within the 64 bytes
    // looked at, and a CR that ends it is not the buffer's last byte.
    const uint8_t* text = Block() + next_;
    uint64_t line_stops = LineStops(text);
    uint64_t stops = line_stops & Below(count_ - next_);
    if (mode_ != Mode::kReading || stops == 0) return TakeLineAcrossBlocks(line, line_stops);
    int length = Lowest(stops);
    int after = PastLineEnd(next_ + length);
    if (after < 0) return TakeLineAcrossBlocks(line, line_stops);
    BeginStep();
    line.text = text;
    line.length = length;
    next_ = after;
    assert(ReadingIndicesHold());
    return true;
  }
  /// The next line, where it lies whole in the transfer buffer with its
  /// line end, so that taking it makes no call: what AtEnd() and then
  /// TakeLineInPlace() take when AtEnd() is false and no byte is read for
  /// them. False, nothing consumed and nothing recorded, at the source's
  /// end and for every other line: the steps that may read take it.
  bool TakeHeldLine(LineInPlace& line) {
    uint64_t stops = HeldStops();
    const uint8_t* text = Block() + next_;
    if (stops == 0 || text[0] == kCtrlZ) return false;
    int length = Lowest(stops);
    int after = PastLineEnd(next_ + length);
    if (after < 0) return false;
    assert(!step_ended_);
    line.text = text;
    line.length = length;
    next_ = after;
    return true;
  }
  /// What the source needs before TakeHeldLine() can take its next line:
  /// nothing it can tell here (kOther: the steps that may read take the
  /// line), the block that AtEnd() reads, or the block that
  /// ReadForHeldLine() reads after the line's start, which is all that is
  /// held of it and no longer than the 64 bytes looked at.
  enum class HeldNeed : uint8_t { kOther, kBlockForEndTest, kBlockForLine };
  HeldNeed NeedForHeldLine() const {
    if (mode_ != Mode::kReading || data_ended_) return HeldNeed::kOther;
    if (next_ == count_) return HeldNeed::kBlockForEndTest;
    if (next_ < 0 || count_ - next_ > 64 || HeldStops() != 0) return HeldNeed::kOther;
    return HeldNeed::kBlockForLine;
  }
  /// The read that TakeLineInPlace() makes for such a line: the next block
  /// after the line's start, which stays where it is.
  void ReadForHeldLine() {
    assert(NeedForHeldLine() == HeldNeed::kBlockForLine);
    BeginStep();
    CarryAndFetch();
  }
  /// Where the next line written goes when it is put in place: room for
  /// kLongestInPlace + LineBuffer::kGrowth bytes, and kInPlaceOverrun past
  /// them that may be written and mean nothing; the room's size counts
  /// them all.
  std::span<uint8_t> LineRoom() {
    assert(count_ <= kWriteRoom);
    return {Block() + count_, static_cast<size_t>(kWriteRoom - count_ + kPast)};
  }
  /// Ends the `length` bytes put at LineRoom() as WriteLine ends a line.
  /// A character device gets what waits at once; a file's full blocks wait
  /// for WriteFullBlocks(), which the run calls before the source's next
  /// read, while there is room for them.
  void PutLineInPlace(int length) {
    assert(length >= 0 && length <= kLongestInPlace + LineBuffer::kGrowth);
    BeginStep();
    if (mode_ != Mode::kWriting) return Fail(host::kNotOpenForOutput);
    assert(WritingIndicesHold());
    uint8_t* end = Block() + count_ + length;
    end[0] = kCr;
    end[1] = kLf;
    count_ += length + 2;
    if (character_device_) return WriteWhatIsDue();
    if (count_ > kWriteRoom) WriteFullBlocks();
    assert(WritingIndicesHold());
  }
  /// Whether another line may be put in place before the full blocks go.
  bool HasRoomForLine() const { return count_ <= kWriteRoom; }
  /// The full blocks that wait go out, each with a write call, and what is
  /// left of a block moves to the buffer's start.
  void WriteFullBlocks();
  /// A target's last bytes go out; an existing file is replaced only when
  /// they did.
  void Close();
  /// Every way out but the normal end: a file still open is closed without
  /// another write, a target as not whole, so that the file it was to
  /// replace stays as it was. Records nothing: the run has ended already.
  void CloseUnfinished();

  /// How a source that AtEnd() found at its end ended: at a Ctrl-Z
  /// (`ctrl_z`) before its last byte (`early`: bytes follow it in the
  /// block read, or the file holds more than was read), and whether the
  /// Ctrl-Z begins a line of its own or ends one's text. Nothing is read.
  struct EndOfSource {
    bool ctrl_z = false;
    bool early = false;
    bool begins_line = false;
  };
  EndOfSource HowItEnded();
  /// The source's encoding, as its first bytes told it, once they are read.
  TextEncoding Encoding() const { return encoding_; }
  /// The target's lines are written in `encoding`, after its mark; before
  /// the first line.
  void EncodeAs(TextEncoding encoding);
  /// The bytes at the end of a source in units that make no whole unit,
  /// once the data has ended; none for any other source.
  const uint8_t* StrayBytes(int& count) const;
  /// Puts such bytes at the end of a target in units, as they stood.
  void WriteAsTheyStand(const uint8_t* bytes, int count);

  bool IsOpen() const { return mode_ != Mode::kClosed; }
  /// The last Create was refused because this is the file it was to keep.
  bool RefusedAsTheSource() const { return refused_as_source_; }

 private:
  enum class Mode : uint8_t { kClosed, kReading, kWriting };
  // For Reset only: every member takes a new file's value at once.
  LineFile& operator=(const LineFile&) = default;
  static constexpr int kEndOfData = -1;

  void Fail(host::DosError error);
  /// Whether a transfer succeeded; a failure or a stop is recorded, and
  /// ends the step.
  bool Succeeded(const host::IoResult& result);
  /// One read or write call, to the host or to the terminal file.
  host::IoResult ReadCall(uint8_t* buffer, int capacity);
  host::IoResult WriteCall(const uint8_t* bytes, int count);
  void BeginStep() { step_ended_ = false; }
  /// Reading: a line's start carried over lies at most kCarry bytes before
  /// the block, and nothing is taken past the bytes read.
  bool ReadingIndicesHold() const { return -kCarry <= next_ && next_ <= count_ && count_ <= kReadRoom; }
  /// Writing: between steps, at most kWriteRoom bytes wait, full blocks
  /// among them.
  bool WritingIndicesHold() const { return 0 <= count_ && count_ <= kWriteRoom; }
  uint8_t* Block() { return area_ + kCarry; }
  const uint8_t* Block() const { return area_ + kCarry; }
  int PeekByte() { return next_ < count_ ? Block()[next_] : FetchBlock(); }
  int FetchBlock();
  bool AtEndOfBlock();
  /// The bytes among the 64 from `at` that stop a line's text: CR, LF and
  /// Ctrl-Z.
  static uint64_t LineStops(const uint8_t* at) { return BytesAmong(at, kCr, kLf, kCtrlZ); }
  /// The line stops of the 64 bytes from next_ on, as far as they are
  /// held, from the masks found when they were read; none for a line begun
  /// before the room, which TakeLineInPlace takes.
  uint64_t HeldStops() const {
    // One test for both: a line begun before the room, or nothing held.
    if (static_cast<unsigned>(next_) >= static_cast<unsigned>(count_)) return 0;
    int chunk = next_ >> 6, shift = next_ & 63;
    // The two chunks as one mask of 128 bits, shifted once: a double shift
    // where two shifts and an or took five.
    __extension__ using Pair = unsigned __int128;
    Pair pair = static_cast<Pair>(read_stops_[chunk + 1]) << 64 | read_stops_[chunk];
    return static_cast<uint64_t>(pair >> shift);
  }
  /// The line stops of the bytes just read, 64 to a mask, where they lie
  /// in the room: found once for every line that ends among them. No mask
  /// has a stop past the bytes read, so that HeldStops() need not cut them.
  void FindReadStops() {
    int last = (count_ - 1) >> 6;
    for (int chunk = block_start_ >> 6; chunk <= last; ++chunk) {
      read_stops_[chunk] = LineStops(Block() + 64 * chunk);
    }
    read_stops_[last] &= Below(count_ - 64 * last);
    read_stops_[last + 1] = 0;
  }
  // The rest of TakeLineInPlace, `stops` already those of the 64 bytes at
  // the line's start.
  bool TakeLineAcrossBlocks(LineInPlace& line, uint64_t stops);
  bool CarryAndFetch();
  void WriteWhatIsDue();
  int FindLineStop(int from, int to) const;
  /// Past the line end at `stop` in the buffer: CR LF, a lone CR or LF;
  /// nothing for Ctrl-Z, which stays for the end test. -1 for a CR that is
  /// the buffer's last byte while more may come: its LF may be the next
  /// block's first.
  int PastLineEnd(int stop) const {
    assert(stop >= next_ && stop < count_);
    uint8_t c = Block()[stop];
    if (c == kCtrlZ) return stop;
    int after = stop + 1;
    if (c != kCr) return after;
    if (after == count_) return data_ended_ ? after : -1;
    return after + (Block()[after] == kLf);
  }
  /// Where the line at next_ stops (`count_` when not among the `held`
  /// bytes): among the 64 bytes whose line stops are `line_stops`, else in
  /// a search on.
  int LineStop(uint64_t line_stops, int held) const {
    uint64_t stops = line_stops & Below(held);
    if (stops != 0) return next_ + Lowest(stops);
    return held > 64 ? FindLineStop(next_ + 64, count_) : count_;
  }
  void ConsumeByte() { ++next_; }
  bool ReadText(LineBuffer& line);
  bool IsLineStop(int byte) const;
  void FinishLine();
  void PutBytes(const uint8_t* bytes, int length);
  void WriteBuffer();
  bool WriteBlock(int at);
    /// An empty name stands for the standard handle `handle`: true when the
  /// file takes it.
  bool OpenStandardIfUnnamed(int handle);
  // The source's first block, which may begin with a mark, and every block
  // of a source in units, read to `into`; a target's blocks in units
  // (line_file_wide.cc).
  host::IoResult ReadWide(uint8_t* into);
  host::IoResult DecodeWide(uint8_t* into);
  host::IoResult WriteWide(const uint8_t* bytes, int count);
  host::IoResult WriteWideBlock(const uint8_t* bytes, int count);
  int CutAtFileBytes(int from, int to, int& file_bytes) const;

  host::FileHost* host_;
  IoStatus* status_;
  TerminalFile* terminal_ = nullptr;
  LineText name_;
  const uint8_t* name_bytes_ = nullptr;  // the name in use: name_'s or the caller's
  int name_length_ = 0;
  host::NameEncoding name_encoding_ = host::NameEncoding::kUtf8;
  bool bound_ = false;
  bool refused_as_source_ = false;
  Mode mode_ = Mode::kClosed;
  int handle_ = -1;
  bool standard_handle_ = false;
  bool character_device_ = false;
  bool is_terminal_ = false;  // read and written through terminal_
  bool in_line_ = false;      // a regular file, read or written in line (host/in_line_files.h)
  // Set when the step in progress met a failure or a stop: it makes no
  // further call.
  bool step_ended_ = false;
  // Set when a read delivered nothing: the source's data has ended.
  bool data_ended_ = false;
  // Whether the bytes consumed right before the block's start were a
  // line's text that no line end has ended yet: a Ctrl-Z as the block's
  // first byte then ends that text rather than beginning a line.
  bool text_before_ = false;
  host::FileIdentity identity_;  // reading: the source's, for Create to compare
  // The transfer buffer's bytes in use: [next_, count_) reading, those not
  // yet consumed; [0, count_) writing, those waiting. A line's start carried
  // over before a block lies at negative offsets.
  int count_ = 0;
  int next_ = 0;
  // Reading: where the last block read begins; the line stops of the
  // bytes read into the room, 64 to a mask, found as they were read (the
  // last mask, past the room, stays empty).
  int block_start_ = 0;
  uint64_t read_stops_[kReadRoom / 64 + 1] = {};
  // Before the block, room for a line's start carried over; past it, room
  // for a line put in place, and for the whole-word steps over the bytes of a
  // line, read or written, past its end.
  static constexpr int kPast = kLongestInPlace + LineBuffer::kGrowth + 2 + kInPlaceOverrun;
  uint8_t area_[kCarry + kReadRoom + kPast] = {};

  // A file in units of UTF-16 or UTF-32: reading, the file's bytes not yet
  // turned (a unit cut by a short read among them); writing, the units that
  // wait for a whole block, or for the close.
  TextEncoding encoding_ = TextEncoding::kBytes;
  bool read_wide_ = false;  // the next block goes through ReadWide
  bool wide_ended_ = false;
  bool closing_ = false;
  int wide_count_ = 0;
  int wide_next_ = 0;
  UnitEncoder encoder_;
  uint8_t wide_[kBufferSize + UnitEncoder::Room(kBufferSize)];
};

// The steps between a line and the read or write of a block are made in
// line, in the caller: on some processors a return right after a system
// call is mispredicted, once for each level of calls it goes up through.
// The reads are kept in line by force: the compiler's own choice moves with
// the size of the code around them, and a level more after each read cost
// 4 percent of the time of a run.

inline bool LineFile::Succeeded(const host::IoResult& result) {
  if (result.stop != host::Stop::kNone) {
    status_->stop = result.stop;
    step_ended_ = true;
    return false;
  }
  Fail(result.error);
  return result.error == host::kNoError;
}

inline host::IoResult LineFile::ReadCall(uint8_t* buffer, int capacity) {
  if (is_terminal_) return terminal_->ReadAsFile(buffer, capacity);
  if (in_line_) return host::ReadInLine(*host_, handle_, buffer, capacity);
  return host_->Read(handle_, buffer, capacity);
}

// One read call is made only when a byte is needed and all are consumed,
// or a line's start is kept before the block (CarryAndFetch). The block
// goes after the bytes held while the room lasts, else to its start.
// A read that delivers nothing ends the data for good: a source that grows
// meanwhile, or a terminal typed on after Ctrl-D, is not read again.
[[gnu::always_inline]] inline int LineFile::FetchBlock() {
  if (step_ended_ || data_ended_) return kEndOfData;
  if (count_ > kReadRoom - kBufferSize) {
    assert(next_ == count_);
    count_ = next_ = 0;
  }
  block_start_ = count_;
  host::IoResult got = read_wide_ ? ReadWide(Block() + count_) : ReadCall(Block() + count_, kBufferSize);
  text_before_ = false;
  if (!Succeeded(got)) return kEndOfData;
  if (got.value <= 0) {
    data_ended_ = true;
    return kEndOfData;
  }
  assert(got.value <= kBufferSize);
  count_ += got.value;
  FindReadStops();
  return Block()[block_start_];
}

// The next block is read after the line's start, no longer than the carry
// room: the line stays in one piece. Where the room ends, the start moves
// before it first. False when the line is longer, or the read failed or
// met a stop.
[[gnu::always_inline]] inline bool LineFile::CarryAndFetch() {
  int start = count_ - next_;
  assert(start >= 0);
  if (start > kCarry) return false;
  if (count_ > kReadRoom - kBufferSize) {
    // Down by more than 64 bytes: whole steps will do.
    CopyInSteps(Block() - start, Block() + next_, start);
    next_ = -start;
    count_ = 0;
  }
  FetchBlock();
  // A CR carried over ends its line.
  text_before_ = start > 0 && Block()[block_start_ - 1] != kCr;
  return !step_ended_;
}

// A line whose end is not among the 64 bytes looked at: it may go on in the
// next block, or it is longer. The line stops among its first 64 bytes are
// found once for each place the line is in; only a longer line is searched
// on.
inline bool LineFile::TakeLineAcrossBlocks(LineInPlace& line, uint64_t stops) {
  BeginStep();
  if (mode_ != Mode::kReading) return false;
  // The stops were found before the call: again only once the bytes moved.
  for (bool carried = false;; carried = true) {
    const uint8_t* text = Block() + next_;
    int held = count_ - next_;
    if (carried) stops = LineStops(text);
    int stop = LineStop(stops, held);
    // Without its end in the buffer, the line goes on in the next block,
    // unless the data has ended.
    int after = stop < count_ ? PastLineEnd(stop) : data_ended_ ? stop : -1;
    if (after < 0) {
      if (!CarryAndFetch()) return false;
      continue;
    }
    line.text = text;
    line.length = stop - next_;
    assert(line.length >= 0 && line.length <= kLongestInPlace);
    next_ = after;
    assert(ReadingIndicesHold());
    return true;
  }
}

inline host::IoResult LineFile::WriteCall(const uint8_t* bytes, int count) {
  if (encoding_ != TextEncoding::kBytes) return WriteWide(bytes, count);
  if (is_terminal_) return terminal_->WriteAsFile(bytes, count);
  if (in_line_) return host::WriteInLine(*host_, handle_, bytes, count);
  return host_->Write(handle_, bytes, count);
}

inline void LineFile::WriteBuffer() {
  assert(count_ >= 0 && count_ <= kBufferSize);
  host::IoResult wrote = WriteCall(Block(), count_);
  int handed = count_;
  count_ = 0;
  if (!Succeeded(wrote)) return;
  // A character device that takes fewer bytes drops the rest.
  if (wrote.value < handed && !character_device_) Fail(host::kDiskFull);
}

// One full block at `at` goes out; false when the write failed or met a
// stop, which leaves nothing waiting.
inline bool LineFile::WriteBlock(int at) {
  host::IoResult wrote = WriteCall(Block() + at, kBufferSize);
  if (!Succeeded(wrote)) {
    count_ = 0;
    return false;
  }
  if (wrote.value < kBufferSize && !character_device_) {
    count_ = 0;
    Fail(host::kDiskFull);
    return false;
  }
  return true;
}

inline void LineFile::WriteFullBlocks() {
  int at = 0;
  for (; count_ - at >= kBufferSize && !step_ended_; at += kBufferSize) {
    if (!WriteBlock(at)) return;
  }
  if (at == 0) return;
  count_ -= at;
  CopyInSteps(Block(), Block() + at, count_);  // down by a block or more: whole steps will do
}

inline void LineFile::WriteWhatIsDue() {
  WriteFullBlocks();
  if (character_device_ && count_ > 0 && !step_ended_) WriteBuffer();
}

}  // namespace b3d
