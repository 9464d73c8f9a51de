// ModellerState: the one record of all the modeller's state (view, mesh,
// grid, mode, selection, file name, last key, undo history), created once at
// start-up and passed explicitly to every command.
#pragma once

#include <cstdint>
#include <string>

#include "deform/control_grid.h"
#include "geometry/object_transform.h"
#include "geometry/point3.h"
#include "shell/edit_mode.h"
#include "shell/mesh_record.h"
#include "shell/undo_history.h"
#include "view/view.h"

// A grid rebuild (load, W) leaves selectedPatch at 3, the last patch it builds.
inline constexpr std::int16_t patchAfterGridRebuild = 3;

struct ModellerState {
  // The view the view keys set up, the zoom scales and the scene is drawn
  // through; the panel's world limits are its.
  View view{};
  MeshRecord mesh;             // empty until a load
  std::string meshFileName;    // never empty after creation
  Point3 meshCentre;           // midpoint of the last loaded mesh's bounding box, world
  ControlGrid grid;            // holds gridScale and frozenGridScale too
  std::int16_t gridStyle = 0;  // 0 none, 1 node circles, 2 patch sheets, 3 full lattice
  EditMode editMode = EditMode::None;
  std::int16_t selectedPatch = 0;  // 0..3
  std::int16_t selectedCol = 0;    // 0..3
  std::int16_t selectedRow = 0;    // 0..3
  ObjectTransform objectTransform;
  // The last command key; the R, T, S and W commands keep their axis answer
  // here and the quit confirmation its answer, as the command loop reads it.
  std::string lastKey;
  UndoHistory undo;  // the steps Ctrl+Z takes back and Ctrl+Y brings again
};

// editMode None, meshFileName "-none-", gridStyle 3,
// everything else zero or empty.
ModellerState createModellerState();
