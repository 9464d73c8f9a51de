#include "shell/editing_commands.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "deform/control_grid.h"
#include "deform/ffd.h"
#include "geometry/object_transform.h"
#include "screen/number_text.h"
#include "screen/screen.h"
#include "shell/modeller_state.h"
#include "shell/prompt_line.h"
#include "shell/redraw.h"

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

// Moves the target of the edit mode by `amount` along or about `axis`.
void applyEdit(ModellerState& state, EditKind kind, char axis, double amount) {
  // An amount beyond the float range reaches here only for the node scaling
  // (or with no mode), which do not use amount32.
  const float amount32 = toFloat(amount).value;
  if (state.editMode == EditMode::Object) {
    ObjectTransform& record = state.objectTransform;
    Point3& target = kind == EditKind::Rotate      ? record.rotation
                     : kind == EditKind::Translate ? record.translation
                                                   : record.scale;
    axisComponent(target, axis) = amount32;
    // Every full-mesh vertex, or the array's live vertices (the Mesh form's arithmetic).
    applyObjectTransform(record, editableVertices(state));
  }
  if (state.editMode == EditMode::Node) {
    const int col = state.selectedCol;
    const int row = state.selectedRow;
    const int patch = state.selectedPatch;
    if (kind == EditKind::Rotate) rotateNode(state.grid, col, row, patch, axis, amount32);
    if (kind == EditKind::Translate) translateNode(state.grid, col, row, patch, axis, amount32);
    if (kind == EditKind::Scale) scaleNode(state.grid, col, row, patch, axis, amount);
  }
  if (state.editMode == EditMode::Patch) {
    const int patch = state.selectedPatch;
    if (kind == EditKind::Rotate) rotatePatch(state.grid, patch, axis, amount32);
    if (kind == EditKind::Translate) translatePatch(state.grid, patch, axis, amount32);
    if (kind == EditKind::Scale) scalePatch(state.grid, patch, axis, amount32);
  }
}

// True when every live vertex (and every full-mesh vertex when `fullMesh`)
// and every live grid node is a finite point.
bool geometryFinite(const ModellerState& state, bool fullMesh) {
  for (int n = 1; n <= 3 * state.triangleCount; ++n) {
    if (!isFinitePoint(state.mesh[static_cast<std::size_t>(n)])) return false;
  }
  if (fullMesh) {
    const std::vector<Point3>& positions = state.fullMesh.full.positions;
    if (!std::all_of(positions.begin(), positions.end(), isFinitePoint)) return false;
  }
  for (int patch = 0; patch <= 3; ++patch) {
    for (int row = 0; row <= 3; ++row) {
      for (int col = 0; col <= 3; ++col) {
        if (!isFinitePoint(node(state.grid, col, row, patch))) return false;
      }
    }
  }
  return isFinitePoint(state.grid.gridScale);
}

// What an edit may move besides the grid.
enum class EditReach { GridOnly, MeshToo };

// Runs `edit` on the mesh and the grid; when it would leave an infinity or a
// NaN in either (an amount beyond the float range, or products that overflow),
// both are put back as they were and false is returned. An edit that moves a
// full mesh moves its positions, and the proxy in the array is copied from
// them afterwards; the positions are kept for the undo only then.
template <class Edit>
bool editWithinFloatRange(ModellerState& state, EditReach reach, Edit edit) {
  const Mesh mesh = state.mesh;
  const ControlGrid grid = state.grid;
  const bool movesFullMesh = reach == EditReach::MeshToo && state.fullMesh.inUse();
  std::vector<Point3> positions;
  if (movesFullMesh) positions = state.fullMesh.full.positions;
  edit();
  if (movesFullMesh) refreshProxyVertices(state);
  if (geometryFinite(state, movesFullMesh)) return true;
  state.mesh = mesh;
  state.grid = grid;
  if (movesFullMesh) state.fullMesh.full.positions = std::move(positions);
  return false;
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
               !editWithinFloatRange(state, EditReach::MeshToo,
                                     [&] { applyEdit(state, kind, state.lastKey[0], amount); });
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
    overflow = !editWithinFloatRange(state, EditReach::GridOnly, [&] {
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
  return editWithinFloatRange(state, EditReach::MeshToo, [&] {
    if (state.fullMesh.inUse()) {
      // The counter is written once, when every vertex is done: how many were
      // inside the box (a 16-bit count per vertex would overflow and slow F).
      const std::size_t inside =
          deformVertices(state.grid, state.meshCentre, state.fullMesh.full.positions);
      showCount(screen, inside);
      return;
    }
    deformMesh(state.grid, state.meshCentre, state.mesh, state.triangleCount,
               [&screen](std::int16_t index) { showProgress(screen, index); });
  });
}
