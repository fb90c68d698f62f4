#pragma once

#include <cstdint>

namespace b3d {

/// The code page 437 glyph of `code`, as a Unicode code point.
uint32_t Cp437Glyph(uint8_t code);
/// Writes `code_point` as UTF-8 to `out` (room for 4); returns the count.
int EncodeUtf8(uint32_t code_point, uint8_t* out);

}  // namespace b3d
