// The forms for many objects: a folder into a folder, and one name (or
// names dropped) mirrored beside itself. Its parts, in order:
// - PathText, the source's and the target's full names as the walk goes;
// - ErrorLines, standard error shared with the progress line;
// - ManyRun, one run's state: MirrorObject mirrors one object with the
//   run's one Conversion, begun anew; Walk goes through the folders by
//   way of the platform's FolderHost and TakeEntry sorts each entry;
//   Beside takes one name; Progress and Summarize speak for the tally;
// - MirrorFolder and MirrorBeside, which make a fresh ManyRun and return
//   how it ended.
// Every object goes through MirrorObject, so a walk and a name beside
// itself mirror and count an object the same way.
#include "app/many_run.h"

#include <cassert>
#include <cstring>

#include "app/command_line.h"
#include "app/conversion.h"
#include "app/conversion_report.h"
#include "app/fresh_run.h"
#include "app/object_names.h"
#include "host/platform.h"
#include "host/process.h"
#include "host/signals.h"

namespace b3d {
namespace {

// A full name that grows and shrinks by one part as the walk goes in and
// out, in fixed storage; never longer than the platform takes.
class PathText {
 public:
  /// False when `text` does not fit.
  bool Set(const char* text, int length) {
    if (length >= host::kLongestPath) return false;
    std::memcpy(text_, text, static_cast<size_t>(length));
    length_ = length;
    text_[length_] = '\0';
    return true;
  }
  /// Adds `separator` and `part`; false, changing nothing, when it would
  /// not fit.
  bool Push(const char* part, int length, char separator) {
    bool joined = length_ > 0 && text_[length_ - 1] != separator && text_[length_ - 1] != '/';
    int grown = length_ + (joined ? 1 : 0) + length;
    if (grown >= host::kLongestPath) return false;
    if (joined) text_[length_++] = separator;
    std::memcpy(text_ + length_, part, static_cast<size_t>(length));
    length_ = grown;
    text_[length_] = '\0';
    return true;
  }
  void CutTo(int length) {
    assert(length <= length_);
    length_ = length;
    text_[length_] = '\0';
  }
  const char* Text() const { return text_; }
  int Length() const { return length_; }

 private:
  char text_[host::kLongestPath];
  int length_ = 0;
};

PathText g_source;
PathText g_target;
char g_twin[host::kLongestPath];

const uint8_t* Bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }
int Length(const char* text) { return static_cast<int>(std::strlen(text)); }

// Standard error with the progress line on it: whatever else is written
// there first clears that line, which is drawn anew at a later entry.
class ErrorLines final : public LineSink {
 public:
  void Start(LineSink& out) { out_ = &out; }
  void Put(const char* bytes, int count) override {
    Clear();
    out_->Put(bytes, count);
  }
  void Flush() override { out_->Flush(); }
  void Draw(uint64_t done, uint64_t all, const char* name) {
    // The window's width is read each time: it may have been resized.
    int room = ProgressColumns(host::StandardErrorColumns());
    columns_ = PutProgressLine(*out_, done, all, name, columns_, room);
    out_->Flush();
  }
  bool Drawn() const { return columns_ != 0; }
  void Clear() {
    if (columns_ == 0) return;
    ClearProgressLine(*out_, columns_);
    out_->Flush();
    columns_ = 0;
  }

 private:
  LineSink* out_ = nullptr;
  int columns_ = 0;  // what the progress line shows now
};

// The state of one run of the forms for many objects: one conversion,
// begun anew for each object, and the tally.
class ManyRun final {
 public:
  void Start(const ManyRunPlaces& places) {
    places_ = &places;
    errors_.Start(places.errors);
    started_ = host::MonotonicMilliseconds();
  }

  /// The folder `source` into `target`, both already in g_source and
  /// g_target.
  void Walk();
  /// The object g_source into g_target, `depth` folders below the source
  /// folder of a walk, or alone.
  void MirrorObject(int depth);
  void Beside(const char* name, bool listing);
  void Summarize();
  ManyEnd End() const { return {tally_.ExitCode(), stopped_}; }
  bool Over() const { return stopped_ || tally_.Ended(); }
  bool IsFolder(const char* name) { return folders_.IsFolder(name); }

 private:
  char Separator() const { return places_->platform == host::PlatformKind::kWindows ? '\\' : '/'; }
  void Fail(const char* name, host::DosError error);
  void Refuse(const char* name, const char* text);
  void Step(const host::WalkResult& result, bool entering);
  void TakeEntry(const host::FolderEntry& entry, int depth);
  void Progress();

