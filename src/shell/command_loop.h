// The command loop: polls for one key at a time, runs the command that the key
// table binds to it (a key bound to nothing beeps), and ends only through the
// quit confirmation. The commands that are neither editing, file nor zoom
// commands are here too: redraw, clear, the view presets, the patch and node
// selections, object mode, the grid style, the quit confirmation, and undo
// (Ctrl+Z) and redo (Ctrl+Y, Ctrl+Shift+Z) through the undo history
// (undo_history.h), which the loop fills around each command that may change
// the mesh or the lattice.
#pragma once

class Screen;
struct ModellerState;

// Runs until the quit is confirmed; `lastKey` is emptied on entry. A file
// dropped on the window while no prompt is open is opened by openMeshFile
// (file_commands.h).
void runCommandLoop(ModellerState& state, Screen& screen);
