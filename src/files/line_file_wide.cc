// A line file in units of UTF-16 or UTF-32. The source's blocks are read
// as ever, 128 bytes of the file a read, and turned into the bytes that the
// lines are taken from, at most a block of them at a time; the target's
// bytes are turned back into units, which go out 128 bytes of the file a
// write and the rest at the close.

#include <cassert>
#include <cstring>

#include "files/line_file.h"
#include "text/line_buffer.h"
#include "text/wide_text.h"

namespace b3d {

// The source's first block: its first bytes tell the encoding. A short read
// that leaves a mark undecided (FF FE, perhaps FF FE 00 00) is followed by
// more, until the bytes tell or the data has ended. A terminal is read as
// bytes.
host::IoResult LineFile::ReadWide(uint8_t* into) {
  if (encoding_ != TextEncoding::kBytes) return DecodeWide(into);
  read_wide_ = false;
  if (is_terminal_) return ReadCall(into, kBufferSize);
  int held = 0;
  bool ended = false;
  EncodingMark mark;
  do {
    host::IoResult got = ReadCall(wide_ + held, kBufferSize - held);
    if (got.stop != host::Stop::kNone || got.error != host::kNoError) return got;
    if (got.value <= 0) ended = true;
    else held += got.value;
    mark = ReadEncodingMark(wide_, held, ended || held == kBufferSize);
  } while (mark.needs_more);
  if (mark.encoding == TextEncoding::kBytes) {
    CopyBytes(into, wide_, held);
    return {held, host::kNoError};
  }
  encoding_ = mark.encoding;
  read_wide_ = true;
  wide_next_ = mark.length;
  wide_count_ = held;
  wide_ended_ = ended;
  return DecodeWide(into);
}

// The whole units held become a block's bytes; with less than a unit held,
// the next 128 bytes of the file are read after it. What makes no whole
// unit at the end of the data is no text: it is kept for StrayBytes.
host::IoResult LineFile::DecodeWide(uint8_t* into) {
  int unit = UnitSize(encoding_);
  for (;;) {
    int held = wide_count_ - wide_next_;
    if (held >= unit) {
      DecodedUnits done = DecodeUnits(encoding_, wide_ + wide_next_, held, into, kBufferSize);
      wide_next_ += done.consumed;
      return {done.produced, host::kNoError};
    }
    if (wide_ended_) return {0, host::kNoError};  // what is held makes no unit
    std::memmove(wide_, wide_ + wide_next_, static_cast<size_t>(held));
    wide_next_ = 0;
    wide_count_ = held;
    host::IoResult got = ReadCall(wide_ + held, kBufferSize);
    if (got.stop != host::Stop::kNone || got.error != host::kNoError) return got;
    if (got.value <= 0) wide_ended_ = true;
    else wide_count_ += got.value;
  }
}

// A line read whole holds at most LineBuffer::kCapacity bytes of the file,
// as in a file of bytes: each sequence a unit became counts as the unit's
// bytes, and is never cut.
int LineFile::CutAtFileBytes(int from, int to, int& file_bytes) const {
  int unit = UnitSize(encoding_);
  int at = from;
  for (; at < to; ++at) {
    if ((Block()[at] & 0xC0) == 0x80) continue;  // a sequence goes on
    if (file_bytes + unit > LineBuffer::kCapacity) break;
    file_bytes += unit;
  }
  return at;
}

const uint8_t* LineFile::StrayBytes(int& count) const {
  bool wide = encoding_ != TextEncoding::kBytes && wide_ended_;
  count = wide ? wide_count_ - wide_next_ : 0;
  return wide_ + wide_next_;
}

// The lines waiting go first, the bytes then wait with the units.
void LineFile::WriteAsTheyStand(const uint8_t* bytes, int count) {
  BeginStep();
  if (mode_ != Mode::kWriting) return Fail(host::kNotOpenForOutput);
  if (count == 0 || encoding_ == TextEncoding::kBytes) return;
  assert(count < UnitSize(encoding_));
  WriteFullBlocks();
  if (!step_ended_) WriteBuffer();
  if (step_ended_) return;
  std::memcpy(wide_ + wide_count_, bytes, static_cast<size_t>(count));
  wide_count_ += count;
}

void LineFile::EncodeAs(TextEncoding encoding) {
  if (mode_ != Mode::kWriting || encoding == TextEncoding::kBytes) return;
  encoding_ = encoding;
  encoder_.Begin(encoding);
  wide_count_ = PutEncodingMark(encoding, wide_);
}

// One write of the file's units, as WriteCall makes it; a short one is
// told as -1 bytes, whatever was handed.
host::IoResult LineFile::WriteWideBlock(const uint8_t* bytes, int count) {
  host::IoResult wrote =
      is_terminal_ ? terminal_->WriteAsFile(bytes, count) : host_->Write(handle_, bytes, count);
  if (wrote.stop == host::Stop::kNone && wrote.error == host::kNoError && wrote.value < count) {
    wrote.value = -1;
  }
  return wrote;
}

// The bytes handed become units after those waiting. Whole blocks of them
// go out; a character device takes the rest at once, as it takes every
// line, and the close takes it in its final write, made even when nothing
// waits. Returns `count` when every write took all it was handed.
host::IoResult LineFile::WriteWide(const uint8_t* bytes, int count) {
  wide_count_ += encoder_.Encode(bytes, count, wide_ + wide_count_);
  if (closing_) wide_count_ += encoder_.Finish(wide_ + wide_count_);
  assert(count <= kBufferSize);
  int done = 0;
  // A write that failed, stopped, or found the disk full ends the step,
  // and what waited is dropped, as a block that did not go out is.
  host::IoResult failed;
  auto went = [&](int length) {
    host::IoResult wrote = WriteWideBlock(wide_ + done, length);
    done += length;
    if (wrote.stop == host::Stop::kNone && wrote.error == host::kNoError &&
        (wrote.value >= 0 || character_device_)) {
      return true;
    }
    failed = wrote;
    wide_count_ = 0;
    return false;
  };
  while (wide_count_ - done >= kBufferSize) {
    if (!went(kBufferSize)) return failed;
  }
  if (closing_ || (character_device_ && wide_count_ > done)) {
    if (!went(wide_count_ - done)) return failed;
  }
  std::memmove(wide_, wide_ + done, static_cast<size_t>(wide_count_ - done));
  wide_count_ -= done;
  return {count, host::kNoError};
}

}  // namespace b3d
