// ffd-modeler: the modeller in a desktop window. Reads no command line; ends
// through the quit confirmation, or at once with a one-line message when no
// window can be opened or a failure ends the program.
#include <iostream>

#include "screen/screen.h"
#include "screen/sdl_backend.h"
#include "shell/modeller_program.h"
#include "shell/modeller_state.h"

int main() {
  SdlBackendResult opened = openSdlBackend();
  if (opened.backend == nullptr) {
    std::cerr << "ffd-modeler: cannot open a window (" << opened.error
              << "); use ffd-replay for headless runs.\n";
    return 1;
  }
  Screen screen(*opened.backend);
  ModellerState state = createModellerState();
  try {
    runModeller(state, screen);
  } catch (const InputEnded&) {
    // A window's keyboard never ends; should it, the program stops where it stands.
  } catch (const ProgramFailure& failure) {
    std::cerr << failure.message << "\n";
    return 1;
  }
  return 0;
}
