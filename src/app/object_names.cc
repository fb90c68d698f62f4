#include "app/object_names.h"

#include <cstring>

namespace b3d {
namespace {

// What the twin's name adds.
constexpr char kTwinMark[] = "_gespiegelt";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Whether `name` ends in `ending` (lower case, with its dot), in any case.
bool EndsIn(const char* name, int length, const char* ending) {
  int size = static_cast<int>(std::strlen(ending));
  if (length < size) return false;
  for (int i = 0; i < size; ++i) {
    if (Lower(name[length - size + i]) != ending[i]) return false;
  }
  return true;
}

// Where the last part of `name` begins.
int LastPartStart(const char* name, int length, host::PlatformKind platform) {
  int start = length;
  while (start > 0 && !IsPathSeparator(name[start - 1], platform)) --start;
  return start;
}

bool Is(const char* part, int length, const char* word) {
  return length == static_cast<int>(std::strlen(word)) && std::memcmp(part, word, static_cast<size_t>(length)) == 0;
}

}  // namespace

NameEnding EndingOf(const char* name, int length) {
  if (EndsIn(name, length, ".b3d")) return NameEnding::kB3d;
  if (EndsIn(name, length, ".csv")) return NameEnding::kCsv;
  if (EndsIn(name, length, ".animated")) return NameEnding::kAnimated;
  return NameEnding::kOther;
}

bool IsDirectXName(const char* name, int length) { return EndsIn(name, length, ".x"); }

bool IsPathSeparator(char c, host::PlatformKind platform) {
  return c == '/' || (c == '\\' && platform == host::PlatformKind::kWindows);
}

int OneNameLength(const char* name, int length, host::PlatformKind platform) {
  if (Is(name, length, "-")) return 0;
  // cmd hands `"C:\Bahnhof\"` over as `C:\Bahnhof"`: the backslash took the
  // quote for a character. No Windows name holds a '"'.
  bool windows = platform == host::PlatformKind::kWindows;
  while (length > 0 && (IsPathSeparator(name[length - 1], platform) || (windows && name[length - 1] == '"'))) {
    --length;
  }
  int start = LastPartStart(name, length, platform);
  const char* last = name + start;
  int last_length = length - start;
  if (last_length == 0 || Is(last, last_length, ".") || Is(last, last_length, "..")) return 0;
  // A drive alone ("C:", "C:\") is no entry of a folder either.
  if (platform == host::PlatformKind::kWindows && start == 0 && last_length == 2 && last[1] == ':') return 0;
  return length;
}

int TwinName(const char* name, int length, bool folder, host::PlatformKind platform, char* out,
             int capacity) {
  int stem = length;
  if (!folder) {
    int start = LastPartStart(name, length, platform);
    for (int i = length - 1; i >= start; --i) {
      if (name[i] == '.') {
        stem = i;
        break;
      }
    }
  }
  int mark = static_cast<int>(sizeof kTwinMark) - 1;
  if (length + mark + 1 > capacity) return -1;
  std::memcpy(out, name, static_cast<size_t>(stem));
  std::memcpy(out + stem, kTwinMark, static_cast<size_t>(mark));
  std::memcpy(out + stem + mark, name + stem, static_cast<size_t>(length - stem));
  out[length + mark] = '\0';
  return length + mark;
}

PartPlace PlaceOfPart(const char* part, int length, int depth) {
  if (IsDirectXName(part, length)) return PartPlace::kDirectX;
  auto separates = [](char c) { return c == '/' || c == '\\'; };
  if (length > 0 && separates(part[0])) return PartPlace::kOutside;
  if (length > 1 && part[1] == ':') return PartPlace::kOutside;  // a drive
  int level = depth;
  for (int start = 0; start < length;) {
    int end = start;
    while (end < length && !separates(part[end])) ++end;
    int size = end - start;
    if (size == 2 && part[start] == '.' && part[start + 1] == '.') {
      if (--level < 0) return PartPlace::kOutside;
    } else if (size > 0 && !(size == 1 && part[start] == '.')) {
      // A folder name, or the file's own: the level only counts on the way up.
      if (end < length) ++level;
    }
    start = end + 1;
  }
  return PartPlace::kInTree;
}

}  // namespace b3d
