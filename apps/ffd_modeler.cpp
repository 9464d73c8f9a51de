// ffd-modeler: the modeller in a desktop window.
//   ffd-modeler [FILE]    (or --help, --version)
// FILE is opened as if typed at the load prompt before the first key. Ends
// through the quit confirmation, or at once with a one-line message when no
// window can be opened or a failure ends the program.
#include <iostream>
#include <string>
#include <vector>

#include "backends/sdl_backend.h"
#include "meshio/text_file.h"
#include "screen/screen.h"
#include "shell/modeller_program.h"
#include "shell/modeller_state.h"

int main(int argc, char** argv) {
  letWritesFailPastTheFileSizeLimit();  // a save past ulimit -f is "Disk full"
  std::string startFile;
  if (const auto status = readModelerCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                                 std::cout, std::cerr, startFile)) {
    return *status;
  }
  SdlBackendResult opened = openSdlBackend();
  if (opened.backend == nullptr) {
    std::cerr << "ffd-modeler: cannot open a window (" << opened.error
              << "); use ffd-replay for headless runs.\n";
    return 1;
  }
  Screen screen(*opened.backend);
  ModellerState state = createModellerState();
  // A window's keyboard never ends; should it, the program stops where it stands.
  runModeller(state, screen, startFile);
  return 0;
}