  const ManyRunPlaces* places_ = nullptr;
  host::PlatformFiles files_;
  host::PlatformFolders folders_;
  Conversion conversion_{files_};
  ConversionWarnings warnings_;
  ErrorLines errors_;
  WalkTally tally_;
  bool stopped_ = false;
  uint64_t started_ = 0;
  uint64_t drawn_ = 0;
  uint64_t all_ = 0;  // the files of every walk so far, for the progress line
};

void ManyRun::Fail(const char* name, host::DosError error) {
  PutFailureLine(errors_, name, error, false);
  errors_.Flush();
  tally_.Failed(error);
}

void ManyRun::Refuse(const char* name, const char* text) {
  PutRefusalLine(errors_, name, text, host::kAccessDenied);
  errors_.Flush();
  tally_.Failed(host::kAccessDenied);
}

// The conversion begun anew for each object: nothing of one carries over
// to the next. A target not closed whole is not left behind.
void ManyRun::MirrorObject(int depth) {
  conversion_.Begin();
  conversion_.Source().BindWithoutCopy(Bytes(g_source.Text()), g_source.Length(),
                                       host::NameEncoding::kUtf8);
  conversion_.Target().BindWithoutCopy(Bytes(g_target.Text()), g_target.Length(),
                                       host::NameEncoding::kUtf8);
  warnings_.Watch(errors_, g_source.Text(), depth);
  conversion_.WatchWith(warnings_);
  conversion_.ChooseFormat(Bytes(g_source.Text()), g_source.Length(), Bytes(g_target.Text()),
                           g_target.Length());
  conversion_.OpenSource() && conversion_.CreateTarget() && conversion_.Convert() && conversion_.CloseFiles();
  conversion_.CloseUnfinished();
  const RunEnd& end = conversion_.End();
  if (end.stop != host::Stop::kNone) {
    stopped_ = true;
    return;
  }
  PutConversionEnd(errors_, conversion_, files_, g_source.Text(), g_target.Text(),
                   depth == ConversionWarnings::kAlone);
  if (end.Failed()) {
    tally_.Failed(end.error);
  } else if (!conversion_.FoundObject()) {
    tally_.Copied();
  } else {
    tally_.Mirrored();
  }
}

void ManyRun::Step(const host::WalkResult& result, bool entering) {
  if (result.stop != host::Stop::kNone) {
    stopped_ = true;
  } else if (result.error != host::kNoError) {
    Fail(result.at_target ? g_target.Text() : g_source.Text(), result.error);
  } else if (!entering) {
    tally_.Copied();
  }
}

void ManyRun::TakeEntry(const host::FolderEntry& entry, int depth) {
  switch (entry.kind) {
    case host::EntryKind::kFile:
      if (IsObjectName(entry.name, entry.length) && folders_.IsLink(g_target.Text())) {
        // The mirror would go through the link, to a file outside the
        // target folder; a copy replaces the link itself instead.
        Fail(g_target.Text(), host::kAccessDenied);
      } else if (IsObjectName(entry.name, entry.length)) {
        MirrorObject(depth);
      } else {
        Step(folders_.CopyContents(), false);
      }
      break;
    case host::EntryKind::kLink:
      Step(folders_.CopyLink(), false);
      break;
    case host::EntryKind::kFolder:
      break;  // the walk goes into it
    case host::EntryKind::kOther:
      Fail(g_source.Text(), host::kAccessDenied);  // a device, a pipe: no file to copy
      break;
  }
}

// Depth first, in the order the file system gives the entries. The full
// names grow by an entry's name and are cut back after it; a folder's stay
// grown while the walk is inside it.
void ManyRun::Walk() {
  int source_lengths[host::kDeepestFolder + 1];
  int target_lengths[host::kDeepestFolder + 1];
  int depth = 0;
  const int source_root = g_source.Length();
  const int target_root = g_target.Length();
  // Counted only where a person watches the progress line.
  if (places_->error_is_terminal) all_ += folders_.CountFiles(g_source.Text());
  host::WalkResult begun = folders_.Begin(g_source.Text(), g_target.Text());
  if (begun.stop != host::Stop::kNone || begun.error != host::kNoError) return Step(begun, true);
  host::SyncNewTargetsAtTheEnd(true);
  while (!Over()) {
    host::WalkResult next = folders_.Next();
    if (next.stop != host::Stop::kNone || next.error != host::kNoError) {
      Step(next, true);
      if (Over()) break;
    }
    if (!next.found) {
      if (depth == 0) break;
      folders_.Leave();
      --depth;
      g_source.CutTo(source_lengths[depth]);
      g_target.CutTo(target_lengths[depth]);
      continue;
    }
    source_lengths[depth] = g_source.Length();
    target_lengths[depth] = g_target.Length();
    const host::FolderEntry& entry = next.entry;
    if (!g_source.Push(entry.name, entry.length, Separator()) ||
        !g_target.Push(entry.name, entry.length, Separator())) {
      // A full name longer than the platform takes.
      Fail(g_source.Length() > source_lengths[depth] ? g_target.Text() : g_source.Text(), host::kPathNotFound);
      g_source.CutTo(source_lengths[depth]);
      g_target.CutTo(target_lengths[depth]);
      continue;
    }
    Progress();
    if (entry.kind == host::EntryKind::kFolder) {
      host::WalkResult entered = folders_.Enter();
      if (!entered.left_out && entered.error == host::kNoError && entered.stop == host::Stop::kNone) {
        ++depth;
        continue;
      }
      Step(entered, true);
    } else {
      TakeEntry(entry, depth);
    }
    g_source.CutTo(source_lengths[depth]);
    g_target.CutTo(target_lengths[depth]);
  }
  // A walk that ended inside a folder is back at the two folders it began with.
  g_source.CutTo(source_root);
  g_target.CutTo(target_root);
  host::SyncNewTargetsAtTheEnd(false);
  if (host::DosError failed = folders_.End(stopped_)) Fail(g_target.Text(), failed);
}

void ManyRun::Progress() {
  uint64_t now = host::MonotonicMilliseconds();
  if (!ShowsProgress(places_->error_is_terminal, now - started_)) return;
  if (errors_.Drawn() && now - drawn_ < kProgressEveryMs) return;
  drawn_ = now;
  // Single names among dropped ones are not counted before: no total then.
  errors_.Draw(tally_.Done(), all_ >= tally_.Done() ? all_ : 0, g_source.Text());
}

void ManyRun::Summarize() {
  errors_.Clear();
  PutSummaryLine(errors_, tally_, stopped_);
  errors_.Flush();
}

// One name: an object file or a folder, its mirror beside it. The twin is
// never replaced: one that is there already stops this name.
void ManyRun::Beside(const char* name, bool listing) {
  int length = OneNameLength(name, Length(name), places_->platform);
  if (length == 0) {
    PutText(errors_, "b3d-mirror: ");
    PutShownName(errors_, name);
    PutText(errors_, ": als einzelner Name nicht möglich\n");
    errors_.Flush();
    tally_.Failed(static_cast<host::DosError>(1));
    return;
  }
  if (!g_source.Set(name, length)) return Fail(name, host::kPathNotFound);
  bool folder = folders_.IsFolder(g_source.Text());
  if (!folder && !IsObjectName(g_source.Text(), length) && folders_.Exists(g_source.Text())) {
    return Refuse(g_source.Text(), kNoObjectFileText);
  }
  int twin_length = TwinName(g_source.Text(), length, folder, places_->platform, g_twin, sizeof g_twin);
  if (twin_length < 0 || !g_target.Set(g_twin, twin_length)) return Fail(g_source.Text(), host::kPathNotFound);
  if (folders_.Exists(g_target.Text())) return Refuse(g_target.Text(), kExistsText);
  if (folder) {
    Walk();
  } else {
    MirrorObject(ConversionWarnings::kAlone);
  }
  // What is there now was made by this run: a folder also where some of
  // its files failed, a file only whole.
  if (listing && !stopped_ && folders_.Exists(g_target.Text())) {
    PutMadeLine(errors_, g_target.Text());
    errors_.Flush();
  }
}

}  // namespace

