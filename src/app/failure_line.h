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
/// `name` as given, with every byte below 32 and 127 shown as '?': control
/// bytes would break the one line, or act on a terminal.
void PutShownName(TextSink& sink, const char* name);

/// Why a step failed, in the dialogue's words: "Datei nicht gefunden" for 2
/// and so on. `target_is_source` tells a 5 that refused the source's own
/// file as target from any other denied access.
const char* FailureText(uint16_t number, bool target_is_source);

/// "b3d-mirror: NAME: TEXT (Fehler NNN)" and LF: NAME is `name` shown as
/// above, NNN the number in three digits.
void PutFailureLine(TextSink& sink, const char* name, uint16_t number, bool target_is_source);

}  // namespace b3d
