// The load and save commands: their prompts, Info text and progress counter
// around the pure RAW format code. A failure never ends the program: the
// command shows its message on the prompt line after its redraw.
#pragma once

#include <string>

class FileCalls;
class Screen;
struct ModellerState;

// l: loadRawFile, then, unless it failed, the grid rebuilt around the mesh
// centre (every node and patch edit is lost, selectedPatch becomes 3); then
// the redraw, the Info rows and the failure message. A failed load changes
// nothing in the state; an empty answer keeps the mesh but rebuilds the grid.
void loadCommand(ModellerState& state, Screen& screen);
// s: saveRawFile, the redraw and the failure message.
void saveCommand(ModellerState& state, Screen& screen);

// Prompt "RAW Data FileName" on the prompt line. An empty answer changes
// nothing. A failed load changes nothing. On success the mesh, triangleCount,
// meshFileName and meshCentre are the file's, both grid scales (1, 1, 1), and
// the triangle count line is written. Returns the failure message, or "" on
// success or an empty answer.
[[nodiscard]] std::string loadRawFile(ModellerState& state, Screen& screen);
// "Save As [name]" and an empty prompt; an empty answer saves under
// meshFileName, any other answer becomes meshFileName. The progress counter
// shows 3t - 2 for each triangle t. A failed save leaves the file on disk as
// it was. Returns the failure message or "".
[[nodiscard]] std::string saveRawFile(ModellerState& state, Screen& screen);

// The same with the file system calls given (tests inject faults through
// them); the forms above use the operating system's.
[[nodiscard]] std::string loadRawFile(ModellerState& state, Screen& screen, FileCalls& files);
[[nodiscard]] std::string saveRawFile(ModellerState& state, Screen& screen, FileCalls& files);
