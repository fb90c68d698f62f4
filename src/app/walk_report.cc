/*
 * Words what a walk over many objects tells the user and keeps the rule for which failure counts.
 * The tally gathers results during the walk and the summary is made from it; in between, a
 * progress line can be redrawn, each drawing being given the width that the one before returned.
 * Nothing here flushes the sink: that is left to the caller.
 */
#include "app/walk_report.h"

#include "app/error_report.h"
#include "text/decimal.h"

namespace b3d {
namespace {

void PutCount(TextSink& sink, uint64_t count, const char* one, const char* many) {
  PutNumber(sink, count);
  PutText(sink, count == 1 ? one : many);
}

void PutBlanks(TextSink& sink, int count) {
  static const char kBlanks[] = "                                ";
  constexpr int kRun = static_cast<int>(sizeof kBlanks) - 1;
  for (; count > 0; count -= kRun) sink.Put(kBlanks, count < kRun ? count : kRun);
}

// Columns as a terminal counts them for most names: one for each
// character, every byte that continues a UTF-8 sequence taking none.
int Columns(const char* text) {
  int columns = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++columns;
  }
  return columns;
}

// The end of `name` that fits `room` columns, begun at a character.
const char* TailFitting(const char* name, int room) {
  int columns = Columns(name);
  const char* p = name;
  // Each turn drops one whole character, its first byte and those that continue it, so the result
  // begins at a character: "aäb" with room 2 gives "äb".
  while (columns > room) {
    ++p;
    while ((static_cast<unsigned char>(*p) & 0xC0) == 0x80) ++p;
    --columns;
  }
  return p;
}

}  // namespace

void WalkTally::Failed(host::DosError error) {
  ++failures_;
  // The first error stays, yet a later one can still end the walk: 5 and then 101 give exit code 5
  // with Ended() true.
  if (first_ == host::kNoError) first_ = error;
  if (EndsTheWalk(error)) ended_ = true;
}

void PutSummaryLine(TextSink& sink, const WalkTally& tally, bool stopped) {
  PutText(sink, stopped ? "b3d-mirror: abgebrochen, " : "b3d-mirror: ");
  PutCount(sink, tally.Objects(), " Objekt gespiegelt, ", " Objekte gespiegelt, ");
  PutCount(sink, tally.Files(), " Datei kopiert, ", " Dateien kopiert, ");
  PutCount(sink, tally.Failures(), " Fehler\n", " Fehler\n");
}

void PutRefusalLine(TextSink& sink, const char* name, const char* text, host::DosError number) {
  PutLineStart(sink, name);
  PutText(sink, text);
  char digits[] = " (Fehler 000)\n";
  // The three zeros begin at offset 9 and are overwritten in place.
  PutThreeDigits(number, digits + 9);
  PutText(sink, digits);
}

void PutMadeLine(TextSink& sink, const char* name) {
  PutLineStart(sink, name);
  PutText(sink, "erstellt\n");
}

void PutOutsideTreeWarning(TextSink& sink, const char* name) {
  PutLineStart(sink, name);
  PutText(sink, "nicht gespiegelt, liegt außerhalb des Ordners\n");
}

void PutDirectXWarning(TextSink& sink, const char* name) {
  PutLineStart(sink, name);
  PutText(sink, "X-Objekte werden nicht gespiegelt\n");
}

int ProgressColumns(int terminal_columns) { return (terminal_columns > 0 ? terminal_columns : 80) - 1; }

// For 7 of 120, fits 20 and a name of 18 columns, "7/120 " takes 6 and leaves 14: "..." and the
// name's last 11 columns fill the 20.
int PutProgressLine(TextSink& sink, uint64_t done, uint64_t all, const char* name, int previous, int fits) {
  char numbers[48];
  int used = PutDecimal(done, numbers);
  if (all != 0) {
    numbers[used++] = '/';
    used += PutDecimal(all, numbers + used);
  }
  numbers[used++] = ' ';
  if (used > fits) used = fits;  // a window too narrow for the numbers
  PutText(sink, "\r");
  sink.Put(numbers, used);
  int room = fits - used;
  int columns = used;
  if (room > 3) {
    const char* tail = name;
    if (Columns(name) > room) {
      PutText(sink, "...");
      tail = TailFitting(name, room - 3);
      columns += 3;
    }
    // A control character in the name is shown as one '?', in its column.
    PutShownName(sink, tail);
    columns += tail[0] == '\0' ? 2 : Columns(tail);
  }
  // Without the blanks, the end of a longer earlier line would stay visible.
  if (previous > columns) PutBlanks(sink, previous - columns);
  return columns;
}

void ClearProgressLine(TextSink& sink, int previous) {
  PutText(sink, "\r");
  PutBlanks(sink, previous);
  // Back in the first column, so that the next output starts over the blanks.
  PutText(sink, "\r");
}

}  // namespace b3d
