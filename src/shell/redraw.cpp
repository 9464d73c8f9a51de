/*
 * Gathers the view, mesh positions, proxy corners, grid and selection into one scene and passes it
 * to the scene drawing; the state is only read.
 */
#include "shell/redraw.h"

#include "shell/modeller_state.h"

namespace {

GridSelection selectionOf(const ModellerState& state) {
  GridSelection selection;
  // In a mode other than Patch or Node the highlight keeps its default, while the selected indices
  // are still passed on.
  if (state.editMode == EditMode::Patch) selection.highlight = Highlight::Patch;
  if (state.editMode == EditMode::Node) selection.highlight = Highlight::Node;
  selection.patch = state.selectedPatch;
  selection.col = state.selectedCol;
  selection.row = state.selectedRow;
  return selection;
}

}  // namespace

Scene sceneOf(const ModellerState& state) {
  return Scene{state.view, state.mesh.geometry.positions, state.mesh.proxy.corners, state.grid,
               selectionOf(state)};
}

void redraw(const ModellerState& state, Screen& screen, std::int16_t style) {
  redrawScene(screen, sceneOf(state), style);
}

void redraw(const ModellerState& state, Screen& screen) { redraw(state, screen, state.gridStyle); }
