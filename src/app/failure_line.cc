#include "app/failure_line.h"

#include <cstring>

#include "app/error_report.h"
#include "host/dos_error.h"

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

}  // namespace

void PutText(TextSink& sink, const char* text) {
  sink.Put(text, static_cast<int>(std::strlen(text)));
}

void PutShownName(TextSink& sink, const char* name) {
  const char* run = name;
  for (const char* p = name;; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 32 && c != 127) continue;
    sink.Put(run, static_cast<int>(p - run));
    if (c == 0) return;
    sink.Put("?", 1);
    run = p + 1;
  }
}

const char* FailureText(uint16_t number, bool target_is_source) {
  if (number == host::kAccessDenied && target_is_source) return "Ziel ist die Quelle selbst";
  for (const NumberText& entry : kTexts) {
    if (entry.number == number) return entry.text;
  }
  if (host::IsDeviceError(number)) return "Gerätefehler";
  return "Ein-/Ausgabefehler";
}

void PutFailureLine(TextSink& sink, const char* name, uint16_t number, bool target_is_source) {
  PutText(sink, "b3d-mirror: ");
  PutShownName(sink, name);
  PutText(sink, ": ");
  PutText(sink, FailureText(number, target_is_source));
  char digits[] = " (Fehler 000)\n";
  PutThreeDigits(number, digits + 9);
  PutText(sink, digits);
}

}  // namespace b3d
