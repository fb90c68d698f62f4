/*
 * Composes the German messages about failures and warnings and hands them to a TextSink in pieces.
 * Nothing here flushes, so a caller with a buffering sink has to do that after the line. Fixed
 * wording goes out as it is through PutText, while names, keys and attributes pass through
 * PutShownName, which asks CharacterAt about one character at a time. Most messages begin with
 * PutLineStart and end in a single LF.
 */
#include "app/failure_line.h"

#include <cstring>

#include "app/error_report.h"
#include "text/utf8.h"
#include "host/dos_error.h"
#include "text/decimal.h"
#include "text/line_buffer.h"

namespace b3d {
namespace {

struct NumberText {
  host::DosError number;
  const char* text;
};

// UTF-8, as the line goes to a terminal or a log of today.
constexpr NumberText kTexts[] = {
    {host::kFileNotFound, "Datei nicht gefunden"},
    {host::kPathNotFound, "Pfad nicht gefunden"},
    {host::kTooManyOpenFiles, "Zu viele offene Dateien"},
    {host::kAccessDenied, "Zugriff verweigert"},
    {host::kInvalidHandle, "Ungültiges Handle"},
    {host::kDiskFull, "Datenträger voll"},
    {host::kFileNotAssigned, "Datei nicht zugeordnet"},
    {host::kFileNotOpen, "Datei nicht geöffnet"},
    {host::kNotOpenForInput, "Datei nicht zum Lesen geöffnet"},
    {host::kNotOpenForOutput, "Datei nicht zum Schreiben geöffnet"},
    {host::kWriteProtected, "Schreibgeschützt"},
    {host::kDriveNotReady, "Laufwerk nicht bereit"},
    {host::kWriteFault, "Schreibfehler"},
    {host::kGeneralFailure, "Allgemeiner Fehler"},
};

// The character at `bytes`: how many bytes it has, and whether it may be
// shown. A control (C0, DEL, or a C1 character in UTF-8) is one character
// and one '?', and so is a format or separator character that would turn
// the text around or hide a part of it; a byte that begins no valid UTF-8
// character is one byte and one '?'.
struct NameCharacter {
  int length;
  bool shown;
};

// Zero-width spaces and joiners, the direction marks, embeddings and
// overrides, the line and paragraph separators, the invisible operators,
// the isolates and the byte-order mark.
bool HidesOrTurns(uint32_t code_point) {
  return (code_point >= 0x200B && code_point <= 0x200F) || (code_point >= 0x2028 && code_point <= 0x202E) ||
         (code_point >= 0x2060 && code_point <= 0x2069) || code_point == 0xFEFF;
}

// `bytes` must be inside a NUL-terminated string and not at its NUL. The length returned is at
// least 1, so a caller that steps by it always moves on and never passes the end.
NameCharacter CharacterAt(const uint8_t* bytes) {
  uint8_t lead = bytes[0];
  if (lead < 0x80) return {1, lead >= 32 && lead != 127};
  int length = Utf8SequenceLength(lead);
  if (length == 0) return {1, false};
  for (int i = 1; i < length; ++i) {
    // Tested before the sequence is validated and decoded, since both read `length` bytes. A name
    // ending in a lone 0xC3 stops here and yields one hidden byte.
    if (bytes[i] == 0) return {1, false};  // the name ends inside the sequence
  }
  if (!Utf8ValidSoFar(bytes, length)) return {1, false};
  uint32_t code_point = Utf8Decode(bytes, length);
  // U+0085, for example, is the two bytes C2 85: both are skipped together and give one '?'.
  bool control = code_point >= 0x80 && code_point <= 0x9F;
  return {length, !control && !HidesOrTurns(code_point)};
}

}  // namespace

void PutLineStart(TextSink& sink, const char* name) {
  PutText(sink, "b3d-mirror: ");
  PutShownName(sink, name);
  PutText(sink, ": ");
}

void PutText(TextSink& sink, const char* text) {
  sink.Put(text, static_cast<int>(std::strlen(text)));
}

void PutNumber(TextSink& sink, uint64_t value) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits. No room for a NUL is needed, as
  // the count goes to the sink with the digits.
  char digits[20];
  sink.Put(digits, PutDecimal(value, digits));
}

// Shown characters are gathered into a run and put in one piece; a hidden one ends the run. A name
// of "a", a tab and "b" reaches the sink as "a", "?", "b". A run may be empty, as when the name
// begins with a control, so the sink must accept a count of 0.
void PutShownName(TextSink& sink, const char* name) {
  if (name[0] == '\0') return PutText(sink, "\"\"");
  const uint8_t* p = reinterpret_cast<const uint8_t*>(name);
  const uint8_t* run = p;
  while (*p != 0) {
    NameCharacter character = CharacterAt(p);
    if (!character.shown) {
      sink.Put(reinterpret_cast<const char*>(run), static_cast<int>(p - run));
      sink.Put("?", 1);
      run = p + character.length;
    }
    p += character.length;
  }
  sink.Put(reinterpret_cast<const char*>(run), static_cast<int>(p - run));
}

