// ffd-modeler in a web page: the modeller on the page's canvas (see
// web/page.js). The page is told when the program ends, after the quit
// confirmation or with the message of a failure that ends it.
#include <memory>

#include "screen/backend.h"
#include "screen/screen.h"
#include "screen/web_backend.h"
#include "shell/modeller_program.h"
#include "shell/modeller_state.h"

int main() {
  std::unique_ptr<Backend> backend = openWebBackend();
  Screen screen(*backend);
  ModellerState state = createModellerState();
  try {
    runModeller(state, screen);
  } catch (const InputEnded&) {
    // The page's keyboard never ends; should it, the program stops where it stands.
  } catch (const ProgramFailure& failure) {
    reportProgramEnd(failure.message);
    return 1;
  }
  reportProgramEnd({});
  return 0;
}
