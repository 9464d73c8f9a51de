// The lattice load and save: a name ending in .ffdl at the load or the save
// prompt reads or writes the control grid (deform/lattice_file.h) instead of
// the mesh. A load replaces the grid's nodes, its scales and the mesh centre
// it was built on, as if every node had been edited, and keeps the mesh; a
// file that is not a valid lattice is refused with a message and changes
// nothing. Neither changes meshFileName, so the save prompt still offers the
// mesh's name. ffd-apply places its lattice through the same function.
#pragma once

#include <string>

#include "deform/lattice_file.h"

class FileCalls;
class Screen;
struct ModellerState;

// The fit of the state's mesh: a model file's (the frame its world
// coordinates are fitted into), the identity for a RAW file.
[[nodiscard]] ModelFit meshFitOf(const ModellerState& state);

// Puts `lattice` onto the state's mesh. Fitted frame: the nodes, both scales
// and the mesh centre are the lattice's, numbers as they stand. Model frame:
// when the mesh's fit is not the lattice's, the mesh is first moved into the
// lattice's fit (each world coordinate w becomes ((w x s + c) - c') / s' in
// double, rounded once, with (c, s) the mesh's fit and (c', s') the
// lattice's) and takes that fit, so that the lattice sits at the same place
// of the model's own coordinates; a RAW mesh has no fit to change and is
// refused. Returns "" or the message (then nothing changed).
[[nodiscard]] std::string placeLatticeOnMesh(ModellerState& state, const LatticeRecord& lattice,
                                             const std::string& name);

// Reads the lattice file `name`. `failure` is "" or the message for the prompt
// line ("NAME is not a lattice file: line 3: not a number", or a file message).
struct LatticeFileRead {
  std::string failure;
  std::string reason;  // the failure without the name and uncut, for a program's error stream
  LatticeRecord lattice;
};
[[nodiscard]] LatticeFileRead readLatticeFile(const std::string& name, FileCalls& files);

// l with a lattice name: reads and places the lattice, redraws, and shows the
// failure on the prompt line.
void loadLatticeCommand(ModellerState& state, Screen& screen, const std::string& name,
                        FileCalls& files);

// s with a lattice name: asks "Lattice in [F]itted or (M)odel coordinates"
// (M or m: the model frame with the mesh's fit, anything else the fitted
// frame) and writes the lattice to `name` (the file is replaced only when
// every byte is written). Returns "" or the failure message.
[[nodiscard]] std::string saveLatticeFile(ModellerState& state, Screen& screen,
                                          const std::string& name, FileCalls& files);
