#include "app/usage.h"

#include "text/decimal.h"

#ifndef B3D_VERSION
#error "B3D_VERSION must name the version, as the build sets it"
#endif

namespace b3d {

const char* UsageText() {
  return "Aufruf: b3d-mirror                 fragt im Dialog nach Quelle und Ziel\n"
         "        b3d-mirror [--] QUELLE ZIEL\n"
         "                                   spiegelt QUELLE nach ZIEL, ohne Dialog\n"
         "        b3d-mirror --help | --version\n"
         "\n"
         "Spiegelt eine b3d-Datei an der z-Achse. Ein vorhandenes ZIEL wird erst\n"
         "ersetzt, wenn das neue ganz geschrieben ist. »-« als QUELLE ist die\n"
         "Standardeingabe, als ZIEL die Standardausgabe. Nach »--« ist jedes\n"
         "Argument ein Name.\n"
         "Fehler werden als eine Zeile auf der Standardfehlerausgabe gemeldet:\n"
         "  b3d-mirror: NAME: TEXT (Fehler NNN)\n"
         "\n"
         "Exit-Status:\n"
         "  0            die ganze Quelle ist gespiegelt\n"
         "  1            falscher Aufruf, oder kein Terminal für den Dialog\n"
         "  2 bis 6      Datei nicht gefunden (2), Pfad nicht gefunden (3),\n"
         "               zu viele offene Dateien (4), Zugriff verweigert (5),\n"
         "               ungültiges Handle (6)\n"
         "  101          Datenträger voll\n"
         "  150 bis 181  Gerätefehler: schreibgeschützt (150), nicht bereit (152),\n"
         "               Schreibfehler (160), allgemeiner Fehler (162)\n"
         "  255          im Dialog abgebrochen (Strg+C)\n"
         "Ohne Dialog beenden SIGINT, SIGTERM und SIGHUP das Programm sofort.\n";
}

void PutUsageProblem(TextSink& sink, const CommandLine& line) {
  if (line.unknown_option != nullptr) {
    PutText(sink, "b3d-mirror: unbekannte Option: ");
    PutShownName(sink, line.unknown_option);
  } else {
    char digits[10];
    PutText(sink, "b3d-mirror: QUELLE und ZIEL erwartet, aber ");
    sink.Put(digits, PutDecimal(static_cast<unsigned>(line.names), digits));
    PutText(sink, line.names == 1 ? " Name angegeben" : " Namen angegeben");
  }
  PutText(sink, "\n");
}

const char* VersionLine() { return "b3d-mirror " B3D_VERSION " (MIT-Lizenz)\n"; }

}  // namespace b3d
