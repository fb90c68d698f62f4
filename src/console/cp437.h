#pragma once

#include <cstdint>

namespace b3d {

/// The code page 437 glyph of `code`, as a Unicode code point.
uint32_t Cp437Glyph(uint8_t code);

}  // namespace b3d
