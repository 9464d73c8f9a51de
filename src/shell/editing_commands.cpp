#include "shell/editing_commands.h"

#include <cctype>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "deform/control_grid.h"
#include "deform/ffd.h"
#include "deform/normal_deformation.h"
#include "geometry/object_transform.h"
#include "screen/screen.h"
#include "shell/modeller_state.h"
#include "shell/prompt_line.h"
#include "shell/redraw.h"
#include "text/number_text.h"

namespace {

std::string upperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string_view amountPrompt(EditKind kind) {
  switch (kind) {
    case EditKind::Rotate:
      return "Enter Rotation Degrees ";
    case EditKind::Translate:
      return "Enter Translation ";
    case EditKind::Scale:
      return "Enter Scale Factor ";
  }
  return "";
}

// True when every live grid node and the grid scale are finite points.
bool gridFinite(const ControlGrid& grid) {
  for (int patch = 0; patch <= 3; ++patch) {
    for (int row = 0; row <= 3; ++row) {
      for (int col = 0; col <= 3; ++col) {
        if (!isFinitePoint(node(grid, col, row, patch))) return false;
      }
    }
  }
  return isFinitePoint(grid.gridScale);
}

// Runs `edit` on the grid; when it would leave an infinity or a NaN in it (an
// amount beyond the float range, or products that overflow), the grid is put
// back as it was and false is returned. Only the grid is kept for the undo:
// the mesh is not touched.
template <class Edit>
bool gridEditWithinFloatRange(ControlGrid& grid, Edit edit) {
  const ControlGrid kept = grid;
  edit();
  if (gridFinite(grid)) return true;
  grid = kept;
  return false;
}

// Moves the target of the edit mode by `amount` along or about `axis`; false
// (and nothing moved) when a result would leave the float range.
bool applyEdit(ModellerState& state, EditKind kind, char axis, double amount) {
  // An amount beyond the float range reaches here only for the node scaling
  // (or with no mode), which do not use amount32.
  const float amount32 = toFloat(amount).value;
  ControlGrid& grid = state.grid;
  switch (state.editMode) {
    case EditMode::Object: {
      ObjectTransform& record = state.objectTransform;
      Point3& target = kind == EditKind::Rotate      ? record.rotation
                       : kind == EditKind::Translate ? record.translation
                                                     : record.scale;
      axisComponent(target, axis) = amount32;
      if (!applyObjectTransformWithinRange(record, state.mesh.geometry.positions)) return false;
      for (SceneMesh& part : state.mesh.scene.meshes) transformNormals(record, part.normals);
      return true;
    }
    case EditMode::Node:
      return gridEditWithinFloatRange(grid, [&] {
        const int col = state.selectedCol;
        const int row = state.selectedRow;
        const int patch = state.selectedPatch;
        if (kind == EditKind::Rotate) rotateNode(grid, col, row, patch, axis, amount32);
        if (kind == EditKind::Translate) translateNode(grid, col, row, patch, axis, amount32);
        if (kind == EditKind::Scale) scaleNode(grid, col, row, patch, axis, amount);
      });
    case EditMode::Patch:
      return gridEditWithinFloatRange(grid, [&] {
        const int patch = state.selectedPatch;
        if (kind == EditKind::Rotate) rotatePatch(grid, patch, axis, amount32);
        if (kind == EditKind::Translate) translatePatch(grid, patch, axis, amount32);
        if (kind == EditKind::Scale) scalePatch(grid, patch, axis, amount32);
      });
    case EditMode::None:
      break;
  }
  return true;
}

// True when the edit of `kind` in `mode` stores the amount as a float: every edit
// but the node scaling, which multiplies by the 64-bit amount. With no mode nothing
// is edited.
bool storesAmountAsFloat(EditMode mode, EditKind kind) {
  return mode != EditMode::None && !(mode == EditMode::Node && kind == EditKind::Scale);
}

}  // namespace

void editSelection(ModellerState& state, Screen& screen, EditKind kind) {
  resetObjectTransform(state.objectTransform);
  state.lastKey = upperCase(askText(screen, "Which Axis (X) (Y) (Z)"));
  bool overflow = false;
  if (state.lastKey == "X" || state.lastKey == "Y" || state.lastKey == "Z") {
    const std::string answerText = askText(screen, amountPrompt(kind));
    const double amount = numberValue(answerText).value;
    // An amount stored beyond the float range, or an edit whose results
    // overflow, changes nothing and is reported after the redraw.
    overflow = (storesAmountAsFloat(state.editMode, kind) && toFloat(amount).overflow) ||
               !applyEdit(state, kind, state.lastKey[0], amount);
  }
  redraw(state, screen);
  if (overflow) showMessage(screen, "Overflow");
}

void scaleWholeGridCommand(ModellerState& state, Screen& screen) {
  state.lastKey = askText(screen, "Enter Axis to Scale [X],[Y],[Z],[A]LL");
  bool overflow = false;
  if (!state.lastKey.empty()) {
    state.lastKey = upperCase(state.lastKey);
    const float wholeGridFactor = askFloat(screen, "Enter Scaling Factor.................");
    bool rebuilt = false;
    overflow = !gridEditWithinFloatRange(state.grid, [&] {
      rebuilt = scaleWholeGrid(state.grid, state.lastKey, wholeGridFactor, state.meshCentre);
    });
    if (rebuilt && !overflow) state.selectedPatch = patchAfterGridRebuild;
  }
  redraw(state, screen);
  if (overflow) showMessage(screen, "Overflow");
}

void freezeGridCommand(ModellerState& state) { freezeGrid(state.grid); }

void deformMeshCommand(ModellerState& state, Screen& screen) {
  const bool overflow = !deformThroughGrid(state, screen);
  redraw(state, screen, 0);
  if (overflow) showMessage(screen, "Overflow");
}

bool deformThroughGrid(ModellerState& state, Screen& screen) {
  MeshRecord& mesh = state.mesh;
  const bool eachVertex = mesh.counting == MeshCounting::EachElement;
  const auto showVertex = [&screen](std::size_t n) {
    showProgress(screen, static_cast<std::int16_t>(n + 1));
  };
  // The file's normals move with their vertices: formed from the positions
  // before the deformation, kept only when the positions are.
  std::vector<std::vector<Point3>> normals;
  for (const SceneMesh& part : mesh.scene.meshes) {
    std::vector<Point3>& moved = normals.emplace_back(part.normals);
    if (moved.empty()) continue;
    deformNormals(state.grid,
                  std::span<const Point3>(mesh.geometry.positions).subspan(part.firstVertex,
                                                                           part.vertexCount),
                  moved);
  }
  // A result beyond the float range moves nothing.
  const DeformOutcome outcome =
      deformVerticesWithinRange(state.grid, state.meshCentre, mesh.geometry.positions,
                                eachVertex ? std::function<void(std::size_t)>(showVertex)
                                           : std::function<void(std::size_t)>());
  if (!eachVertex) showCount(screen, outcome.inside);
  if (outcome.finite) {
    for (std::size_t k = 0; k < normals.size(); ++k) mesh.scene.meshes[k].normals.swap(normals[k]);
  }
  return outcome.finite;
}
