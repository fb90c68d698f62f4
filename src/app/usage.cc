/*
 * Holds the help for both platforms and words the complaint about a wrong command line. The help
 * is put together while compiling: shared pieces and each platform's own lines are joined into one
 * constant array, and at run time only the matching one is picked. The complaint goes piece by
 * piece into the caller's sink, which is not flushed here, so more text can follow in the same
 * write.
 */
#include "app/usage.h"

#include <array>
#include <cstddef>

#include "text/decimal.h"

#ifndef B3D_VERSION
#error "B3D_VERSION must name the version, as the build sets it"
#endif

namespace b3d {
namespace {

// The parts joined into one text when the program is built.
template <size_t... kSizes>
constexpr std::array<char, (kSizes + ...) - sizeof...(kSizes) + 1> Join(const char (&... parts)[kSizes]) {
  // Each size counts its part's NUL, so those are taken off and one is put back: "ab" and "c" have
  // sizes 3 and 2, and 3 + 2 - 2 + 1 = 4 holds "abc" and its NUL.
  std::array<char, (kSizes + ...) - sizeof...(kSizes) + 1> text{};
  size_t used = 0;
  auto append = [&](const char* part, size_t size) {
    // Stops one short of the size: a part's NUL copied along would end the text early.
    for (size_t i = 0; i + 1 < size; ++i) text[used++] = part[i];
  };
  (append(parts, kSizes), ...);
  text[used] = '\0';
  return text;
}

constexpr char kForms[] =
    "Aufruf: b3d-mirror                 fragt im Dialog nach Quelle und Ziel\n"
    "        b3d-mirror [--] QUELLE ZIEL\n"
    "                                   spiegelt QUELLE nach ZIEL, ohne Dialog\n"
    "        b3d-mirror [--] NAME       spiegelt NAME daneben, als NAME_gespiegelt\n";
constexpr char kWhat[] =
    "\n"
    "Spiegelt eine b3d- oder CSV-Datei an der z-Achse. Ist QUELLE ein Ordner,\n"
    "kommt jedes Objekt darin gespiegelt an dieselbe Stelle unter ZIEL und\n"
    "jede andere Datei als Kopie. Ein vorhandenes ZIEL wird erst ersetzt, wenn\n"
    "das neue ganz geschrieben ist. »-« als QUELLE ist die Standardeingabe, als\n"
    "ZIEL die Standardausgabe. Nach »--« ist jedes Argument ein Name.\n";
// Breaks off after status 0 because the line for status 1 differs by platform; each Join puts its
// own there before kFileErrors goes on with 2.
constexpr char kReport[] =
    "Fehler werden als eine Zeile auf der Standardfehlerausgabe gemeldet:\n"
    "  b3d-mirror: NAME: TEXT (Fehler NNN)\n"
    "\n"
    "Exit-Status:\n"
    "  0            die ganze Quelle ist gespiegelt\n";
constexpr char kFileErrors[] =
    "  2 bis 6      Datei nicht gefunden (2), Pfad nicht gefunden (3),\n"
    "               zu viele offene Dateien (4), Zugriff verweigert (5),\n"
    "               ungültiges Handle (6)\n"
    "  101          Datenträger voll\n"
    "  150 bis 181  Gerätefehler: schreibgeschützt (150), nicht bereit (152),\n"
    "               Schreibfehler (160), allgemeiner Fehler (162)\n";

// The dialogue runs on a terminal, broken off with the interrupt key; the
// command-line form ends by the signal.
constexpr auto kLinuxUsage = Join(
    kForms, "        b3d-mirror --help | --version\n", kWhat, kReport,
    "  1            falscher Aufruf, oder kein Terminal für den Dialog\n", kFileErrors,
    "  255          im Dialog abgebrochen (Strg+C)\n"
    "Ohne Dialog beenden SIGINT, SIGTERM und SIGHUP das Programm sofort.\n");

// The dialogue runs on the console, broken off with Ctrl-C or Ctrl-Break;
// the command-line form ends as Windows' own programs end on those.
constexpr auto kWindowsUsage = Join(
    kForms, "        b3d-mirror --help | /? | --version\n", kWhat,
    "Auf das Programm gezogene Dateien und Ordner werden je daneben gespiegelt.\n",
    kReport,
    "  1            falscher Aufruf, oder keine Konsole für den Dialog\n", kFileErrors,
    "  255          im Dialog abgebrochen (Strg+C, Strg+Pause), oder das\n"
    "               Fenster wurde geschlossen\n"
    "Ohne Dialog beenden Strg+C und Strg+Pause das Programm sofort, mit\n"
    "0xC000013A (in cmd -1073741510).\n");

}  // namespace

const char* UsageText(host::PlatformKind platform) {
  return platform == host::PlatformKind::kWindows ? kWindowsUsage.data() : kLinuxUsage.data();
}

void PutUsageProblem(TextSink& sink, const CommandLine& line) {
  // An unknown option is told first, then a refused name; the number of names is told only when
  // neither pointer is set.
  if (line.unknown_option != nullptr) {
    PutText(sink, "b3d-mirror: unbekannte Option: ");
    PutShownName(sink, line.unknown_option);
  } else if (line.refused_name != nullptr) {
    PutText(sink, "b3d-mirror: ");
    PutShownName(sink, line.refused_name);
    PutText(sink, ": als einzelner Name nicht möglich");
  } else {
    // Ten digits hold the largest 32-bit value, 4294967295; no NUL is needed, as Put is given the
    // length.
    char digits[10];
    PutText(sink, "b3d-mirror: QUELLE und ZIEL erwartet, aber ");
    sink.Put(digits, PutDecimal(static_cast<unsigned>(line.names), digits));
    PutText(sink, line.names == 1 ? " Name angegeben" : " Namen angegeben");
  }
  PutText(sink, "\n");
}

// The compiler joins these literals, so B3D_VERSION must itself be a quoted string.
const char* VersionLine() { return "b3d-mirror " B3D_VERSION " (MIT-Lizenz)\n"; }

}  // namespace b3d
