#include "app/failure_line.h"

#include "app/error_report.h"

#include <cstring>

namespace b3d {
namespace {

struct NumberText {
  uint16_t number;
  const char* text;
};

// UTF-8, as the line goes to a terminal or a log of today.
constexpr NumberText kTexts[] = {
    {2, "Datei nicht gefunden"},
    {3, "Pfad nicht gefunden"},
    {4, "Zu viele offene Dateien"},
    {5, "Zugriff verweigert"},
    {6, "Ungültiges Handle"},
    {101, "Datenträger voll"},
    {102, "Datei nicht zugeordnet"},
    {103, "Datei nicht geöffnet"},
    {104, "Datei nicht zum Lesen geöffnet"},
    {105, "Datei nicht zum Schreiben geöffnet"},
    {150, "Schreibgeschützt"},
    {152, "Laufwerk nicht bereit"},
    {160, "Schreibfehler"},
    {162, "Allgemeiner Fehler"},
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
  if (number == 5 && target_is_source) return "Ziel ist die Quelle selbst";
  for (const NumberText& entry : kTexts) {
    if (entry.number == number) return entry.text;
  }
  if (number >= 150 && number <= 181) return "Gerätefehler";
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
