#include "host/win32/arguments.h"

#include <windows.h>

namespace b3d::host {
namespace {

// A Windows command line has at most 32767 UTF-16 units; each becomes at
// most 3 bytes of UTF-8 (a pair of surrogates, 4), and each argument takes
// at least one unit and a blank.
constexpr int kLineUnits = 32768;
constexpr int kMaxArguments = kLineUnits / 2 + 1;
char g_text[3 * kLineUnits + kMaxArguments];
const char* g_arguments[kMaxArguments + 1];

}  // namespace

const char* const* Utf8Arguments(int count, const wchar_t* const* arguments) {
  if (count > kMaxArguments) count = kMaxArguments;
  int used = 0;
  for (int i = 0; i < count; ++i) {
    int room = static_cast<int>(sizeof g_text) - used - 1;
    int length = room > 0 ? WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, g_text + used, room,
                                                nullptr, nullptr)
                          : 0;
    if (length <= 0) {
      g_text[used] = '\0';
      length = 1;
    }
    g_arguments[i] = g_text + used;
    used += length;  // the length counts the NUL
  }
  g_arguments[count] = nullptr;
  return g_arguments;
}

}  // namespace b3d::host
