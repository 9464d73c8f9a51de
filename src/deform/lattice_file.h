// Lattice files (.ffdl): the control grid as a short text of its own, apart
// from any mesh, so one lattice can deform many meshes. The text holds a
// version line, the frame its numbers are given in, the box the grid was built
// on (the mesh centre, the grid scale and the frozen scale) and the 64 live
// nodes; every float is written in the RAW print form when that reads back to
// the same bits, else with the 8 or 9 significant digits that do, so a
// written lattice reads back bit for bit. Pure text in and out: no file, no
// screen. docs/lattice_files.md describes the format for users.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "deform/control_grid.h"
#include "geometry/model_fit.h"
#include "geometry/point3.h"

// The frame a lattice file gives its numbers in.
enum class LatticeFrame {
  // The modeller's world coordinates: for a model file the box-fitted frame
  // (its bounding box centred at the origin, largest half-extent 1), so the
  // lattice sits on any mesh as it sat on the one it was made on; for a RAW
  // file, which is never fitted, the file's own coordinates.
  Fitted,
  // The same world numbers together with the fit of the model they were made
  // on: model coordinates = world x fit.scale + fit centre. Loaded onto
  // another model the mesh is moved into that fit, so the lattice stays at
  // one place in the model's own space.
  Model,
};

// One lattice as the file holds it. Points are world coordinates (see frame).
struct LatticeRecord {
  LatticeFrame frame = LatticeFrame::Fitted;
  ModelFit fit;      // Model frame: model units per world unit and centre in model units
  Point3 centre;     // the mesh centre the grid was built around (world)
  Point3 gridScale;  // half-size of the unedited grid box, world units
  Point3 boxScale;   // the frozen scale: half-size of the deformation box, world units
  std::array<Point3, 64> nodes{};  // node (col, row, patch) at col + 4 row + 16 patch, world
};

// True when the name ends in ".ffdl", in any case.
[[nodiscard]] bool isLatticeFileName(std::string_view name);

// The lattice of a grid: its 64 live nodes, gridScale and frozenGridScale,
// and `meshCentre` (world coordinates), in the Fitted frame.
[[nodiscard]] LatticeRecord latticeOfGrid(const ControlGrid& grid, Point3 meshCentre);

// Puts `lattice` into the grid: the 64 live nodes, gridScale and
// frozenGridScale, and sets `meshCentre` to its centre, all world
// coordinates, numbers as they stand. The frame is the
// caller's business (a Model lattice is placed once the mesh is in its fit).
void placeLattice(const LatticeRecord& lattice, ControlGrid& grid, Point3& meshCentre);

// The text of a lattice file (lines end in CR LF), numbers as the record
// holds them (world coordinates, the fit in model units). Every number is finite.
[[nodiscard]] std::string latticeFileText(const LatticeRecord& lattice);

// What reading a text gave: `failure` is "" or a short reason with its line
// ("line 3: not a number"); on failure `lattice` is meaningless.
struct LatticeRead {
  std::string failure;
  LatticeRecord lattice;
};

// Reads a lattice file's text. Refused: another first line, an unknown frame,
// a missing, repeated or unknown line, a node index outside 0..3, an item
// that is not a number, a number beyond the float range, a negative scale, a
// model fit whose scale is not positive, anything after the last number of a
// line. Blank lines are ignored; lines may end in CR LF or LF.
[[nodiscard]] LatticeRead readLatticeText(std::string_view text);

// A lattice file is small; a text longer than this is refused unread.
inline constexpr std::size_t maxLatticeFileBytes = 65536;

// The number text (sign character and body, as formatFloat writes it) of a
// finite float that numberValue reads back to the same bits: formatFloat's
// 7 digits when they do, else 8 or 9 significant digits in the same layout;
// negative zero is "-0".
[[nodiscard]] std::string exactFloatText(float value);
// The same for a finite double: the fewest significant digits (at most 17)
// that read back to the same bits, in the same layout.
[[nodiscard]] std::string exactDoubleText(double value);
