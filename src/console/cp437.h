#pragma once

#include <cstdint>

namespace b3d {

/// The code page 437 glyph of `code`, as a Unicode code point.
uint32_t Cp437Glyph(uint8_t code);
/// `code_point` where one of the 256 glyphs is it, otherwise `?`: the PC's
/// font has no other.
uint32_t Cp437Shown(uint32_t code_point);

}  // namespace b3d
