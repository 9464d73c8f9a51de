// The undo history: one step for each command that changed the mesh or the
// lattice (a load, an object, node or patch edit, W, the freeze, F, a lattice
// load), holding only what that command changed, so that an undo puts the
// state back bit for bit and a redo brings the command's result again. View
// commands and the selections are no steps, and a command that changed
// nothing (a refused answer, a failed load, an edit undone for overflow) is
// none either. A new step drops the steps undone before it. The history is
// bounded by a number of steps and of bytes; the oldest steps go first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "deform/control_grid.h"
#include "geometry/model_fit.h"
#include "geometry/point3.h"
#include "shell/edit_mode.h"
#include "shell/kept_positions.h"
#include "shell/mesh_record.h"

struct ModellerState;

// The bound of the history: at most this many steps and about this many
// bytes of kept positions, meshes and lattices (1 GiB: the positions of four
// meshes of the largest size, 20 million vertices). Beside them it keeps the
// memory of one more copy of the positions for reuse (undo_history.h, spare).
inline constexpr std::size_t maxUndoSteps = 100;
inline constexpr std::size_t maxUndoBytes = std::size_t{1} << 30;

// The lattice as a step keeps it: the grid (nodes, patch triples, both
// scales) and the mesh centre it was built around (world coordinates).
struct LatticeSide {
  ControlGrid grid;
  Point3 meshCentre;
};

struct SelectionSide {
  EditMode editMode = EditMode::None;
  std::int16_t selectedPatch = 0;
  std::int16_t selectedCol = 0;
  std::int16_t selectedRow = 0;
};

// One command's change. The small parts are kept as they were before and
// after the command ([0] and [1]); the big ones (positions, a whole mesh) are
// kept once, as the other side of the change: each undo and redo swaps them
// with the state's, which no command can change between the two without
// making a new step.
struct UndoStep {
  std::string name;           // as "Undone: NAME" says it: "F", "node edit", "load", ...
  std::uint64_t version = 0;  // the state's version once the step is done
  std::optional<std::array<LatticeSide, 2>> lattice;
  std::optional<std::array<SelectionSide, 2>> selection;
  std::optional<std::array<std::string, 2>> meshFileName;  // with a load
  bool swapsPositions = false;  // F, an object edit, a lattice load into the model's frame
  // The other side's world coordinates: all of them, or, when the command
  // moved few enough that their indices and positions take less than half
  // the room, those alone.
  KeptPositions positions;
  std::vector<std::uint32_t> movedIndices;
  std::vector<Point3> movedPositions;
  ModelFit fit;            // the other side's fit of a model mesh
  // F and the object edits turn the file's normals: the other side's, one
  // list for each mesh of the scene.
  bool swapsNormals = false;
  std::vector<std::vector<Point3>> normals;
  bool swapsMesh = false;  // a load: the other side's whole mesh record
  MeshRecord mesh;
  std::size_t bytes = 0;  // what the step holds
};

struct UndoHistory {
  std::deque<UndoStep> done;     // oldest first
  std::vector<UndoStep> undone;  // the next redo last
  std::size_t bytes = 0;         // of the steps done and undone
  std::size_t stepLimit = maxUndoSteps;
  std::size_t byteLimit = maxUndoBytes;
  // Every state a step leaves has its own version; version 0 is the start.
  std::uint64_t version = 0;
  std::uint64_t lastVersion = 0;   // the last version given out
  std::uint64_t baseVersion = 0;   // the version before the oldest step kept
  std::uint64_t savedVersion = 0;  // the version of the last save
  // While a command runs under the command loop: the mesh record or the
  // positions (and fit) the command replaced wholesale, handed over by
  // keepReplacedMesh and keepReplacedPositions, and the step's name when the
  // command names it itself.
  bool recording = false;
  std::optional<MeshRecord> replacedMesh;
  std::optional<std::pair<std::vector<Point3>, ModelFit>> replacedPositions;
  std::string stepName;
  // The positions of the last step dropped for the bound, whose memory the
  // next copy of as many positions reuses (at most one mesh's positions more
  // than the bound; a copy would need them anyway).
  KeptPositions spare;
};

// What a command may change, taken before it runs.
struct StepStart {
  LatticeSide lattice;
  SelectionSide selection;
  std::string meshFileName;
  bool positionsKept = false;
  KeptPositions positions;  // a copy, when the command may move the vertices
  std::vector<std::vector<Point3>> normals;  // the scene meshes' normals, with the positions
};

// Before a command that may change the mesh or the lattice; `mayMoveVertices`
// for F and the object edits, which change the positions in place.
[[nodiscard]] StepStart beginStep(ModellerState& state, bool mayMoveVertices);
// After it: a step named `name` (or the name the command gave) when
// anything changed, else nothing.
void endStep(ModellerState& state, StepStart start, std::string_view name);

// A command replacing the mesh record (a load) or the positions (a lattice
// load that moves the mesh) hands the old ones over; kept only while a step
// is recorded, otherwise dropped.
void keepReplacedMesh(ModellerState& state);
void keepReplacedPositions(ModellerState& state, std::vector<Point3> positions, ModelFit fit);
// Names the step of the running command (a lattice load under l).
void nameStep(ModellerState& state, std::string_view name);

// Takes back the last step, or brings back the last step undone; returns its
// name, or "" when there is none (nothing changes).
[[nodiscard]] std::string undoStep(ModellerState& state);
[[nodiscard]] std::string redoStep(ModellerState& state);

// A save wrote the state as it stands.
void markSaved(UndoHistory& history);
// True when the state is not the one last saved (or, before any save, the start).
[[nodiscard]] bool hasUnsavedEdits(const UndoHistory& history);
