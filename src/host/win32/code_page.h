#pragma once

#include <cstdint>

namespace b3d::host {

/// The program's texts are UTF-8. A pipe or a file gets them in the
/// console's output code page (850 on a German Windows), as cmd's `type`
/// and `more` show them; the console itself gets UTF-16.
/// `page` 0 (no console) or 65001 (UTF-8) takes the bytes as they are.
inline bool PassesUnchanged(unsigned page) { return page == 0 || page == 65001; }

/// As much of `bytes` as fits, never a UTF-8 sequence cut in two, turned
/// into code page `page` at `out` (room for `capacity` bytes); a character
/// the page lacks becomes '?'. Returns the bytes written and sets `taken`
/// to the bytes of `bytes` they stand for; -1 when the page is unknown.
int ToCodePage(const uint8_t* bytes, int count, unsigned page, char* out, int capacity, int& taken);

}  // namespace b3d::host
