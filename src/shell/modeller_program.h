// The program entry shared by ffd-modeler and ffd-replay: start-up, then the
// command loop until the quit is confirmed.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class Screen;
struct ModellerState;

// How a run of the modeller ended.
enum class RunEnd {
  Quit,        // the quit was confirmed (screen.programEnded())
  InputEnded,  // no key will ever come again: the run stopped where it stood
};

// Start-up on `screen` into `state` (created by the caller with
// createModellerState): the screen in graphics mode, the separator line, the
// menu panel, view 0 set up and applied, the drawing area cleared; then the
// command loop until the quit is confirmed or the input ends. A `startFile`
// other than "" is opened (openMeshFile) before the first key.
RunEnd runModeller(ModellerState& state, Screen& screen, const std::string& startFile = "");

// The command line of ffd-modeler (without the program name): [FILE],
// --help, --version. Returns the exit status when the program is to end at
// once: 0 after the help or the version on `out`, 2 after a usage error and
// the usage on `err`. Otherwise nothing, with `startFile` set to FILE ("" when
// none is given).
std::optional<int> readModelerCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                          std::ostream& err, std::string& startFile);
