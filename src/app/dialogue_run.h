#pragma once

#include <cstdint>

namespace b3d {

/// The dialogue on the terminal: it explains, asks for the source and the
/// target, mirrors and says "Fertig.". Returns the exit code: 0, the error
/// number with its report, 255 for a stop, or 1 without a terminal.
uint8_t RunDialogue();

}  // namespace b3d
