#include "mirror/object_mirror.h"

#include <cassert>

#include "mirror/mirror_line.h"
#include "text/byte_words.h"

namespace b3d {
namespace {

constexpr uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

bool BeginsWithByteOrderMark(const LineBuffer& line) {
  return line.Length() >= 3 && line.Bytes()[0] == kByteOrderMark[0] &&
         line.Bytes()[1] == kByteOrderMark[1] && line.Bytes()[2] == kByteOrderMark[2];
}

}  // namespace

void ObjectMirror::Mirror(LineBuffer& line) {
  int from = 0;
  if (first_line_) {
    first_line_ = false;
    if (BeginsWithByteOrderMark(line)) from = sizeof kByteOrderMark;
  }
  if (format_ == Format::kUndecided) {
    LineVerdict verdict = JudgeLine(line, from);
    if (verdict.format == Format::kUndecided) {
      found_object_ = found_object_ || ShowsAnObject(verdict.command);
      return;
    }
    format_ = verdict.format;
  }
  Command command = MirrorLine(line, from, format_, scratch_);
  found_object_ = found_object_ || ShowsAnObject(command);
}

int ObjectMirror::MirrorInSpare(const uint8_t* text, int length, std::span<uint8_t> out,
                                LineBuffer& spare) {
  assert(length <= LineBuffer::kCapacity);
  spare.Clear();
  spare.AppendBytes(text, length);
  Mirror(spare);
  assert(out.size() >= static_cast<size_t>(spare.Length()));
  CopyBytes(out.data(), spare.Bytes(), spare.Length());
  return spare.Length();
}

}  // namespace b3d
