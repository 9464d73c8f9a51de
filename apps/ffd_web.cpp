// ffd-modeler in a web page: the modeller on the page's canvas (see
// web/page.js). The page is told when the program has ended.
#include <memory>

#include "backends/web_backend.h"
#include "meshio/assimp_format_list.h"
#include "screen/backend.h"
#include "screen/screen.h"
#include "shell/modeller_program.h"
#include "shell/modeller_state.h"

int main() {
  std::unique_ptr<Backend> backend = openWebBackend();
  announceModelExtensions(assimpReadExtensions());
  Screen screen(*backend);
  ModellerState state = createModellerState();
  // The page's keyboard never ends; should it, the program stops where it stands.
  if (runModeller(state, screen) == RunEnd::Quit) reportProgramEnd();
  return 0;
}
