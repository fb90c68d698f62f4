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

void PutText(TextSink& sink, const char* text);
/// `name` as plain UTF-8: every control character (below 32, 127 and
/// U+0080 to U+009F) and every byte that is no part of a valid UTF-8
/// character shown as '?', so that nothing in a name can break the one
/// line or act on a terminal. An empty name is shown as "".
void PutShownName(TextSink& sink, const char* name);

/// Why a step failed, in the dialogue's words: "Datei nicht gefunden" for 2
/// and so on. `target_is_source` tells a 5 that refused the source's own
/// file as target from any other denied access.
const char* FailureText(uint16_t number, bool target_is_source);

/// "b3d-mirror: NAME: TEXT (Fehler NNN)" and LF: NAME is `name` shown as
/// above, NNN the number in three digits.
void PutFailureLine(TextSink& sink, const char* name, uint16_t number, bool target_is_source);

/// The two warnings' texts.
const char* LongLineText();
const char* NoObjectText();

/// "b3d-mirror: NAME: Zeile N länger als 65535 Zeichen, unverändert
/// übernommen" and LF: line N of the source, too long to be mirrored, was
/// copied as it is. NAME is `name` shown as above.
void PutLongLineWarning(TextSink& sink, const char* name, uint64_t line_number);

/// "b3d-mirror: NAME: kein b3d- oder CSV-Objekt, nichts gespiegelt" and LF:
/// the source held no mesh builder, vertex or face line.
void PutNoObjectWarning(TextSink& sink, const char* name);

}  // namespace b3d