// The table is searched before the device test, so a number listed there keeps its own text even
// if it also counts as a device error. The result is a string literal: never null, and not to be
// freed.
const char* FailureText(uint16_t number, bool target_is_source) {
  if (number == host::kAccessDenied && target_is_source) return "Ziel ist die Quelle selbst";
  for (const NumberText& entry : kTexts) {
    if (entry.number == number) return entry.text;
  }
  if (host::IsDeviceError(number)) return "Gerätefehler";
  return "Ein-/Ausgabefehler";
}

void PutFailureLine(TextSink& sink, const char* name, uint16_t number, bool target_is_source) {
  PutFailureLineLeaving(sink, name, number, target_is_source, nullptr);
}

void PutFailureLineLeaving(TextSink& sink, const char* name, uint16_t number, bool target_is_source,
                           const char* left) {
  PutLineStart(sink, name);
  PutText(sink, FailureText(number, target_is_source));
  // A local array, so that the zeros can be overwritten: they begin at index 9. PutThreeDigits
  // writes no NUL, which keeps the closing parenthesis: 5 gives " (Fehler 005)".
  char digits[] = " (Fehler 000)";
  PutThreeDigits(number, digits + 9);
  PutText(sink, digits);
  if (left != nullptr) {
    PutText(sink, ", ");
    PutShownName(sink, left);
    PutText(sink, " nicht entfernt");
  }
  PutText(sink, "\n");
}

void PutKeptMirrorLine(TextSink& sink, const char* name, uint16_t number, const char* kept) {
  PutLineStart(sink, name);
  char digits[] = "Fehler 000, die Spiegelung liegt in ";
  // Index 7 is the first zero after "Fehler ".
  PutThreeDigits(number, digits + 7);
  PutText(sink, digits);
  PutShownName(sink, kept);
  PutText(sink, "\n");
}

void PutLeftBehindWarning(TextSink& sink, const char* name, const char* left) {
  PutLineStart(sink, name);
  PutShownName(sink, left);
  PutText(sink, " nicht entfernt\n");
}

void PutAttributeWarning(TextSink& sink, const char* name, const char* attribute) {
  PutLineStart(sink, name);
  PutText(sink, "Attribut ");
  PutShownName(sink, attribute);
  PutText(sink, " nicht übernommen\n");
}

// Ends in CR LF and names no program or source, unlike the lines above.
void PutKeptMirrorNote(TextSink& sink, const char* kept) {
  PutText(sink, "Die Spiegelung liegt in ");
  PutShownName(sink, kept);
  PutText(sink, "\r\n");
}

const char* LongLineText() { return "länger als 65535 Zeichen, unverändert übernommen"; }

const char* NoObjectText() { return "kein b3d- oder CSV-Objekt, nichts gespiegelt"; }

void PutLongLineWarning(TextSink& sink, const char* name, uint64_t line_number) {
  // The limit is spelled out in LongLineText, so a changed capacity stops the build until that
  // text is changed too.
  static_assert(LineBuffer::kCapacity == 65535, "the warning names the longest line");
  PutLineStart(sink, name);
  PutText(sink, "Zeile ");
  PutNumber(sink, line_number);
  PutText(sink, " ");
  PutText(sink, LongLineText());
  PutText(sink, "\n");
}

void PutCtrlZWarning(TextSink& sink, const char* name, uint64_t line_number) {
  PutLineStart(sink, name);
  PutText(sink, "Strg+Z in Zeile ");
  PutNumber(sink, line_number);
  PutText(sink, " beendet die Quelle, der Rest wird nicht gelesen\n");
}

namespace {

// For warnings that put a colon after the line number; the long-line warning continues its
// sentence there and so builds its own start.
void PutLineNamed(TextSink& sink, const char* name, uint64_t line_number) {
  PutLineStart(sink, name);
  PutText(sink, "Zeile ");
  PutNumber(sink, line_number);
  PutText(sink, ": ");
}

}  // namespace

void PutNotMirroredWarning(TextSink& sink, const char* name, uint64_t line_number,
                           const uint8_t* key, int key_length) {
  // The key as a name is shown: a NUL in it shows as '?' too.
  char shown[65];
  int length = key_length < 64 ? key_length : 64;
  for (int i = 0; i < length; ++i) shown[i] = key[i] != 0 ? static_cast<char>(key[i]) : '\x01';
  // If the cut falls inside a UTF-8 character, CharacterAt meets this NUL within the sequence and
  // the remainder is shown as '?'.
  shown[length] = '\0';
  PutLineNamed(sink, name, line_number);
  PutShownName(sink, shown);
  PutText(sink, " nicht gespiegelt\n");
}

void PutTurnedCornersWarning(TextSink& sink, const char* name, uint64_t line_number) {
  PutLineNamed(sink, name, line_number);
  PutText(sink, "nennt Ecken eines gedrehten Zylinders\n");
}

void PutCylinderWarning(TextSink& sink, const char* name, uint64_t line_number) {
  PutLineNamed(sink, name, line_number);
  PutText(sink, "Zylinder mit ungerader Seitenzahl nicht genau gespiegelt\n");
}

// Concerns the whole file, so it gives no line number.
void PutNamedObjectsWarning(TextSink& sink, const char* name) {
  PutLineStart(sink, name);
  PutText(sink, "die Objekte, die es nennt, werden nicht mitgespiegelt\n");
}

void PutNoObjectWarning(TextSink& sink, const char* name) {
  PutLineStart(sink, name);
  PutText(sink, NoObjectText());
  PutText(sink, "\n");
}

}  // namespace b3d
