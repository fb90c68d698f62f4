#pragma once

// Alt and modified keys as a Linux terminal sends them, each in one read,
// and the keys they are. One table for the key decoder's test and for the
// program on a pseudo-terminal, where each is typed into a name.
#include <string>
#include <vector>

namespace b3d::testing {

inline constexpr int kAltKeyNone = 256;  // a key without a code
inline constexpr int kAltKeyEsc = 27;

struct AltKeyCase {
  const char* what;
  std::string bytes;
  std::vector<int> keys;
};

inline const std::vector<AltKeyCase>& AltKeyCases() {
  const int none = kAltKeyNone;
  static const std::vector<AltKeyCase> cases = {
      {"Alt+x", "\x1bx", {none}},
      {"Alt+Shift+X", "\x1bX", {none}},
      {"Alt+[ alone", "\x1b[", {none}},
      {"Alt+O alone", "\x1bO", {none}},
      {"Alt+Backspace", "\x1b\x7f", {none}},
      {"Alt+a UTF-8 character, counted whole", "\x1b\xc3\xa4", {none}},
      {"Alt+a three-byte character", "\x1b\xe2\x82\xac", {none}},
      {"Alt+a four-byte character", "\x1b\xf0\x9d\x84\x9e", {none}},
      {"Alt+a byte of no UTF-8 character", "\x1b\xa4", {none}},
      {"Alt+a cut UTF-8 character, then a key", "\x1b\xc3x", {none, 'x'}},
      {"Ctrl+Up", "\x1b[1;5A", {none}},
      {"Alt+Shift+Right", "\x1b[1;4C", {none}},
      {"Ctrl+Shift+Delete", "\x1b[3;6~", {none}},
      {"Ctrl+Enter as modifyOtherKeys sends it", "\x1b[27;5;13~", {none}},
      {"Ctrl+a as a CSI u key", "\x1b[97;5u", {none}},
      {"Shift+F2 in SS3 form", "\x1bO1;2Q", {none}},
      {"Ctrl+F1 in SS3 form", "\x1bO5P", {none}},
      {"Alt+Enter", "\x1b\r", {none}},
      {"Alt+Tab", "\x1b\t", {none}},
      {"Alt+Ctrl-Z", "\x1b\x1a", {none}},
      {"Alt+Esc", "\x1b\x1b", {none}},
      {"Alt+Up in rxvt", "\x1b\x1b[A", {none}},
      {"Alt+F1 in rxvt", "\x1b\x1bOP", {none}},
      {"Alt+Ctrl+Up in rxvt", "\x1b\x1b[1;5A", {none}},
      {"Alt+Esc, then x", "\x1b\x1bx", {none, 'x'}},
      {"Alt+Esc, then Alt+Up in rxvt", "\x1b\x1b\x1b[A", {none, none}},
  };
  return cases;
}

/// What a name becomes when `keys` are typed behind `before`: Esc empties
/// it, keys without a code leave no trace, characters are appended.
inline std::string NameAfterKeys(const std::string& before, const std::vector<int>& keys) {
  std::string name = before;
  for (int key : keys) {
    if (key == kAltKeyEsc) {
      name.clear();
    } else if (key >= 32 && key <= 255) {
      name += static_cast<char>(key);
    }
  }
  return name;
}

}  // namespace b3d::testing
