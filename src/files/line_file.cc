#include "files/line_file.h"

#include <cassert>
#include <cstring>

#include "text/byte_words.h"
#include "text/control_codes.h"

namespace b3d {
void LineFile::Fail(host::DosError error) {
  if (error == host::kNoError) return;
  status_->last_io_error = error;
  step_ended_ = true;
}

void LineFile::Bind(const LineText& name, host::NameEncoding encoding) {
  name_ = name;  // used whole, as typed
  BindWithoutCopy(name_.Bytes(), name_.Length(), encoding);
}

void LineFile::BindWithoutCopy(const uint8_t* name, int length, host::NameEncoding encoding) {
  assert(length >= 0 && (length == 0 || name != nullptr));
  name_bytes_ = name;
  name_length_ = length;
  name_encoding_ = encoding;
  bound_ = true;
}

bool LineFile::OpenStandardIfUnnamed(int handle) {
  if (name_length_ != 0) return false;
  handle_ = handle;
  standard_handle_ = true;
  return true;
}

// The source's identity is known before anything else happens, so that no
// target can be made that is the source itself.
void LineFile::OpenForReading() {
  BeginStep();
  if (!bound_) return Fail(host::kFileNotAssigned);
  if (!OpenStandardIfUnnamed(host::kStandardInput)) {
    host::IoResult opened = host_->OpenForReading(name_bytes_, name_length_, name_encoding_);
    if (!Succeeded(opened)) return;
    handle_ = opened.value;
    standard_handle_ = false;
  }
  if (host::DosError error = host_->Identify(handle_, identity_)) {
    if (!standard_handle_) host_->Close(handle_, false);
    return Fail(error);
  }
  is_terminal_ = terminal_ != nullptr && host_->IsTerminal(handle_);
  in_line_ = identity_.regular && !is_terminal_ && host_->TransfersInLine();
  count_ = next_ = block_start_ = 0;
  data_ended_ = false;
  encoding_ = TextEncoding::kBytes;
  read_wide_ = true;  // to look for a mark
  mode_ = Mode::kReading;
}

void LineFile::Create(const LineFile* apart_from) {
  BeginStep();
  refused_as_source_ = false;
  if (!bound_) return Fail(host::kFileNotAssigned);
  host::FileIdentity keep;
  if (apart_from != nullptr && apart_from->mode_ == Mode::kReading) keep = apart_from->identity_;
  host::FileIdentity mine;
  if (OpenStandardIfUnnamed(host::kStandardOutput)) {
    if (host::DosError error = host_->Identify(handle_, mine)) return Fail(error);
    if (host::SameRegularFile(mine, keep)) {
      refused_as_source_ = true;
      return Fail(host::kAccessDenied);
    }
  } else {
    host::IoResult created = host_->Create(name_bytes_, name_length_, name_encoding_, keep);
    refused_as_source_ = created.kept;
    if (!Succeeded(created)) return;
    handle_ = created.value;
    standard_handle_ = false;
    if (host::DosError error = host_->Identify(handle_, mine)) {
      host_->Close(handle_, false);
      return Fail(error);
    }
  }
  character_device_ = mine.character_device;
  is_terminal_ = terminal_ != nullptr && host_->IsTerminal(handle_);
  in_line_ = mine.regular && !is_terminal_ && host_->TransfersInLine();
  count_ = 0;
  encoding_ = TextEncoding::kBytes;
  closing_ = false;
  mode_ = Mode::kWriting;
}

// The first byte in [from, to) of the buffer that stops a line's text: CR,
// LF or Ctrl-Z; `to` when there is none.
int LineFile::FindLineStop(int from, int to) const {
  return static_cast<int>(FindAnyOfPadded(Block() + from, Block() + to, kCr, kLf, kCtrlZ) - Block());
}

bool LineFile::AtEndOfBlock() {
  BeginStep();
  if (mode_ != Mode::kReading) {
    Fail(host::kNotOpenForInput);
    return true;
  }
  int next = PeekByte();
  return next == kEndOfData || next == kCtrlZ;
}

bool LineFile::IsLineStop(int byte) const {
  return byte == kEndOfData || byte == kCr || byte == kLf || byte == kCtrlZ;
}

// Takes the text in runs: every byte of the buffer up to the next CR, LF or
// Ctrl-Z, as far as the line has room. False when the line goes on past a
// full buffer.
bool LineFile::ReadText(LineBuffer& line) {
  line.Clear();
  int file_bytes = 0;  // of a source in units: the bytes of the file taken
  for (;;) {
    if (next_ == count_) {
      if (PeekByte() == kEndOfData) return true;
      text_before_ = line.Length() > 0;
    }
    int room = line.Room();
    if (room == 0) return IsLineStop(PeekByte());
    int limit = count_ - next_ < room ? count_ : next_ + room;
    int stop = FindLineStop(next_, limit);
    assert(stop >= next_ && stop <= limit);
    if (encoding_ != TextEncoding::kBytes) {
      int cut = CutAtFileBytes(next_, stop, file_bytes);
      if (cut < stop) {  // the line holds as many bytes of the file as it may
        line.AppendBytes(Block() + next_, cut - next_);
        next_ = cut;
        return false;
      }
    }
    line.AppendBytes(Block() + next_, stop - next_);
    next_ = stop;
    if (stop < limit) return true;  // a line end or Ctrl-Z is next
  }
}

// Skips the line end (CR LF, CR or LF) that the text stopped at; stops
// without consuming at a Ctrl-Z or the end of the data.
void LineFile::FinishLine() {
  int stop = PeekByte();
  if (stop != kCr && stop != kLf) return;
  ConsumeByte();
  if (stop == kCr && PeekByte() == kLf) ConsumeByte();
}

bool LineFile::ReadLine(LineBuffer& line) {
  BeginStep();
  if (mode_ != Mode::kReading) {
    line.Clear();
    Fail(host::kNotOpenForInput);
    return true;
  }
  if (!ReadText(line)) return false;
  FinishLine();
  return true;
}

void LineFile::PutBytes(const uint8_t* bytes, int length) {
  WriteFullBlocks();  // what waits goes first
  while (length > 0 && !step_ended_) {
    assert(count_ >= 0 && count_ < kBufferSize);
    int room = kBufferSize - count_;
    int part = length < room ? length : room;
    CopyBytes(Block() + count_, bytes, part);
    count_ += part;
    bytes += part;
    length -= part;
    if (count_ == kBufferSize) WriteBuffer();
  }
}

void LineFile::WriteText(const LineBuffer& line) {
  BeginStep();
  if (mode_ != Mode::kWriting) return Fail(host::kNotOpenForOutput);
  PutBytes(line.Bytes(), line.Length());
}

void LineFile::WriteLine(const LineBuffer& line) {
  int length = line.Length();
  // The usual case: a line that fits the room for one put in place.
  if (mode_ == Mode::kWriting && length <= kLongestInPlace + LineBuffer::kGrowth) {
    CopyBytes(LineRoom().data(), line.Bytes(), length);
    return PutLineInPlace(length);
  }
  BeginStep();
  if (mode_ != Mode::kWriting) return Fail(host::kNotOpenForOutput);
  static const uint8_t kLineEnd[] = {kCr, kLf};
  PutBytes(line.Bytes(), length);
  PutBytes(kLineEnd, 2);
  if (character_device_ && count_ > 0 && !step_ended_) WriteBuffer();
}

// The Ctrl-Z stays unconsumed where AtEnd() found it. A byte before it in
// the block was consumed by the line before, as its text or its line end.
LineFile::EndOfSource LineFile::HowItEnded() {
  EndOfSource end;
  if (mode_ != Mode::kReading || next_ >= count_ || Block()[next_] != kCtrlZ) return end;
  end.ctrl_z = true;
  end.early = next_ + 1 < count_ || (!is_terminal_ && host_->HoldsMoreThanRead(handle_)) ||
              (encoding_ != TextEncoding::kBytes && wide_next_ < wide_count_);
  end.begins_line = next_ > block_start_ ? Block()[next_ - 1] == kCr || Block()[next_ - 1] == kLf
                                         : !text_before_;
  return end;
}

void LineFile::CloseUnfinished() {
  if (mode_ == Mode::kClosed) return;
  mode_ = Mode::kClosed;
  count_ = next_ = 0;
  if (!standard_handle_) host_->Close(handle_, false);
}

void LineFile::Reset() {
  CloseUnfinished();
  *this = LineFile(*host_, *status_);
}

void LineFile::Close() {
  BeginStep();
  if (mode_ == Mode::kClosed) return Fail(host::kFileNotOpen);
  // The final write is made even when nothing waits; the target is whole
  // only when it went out.
  bool whole = true;
  if (mode_ == Mode::kWriting) {
    // The run writes the full blocks after its last line.
    assert(count_ < kBufferSize || character_device_);
    WriteFullBlocks();
    closing_ = true;  // units waiting for a whole block go in the final write
    if (!step_ended_) WriteBuffer();
    whole = !step_ended_;
  }
  mode_ = Mode::kClosed;
  count_ = next_ = 0;
  if (standard_handle_) return;
  host::DosError closed = host_->Close(handle_, whole);
  if (closed != host::kNoError) status_->last_io_error = closed;
}

}  // namespace b3d
