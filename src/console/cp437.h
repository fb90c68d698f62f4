#pragma once

#include <cstdint>

namespace b3d {

/// The code page 437 glyph of `code` as a NUL-terminated UTF-8 text: one to
/// three bytes, one cell on the screen.
const char* Cp437Glyph(uint8_t code);

}  // namespace b3d
