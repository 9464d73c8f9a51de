#include "shell/redraw.h"

#include <cassert>
#include <cstddef>

#include "shell/modeller_state.h"

namespace {

GridSelection selectionOf(const ModellerState& state) {
  GridSelection selection;
  if (state.editMode == EditMode::Patch) selection.highlight = Highlight::Patch;
  if (state.editMode == EditMode::Node) selection.highlight = Highlight::Node;
  selection.patch = state.selectedPatch;
  selection.col = state.selectedCol;
  selection.row = state.selectedRow;
  return selection;
}

}  // namespace

Scene sceneOf(const ModellerState& state) {
  assert(state.currentView >= 0 && state.currentView < static_cast<int>(state.views.size()) &&
         "currentView names one of the view records");
  return Scene{state.views[static_cast<std::size_t>(state.currentView)],
               nodeMarkerRadius(state.views[0]),
               state.mesh.geometry.positions,
               state.mesh.proxy.corners,
               state.grid,
               selectionOf(state)};
}

void redraw(const ModellerState& state, Screen& screen, std::int16_t style) {
  redrawScene(screen, sceneOf(state), style);
}

void redraw(const ModellerState& state, Screen& screen) { redraw(state, screen, state.gridStyle); }