ManyEnd MirrorFolder(const ManyRunPlaces& places, const char* source, const char* target) {
  // Standard output is no folder to write into.
  host::DosError refused = NamesStandardHandle(target) ? host::kAccessDenied : host::kNoError;
  if (refused == host::kNoError && (!g_source.Set(source, Length(source)) || !g_target.Set(target, Length(target)))) {
    refused = host::kPathNotFound;
  }
  if (refused != host::kNoError) {
    PutFailureLine(places.errors, refused == host::kAccessDenied ? target : source, refused, false);
    places.errors.Flush();
    return {static_cast<uint8_t>(refused), false};
  }
  FreshRun<ManyRun> run;
  run->Start(places);
  run->Walk();
  run->Summarize();
  return run->End();
}

ManyEnd MirrorBeside(const ManyRunPlaces& places, const CommandLine& line, bool listing) {
  FreshRun<ManyRun> run;
  run->Start(places);
  bool walked = false;
  for (int i = NextDroppedName(line, 0); i < line.count && !run->Over(); i = NextDroppedName(line, i)) {
    const char* name = listing ? line.arguments[i] : line.source;
    walked = walked || run->IsFolder(name);
    run->Beside(name, listing);
    if (!listing) break;
  }
  if (walked || listing || run->End().interrupted) run->Summarize();
  return run->End();
}

}  // namespace b3d
