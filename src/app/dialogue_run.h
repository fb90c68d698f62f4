#pragma once

namespace b3d {

/// The dialogue on the terminal: it explains, asks for the source and the
/// target, mirrors and says "Fertig.". Ends the process: 0, the error
/// number with its report, 255 for a stop, or 1 without a terminal.
[[noreturn]] void RunDialogue();

}  // namespace b3d
