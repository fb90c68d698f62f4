#include "app/conversion_report.h"

#include <cstring>

#include "app/object_names.h"
#include "app/walk_report.h"
#include "mirror/animated_object.h"

namespace b3d {
namespace {

// The checkpoints of the source's steps; the others are the target's.
bool IsSourceStep(Checkpoint at) {
  return at == Checkpoint::kOpenSource || at == Checkpoint::kCheckSourceEnd ||
         at == Checkpoint::kReadSourceLine || at == Checkpoint::kCloseSource;
}

}  // namespace

void ConversionWarnings::OnLongLine(uint64_t number) {
  PutLongLineWarning(*sink_, source_, number);
  sink_->Flush();
}

void ConversionWarnings::OnEarlyCtrlZ(uint64_t number) {
  PutCtrlZWarning(*sink_, source_, number);
  sink_->Flush();
}

void ConversionWarnings::OnNotMirrored(uint64_t number, const uint8_t* key, int length) {
  PutNotMirroredWarning(*sink_, source_, number, key, length);
  sink_->Flush();
}

void ConversionWarnings::OnTurnedCornersNamed(uint64_t number) {
  PutTurnedCornersWarning(*sink_, source_, number);
  sink_->Flush();
}

void ConversionWarnings::OnCylinderNotExact(uint64_t number) {
  PutCylinderWarning(*sink_, source_, number);
  sink_->Flush();
}

// In a walk the parts inside the tree are mirrored there, under their own
// names, as the files they are; the others stay as they were, and are
// named.
void ConversionWarnings::OnObjectsNamed(uint64_t, const uint8_t* line, int from, int to) {
  if (depth_ == kAlone) return;
  ObjectNames names(line, from, to);
  int offset = 0;
  int length = 0;
  while (names.Next(offset, length)) {
    int kept = length < static_cast<int>(sizeof part_) - 1 ? length : static_cast<int>(sizeof part_) - 1;
    std::memcpy(part_, line + offset, static_cast<size_t>(kept));
    part_[kept] = '\0';
    switch (PlaceOfPart(part_, kept, depth_)) {
      case PartPlace::kInTree:
        continue;
      case PartPlace::kOutside:
        PutOutsideTreeWarning(*sink_, part_);
        break;
      case PartPlace::kDirectX:
        PutDirectXWarning(*sink_, part_);
        break;
    }
    sink_->Flush();
  }
}

void PutConversionEnd(LineSink& sink, Conversion& conversion, host::FileHost& files,
                      const char* source, const char* target, bool alone) {
  const RunEnd& end = conversion.End();
  if (alone && end.ExitCode() == 0 && conversion.FoundObject() &&
      conversion.ChosenFormat() == Format::kAnimated) {
    PutNamedObjectsWarning(sink, source);
    sink.Flush();
  }
  // A source copied whole that showed nothing to mirror is said to be no
  // object; the run still ends with 0.
  if (end.ExitCode() == 0 && !conversion.FoundObject()) {
    PutNoObjectWarning(sink, source);
    sink.Flush();
  }
  if (end.ExitCode() == 0) {
    for (int i = 0; const char* attribute = files.AttributeNotKept(i); ++i) {
      PutAttributeWarning(sink, target, attribute);
      sink.Flush();
    }
    if (const char* left = files.TargetLeftBehind().path) {
      PutLeftBehindWarning(sink, target, left);
      sink.Flush();
    }
  }
  if (end.Failed()) {
    const char* name = IsSourceStep(end.at) ? source : target;
    bool target_is_source =
        end.at == Checkpoint::kCreateTarget && conversion.Target().RefusedAsTheSource();
    host::LeftBehind left = files.TargetLeftBehind();
    if (left.path != nullptr && left.whole) {
      PutKeptMirrorLine(sink, target, end.error, left.path);
    } else {
      PutFailureLineLeaving(sink, name, end.error, target_is_source, left.path);
    }
    sink.Flush();
  }
}

}  // namespace b3d
