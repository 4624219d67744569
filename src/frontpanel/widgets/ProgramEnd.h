#pragma once

// Ends the program at once with exit status 0: Delete on a screen, Alt on a
// focused item. The panel's service starts it again after any exit.
[[noreturn]] void endProgram();
