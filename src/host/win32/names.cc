/*
 * Checks and rewrites UTF-16 names by plain character tests, with no call to Windows and no state
 * kept between calls. A name comes as a pointer and a length and needs no NUL, while the words and
 * prefixes it is compared with end in one. The trimming functions write no NUL either, so the
 * caller must go on with the length they return.
 */
#include "host/win32/names.h"

namespace b3d::host {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

bool StartsWith(const wchar_t* text, int length, const wchar_t* prefix) {
  int i = 0;
  for (; prefix[i] != L'\0'; ++i) {
    if (i == length || text[i] != prefix[i]) return false;
  }
  return true;
}

// `word` must be in capitals, as only `text` is folded. The length test at the end keeps "CONIN$"
// from matching "CON".
bool EqualsIgnoringCase(const wchar_t* text, int length, const wchar_t* word) {
  int i = 0;
  for (; word[i] != L'\0'; ++i) {
    if (i == length || Upper(text[i]) != word[i]) return false;
  }
  return i == length;
}

// `\\?\` or `\\.\`, with either kind of slash where Windows takes both.
int DevicePrefixLength(const wchar_t* name, int length) {
  if (length >= 4 && IsSeparator(name[0]) && IsSeparator(name[1]) &&
      (name[2] == L'?' || name[2] == L'.') && IsSeparator(name[3])) {
    return 4;
  }
  return 0;
}

}  // namespace

bool NameIsAcceptable(const wchar_t* name, int length) {
  int start = DevicePrefixLength(name, length);
  int part = 0;
  for (int i = start; i < length; ++i) {
    wchar_t c = name[i];
    // In `C:\a` the colon passes at index 1; in `\\?\C:\a`, where `start` is 4, it passes at 5.
    if (c == L':' && !(i == start + 1 && IsLetter(name[start]))) return false;
    part = IsSeparator(c) ? 0 : part + 1;
    if (part > kLongestPart) return false;
  }
  return true;
}

bool NamesDosDevice(const wchar_t* name, int length) {
  static const wchar_t* const kWords[] = {L"NUL", L"CON", L"PRN", L"AUX"};
  for (const wchar_t* device : kWords) {
    if (EqualsIgnoringCase(name, length, device)) return true;
  }
  // The length is tested first, so that `name[3]` is never read past a shorter name.
  if (length != 4 || name[3] < L'1' || name[3] > L'9') return false;
  return EqualsIgnoringCase(name, 3, L"COM") || EqualsIgnoringCase(name, 3, L"LPT");
}

int TrimDeviceColon(const wchar_t* name, int length) {
  if (length > 1 && name[length - 1] == L':' && NamesDosDevice(name, length - 1)) return length - 1;
  return length;
}

int TrimQuotes(wchar_t* name, int length) {
  // A lone quote is both first and last unit; without the length test it would give -1.
  if (length < 2 || name[0] != L'"' || name[length - 1] != L'"') return length;
  for (int i = 1; i < length - 1; ++i) name[i - 1] = name[i];
  return length - 2;
}

ConsoleName ConsoleNameOf(const wchar_t* name, int length) {
  if (EqualsIgnoringCase(name, length, L"CON")) return ConsoleName::kCon;
  if (EqualsIgnoringCase(name, length, L"CONIN$")) return ConsoleName::kConIn;
  if (EqualsIgnoringCase(name, length, L"CONOUT$")) return ConsoleName::kConOut;
  return ConsoleName::kNone;
}

const wchar_t* ConsoleDevice(ConsoleName name, bool target) {
  switch (name) {
    case ConsoleName::kCon:
      return target ? L"CONOUT$" : L"CONIN$";
    case ConsoleName::kConIn:
      return target ? nullptr : L"CONIN$";
    case ConsoleName::kConOut:
      return target ? L"CONOUT$" : nullptr;
    case ConsoleName::kNone:
      break;
  }
  return nullptr;
}

int MakeLongPath(const wchar_t* full, int length, wchar_t* out, int capacity) {
  const wchar_t* prefix = L"\\\\?\\";
  int skip = 0;
  // Tested before the share form, since these prefixes begin with two backslashes as well.
  if (StartsWith(full, length, L"\\\\?\\") || StartsWith(full, length, L"\\\\.\\")) {
    prefix = L"";
  } else if (StartsWith(full, length, L"\\\\")) {
    prefix = L"\\\\?\\UNC\\";
    // `\\server\share` loses its first two units and becomes `\\?\UNC\server\share`.
    skip = 2;
  }
  int used = 0;
  for (; prefix[used] != L'\0'; ++used) {
    if (used == capacity) return 0;
    out[used] = prefix[used];
  }
  // The 1 is for the NUL: `C:\a` needs 4 + 4 + 1 = 9 units. On failure `out` already holds the
  // prefix, without a NUL.
  if (used + (length - skip) + 1 > capacity) return 0;
  for (int i = skip; i < length; ++i) out[used++] = full[i];
  out[used] = L'\0';
  return used;
}

}  // namespace b3d::host
