#pragma once

#include <cstdint>

namespace b3d {

/// Where the failure line goes, piece by piece.
class TextSink {
 public:
  virtual void Put(const char* bytes, int count) = 0;

 protected:
  ~TextSink() = default;
};

/// A sink whose lines go out, each in one piece, at Flush().
class LineSink : public TextSink {
 public:
  virtual void Flush() = 0;

 protected:
  ~LineSink() = default;
};

void PutText(TextSink& sink, const char* text);
/// `value` in decimal digits, without leading zeros.
void PutNumber(TextSink& sink, uint64_t value);
/// `name` as plain UTF-8: every control character (below 32, 127 and
/// U+0080 to U+009F), every format or separator character that could make
/// the name look like another (U+200B to U+200F, U+2028 to U+202E, U+2060
/// to U+2069, U+FEFF) and every byte that is no part of a valid UTF-8
/// character shown as '?', so that nothing in a name can break the one
/// line, act on a terminal or disguise the name. An empty name is shown as "".
void PutShownName(TextSink& sink, const char* name);
/// "b3d-mirror: NAME: ", which begins every line that names a file: NAME
/// is `name` shown as above.
void PutLineStart(TextSink& sink, const char* name);

/// Why a step failed, in the dialogue's words: "Datei nicht gefunden" for 2
/// and so on. `target_is_source` tells a 5 that refused the source's own
/// file as target from any other denied access.
const char* FailureText(uint16_t number, bool target_is_source);

/// "b3d-mirror: NAME: TEXT (Fehler NNN)" and LF: NAME is `name` shown as
/// above, NNN the number in three digits.
void PutFailureLine(TextSink& sink, const char* name, uint16_t number, bool target_is_source);

/// A target's failure whose whole mirror was kept in another file, as the
/// target could not take it: "b3d-mirror: NAME: Fehler NNN, die Spiegelung
/// liegt in KEPT" and LF, both names shown as above.
void PutKeptMirrorLine(TextSink& sink, const char* name, uint16_t number, const char* kept);
/// The failure line as PutFailureLine writes it, with ", LEFT nicht
/// entfernt" before its LF: an unfinished temporary file that could not be
/// removed.
void PutFailureLineLeaving(TextSink& sink, const char* name, uint16_t number, bool target_is_source,
                           const char* left);
/// "b3d-mirror: NAME: LEFT nicht entfernt" and LF: a run that went well
/// could not remove a temporary file of its target's.
void PutLeftBehindWarning(TextSink& sink, const char* name, const char* left);
/// "b3d-mirror: NAME: Attribut ATTRIBUTE nicht übernommen" and LF: the new
/// target could not take one of the old one's attributes (an extended
/// attribute, an ACL); the run went on without it.
void PutAttributeWarning(TextSink& sink, const char* name, const char* attribute);
/// The dialogue's line after the report: "Die Spiegelung liegt in KEPT".
void PutKeptMirrorNote(TextSink& sink, const char* kept);

/// The two warnings' texts.
const char* LongLineText();
const char* NoObjectText();

/// "b3d-mirror: NAME: Zeile N länger als 65535 Zeichen, unverändert
/// übernommen" and LF: line N of the source, too long to be mirrored, was
/// copied as it is. NAME is `name` shown as above.
void PutLongLineWarning(TextSink& sink, const char* name, uint64_t line_number);

/// "b3d-mirror: NAME: Strg+Z in Zeile N beendet die Quelle, der Rest wird
/// nicht gelesen" and LF: a Ctrl-Z in line N ended the source before its
/// last byte, as it ended a text file on the PC.
void PutCtrlZWarning(TextSink& sink, const char* name, uint64_t line_number);

/// "b3d-mirror: NAME: kein b3d- oder CSV-Objekt, nichts gespiegelt" and LF:
/// the source held no mesh builder, vertex or face line.
void PutNoObjectWarning(TextSink& sink, const char* name);

/// "b3d-mirror: NAME: Zeile N: KEY nicht gespiegelt" and LF: the key of
/// `key_length` bytes at `key` in line N (a script, a formula with a
/// billboard) stays as it is, shown as a name is.
void PutNotMirroredWarning(TextSink& sink, const char* name, uint64_t line_number,
                           const uint8_t* key, int key_length);
/// "b3d-mirror: NAME: Zeile N: nennt Ecken eines gedrehten Zylinders" and LF.
void PutTurnedCornersWarning(TextSink& sink, const char* name, uint64_t line_number);
/// "b3d-mirror: NAME: Zeile N: Zylinder mit ungerader Seitenzahl nicht
/// genau gespiegelt" and LF.
void PutCylinderWarning(TextSink& sink, const char* name, uint64_t line_number);
/// "b3d-mirror: NAME: die Objekte, die es nennt, werden nicht mitgespiegelt"
/// and LF: an animated object mirrored alone.
void PutNamedObjectsWarning(TextSink& sink, const char* name);

}  // namespace b3d
