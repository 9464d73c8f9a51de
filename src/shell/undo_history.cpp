/*
 * Turns a command into an undo step by comparing the state before it with the state after it. The
 * command runs between beginStep and endStep; meanwhile it hands over a mesh or positions it
 * replaces outright and may name the step. endStep pushes what changed onto the done list, and
 * undoStep and redoStep move steps between that list and the undone list. Mesh data is swapped
 * with the state, not copied, so steps must be applied in list order, undo and redo alternating.
 * Version numbers tell whether the state is the one last saved.
 */
#include "shell/undo_history.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "shell/modeller_state.h"

namespace {

LatticeSide latticeOf(const ModellerState& state) { return {state.grid, state.meshCentre}; }

SelectionSide selectionOf(const ModellerState& state) {
  return {state.editMode, state.selectedPatch, state.selectedCol, state.selectedRow};
}

// Bit for bit: a node moved from 0 to -0 is a change.
bool sameBits(const LatticeSide& a, const LatticeSide& b) {
  // The memcmp below would also compare padding bytes, whose values are unspecified, so equal
  // points could look different. Comparing bits also makes an unchanged NaN count as equal, which
  // == would not.
  static_assert(sizeof(Point3) == 3 * sizeof(float), "Point3 has no padding");
  const ControlGrid& g = a.grid;
  const ControlGrid& h = b.grid;
  const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  return same(g.nodes, h.nodes) && same(g.patchRotation, h.patchRotation) &&
         same(g.patchTranslation, h.patchTranslation) && same(g.patchScale, h.patchScale) &&
         same(g.gridScale, h.gridScale) && same(g.frozenGridScale, h.frozenGridScale) &&
         same(a.meshCentre, b.meshCentre);
}

bool sameSelection(const SelectionSide& a, const SelectionSide& b) {
  return a.editMode == b.editMode && a.selectedPatch == b.selectedPatch &&
         a.selectedCol == b.selectedCol && a.selectedRow == b.selectedRow;
}

template <class T, class Allocator>
std::size_t bytesOf(const std::vector<T, Allocator>& v) {
  // Capacity, not size, because the byte limit is about memory held, including room reserved but
  // unused.
  return v.capacity() * sizeof(T);
}

// The normals of every mesh, when any has them (else none).
std::vector<std::vector<Point3>> normalsOf(const std::vector<SceneMesh>& meshes) {
  std::vector<std::vector<Point3>> normals;
  // An empty result stands for "no mesh had normals", which saves a list of empty vectors and is
  // what sameNormals takes as nothing to compare.
  if (std::none_of(meshes.begin(), meshes.end(),
                   [](const SceneMesh& part) { return !part.normals.empty(); })) {
    return normals;
  }
  for (const SceneMesh& part : meshes) normals.push_back(part.normals);
  return normals;
}

// True when `normals` (kept before a command; empty when no mesh had any)
// are the meshes' normals bit for bit.
bool sameNormals(const std::vector<std::vector<Point3>>& normals,
                 const std::vector<SceneMesh>& meshes) {
  if (normals.empty()) return true;
  for (std::size_t k = 0; k < meshes.size(); ++k) {
    const std::vector<Point3>& now = meshes[k].normals;
    // The sizes are compared first so that memcmp stays inside both arrays. Empty arrays skip it,
    // since their data() may be null and memcmp must not be given null even for zero bytes.
    if (normals[k].size() != now.size() ||
        (!now.empty() &&
         std::memcmp(normals[k].data(), now.data(), now.size() * sizeof(Point3)) != 0)) {
      return false;
    }
  }
  return true;
}

std::size_t bytesOf(const MeshRecord& mesh) {
  std::size_t bytes = bytesOf(mesh.geometry.positions) + bytesOf(mesh.geometry.triangles) +
                      bytesOf(mesh.proxy.corners) + bytesOf(mesh.scene.meshes) +
                      bytesOf(mesh.scene.materials);
  // The vector of meshes was counted above as bare structs; this adds the heap memory each one
  // owns.
  for (const SceneMesh& m : mesh.scene.meshes) {
    bytes += bytesOf(m.texCoords) + bytesOf(m.normals) + m.name.capacity();
    for (const auto& set : m.moreTexCoords) bytes += bytesOf(set);
    for (const auto& set : m.colours) bytes += bytesOf(set);
  }
  for (const SceneTexture& t : mesh.scene.textures) bytes += t.bytes.capacity();
  for (const SceneMaterial& m : mesh.scene.materials) {
    bytes += m.name.capacity() + m.diffuseTexture.capacity();
  }
  return bytes;
}

// Measured once, when the step is pushed. The stored figure is what gets subtracted later, so the
// running total stays consistent even after swaps change what the step holds.
std::size_t bytesOf(const UndoStep& step) {
  std::size_t bytes = sizeof step + step.name.capacity() + step.positions.bytes() +
                      bytesOf(step.movedIndices) + bytesOf(step.movedPositions);
  for (const auto& normals : step.normals) bytes += bytesOf(normals);
  if (step.swapsMesh) bytes += bytesOf(step.mesh);
  if (step.meshFileName)
    bytes += (*step.meshFileName)[0].capacity() + (*step.meshFileName)[1].capacity();
  return bytes;
}

// The positions before a command that moved `now` in place: none when
// nothing moved, the moved ones when they are few, else all.
static_assert(maxMeshVertices <= std::numeric_limits<std::uint32_t>::max(),
              "a vertex index fits 32 bits");

// `now` must hold at least as many points as the copy in `before`, as both are walked with one
// index. `before` is moved from only when the whole copy is kept; otherwise the caller can still
// reuse its buffer.
void keepMovedPositions(UndoStep& step, KeptPositions& before, std::span<const Point3> now) {
  const std::size_t moved = before.differingCount(now);
  if (moved == 0) return;
  step.swapsPositions = true;
  // A moved vertex costs 16 bytes, a 4-byte index and a 12-byte point, and the list is used only
  // if it takes at most half the full copy. For a copy of 12000 bytes, 375 moved vertices (375 *
  // 32 = 12000) are listed, while 376 keep the whole copy.
  if (moved * (sizeof(std::uint32_t) + sizeof(Point3)) * 2 > before.bytes()) {
    step.positions = std::move(before);
    return;
  }
  step.movedIndices.reserve(moved);
  step.movedPositions.reserve(moved);
  const std::span<const Point3> old = before.view();
  for (std::size_t i = 0; i < old.size(); ++i) {
    if (std::memcmp(&old[i], &now[i], sizeof(Point3)) != 0) {
      step.movedIndices.push_back(static_cast<std::uint32_t>(i));
      step.movedPositions.push_back(old[i]);
    }
  }
}

// Drops from the oldest end until both limits hold. A single step larger than byteLimit is dropped
// too, leaving that command without undo.
void dropOldestBeyondBound(UndoHistory& history) {
  while (!history.done.empty() &&
         (history.done.size() > history.stepLimit || history.bytes > history.byteLimit)) {
    UndoStep& oldest = history.done.front();
    history.bytes -= oldest.bytes;
    // The state reached by undoing all remaining steps is now the one just after the dropped step.
    // With versions 1, 2, 3 and step 1 dropped, undoing 3 and 2 leads to version 1.
    history.baseVersion = oldest.version;
    if (oldest.positions.size() != 0) history.spare = std::move(oldest.positions);
    history.done.pop_front();
  }
}

// A new command ends the chance to redo: the undone steps were recorded against a state that no
// longer follows, so their bytes are given back and a position buffer among them becomes the
// spare.
void pushStep(UndoHistory& history, UndoStep step) {
  for (UndoStep& dropped : history.undone) {
    history.bytes -= dropped.bytes;
    if (dropped.positions.size() != 0) history.spare = std::move(dropped.positions);
  }
  history.undone.clear();
  // Numbers are not reused. After a save at version 3, an undo to 2 and a new command, the state
  // is version 4, so it cannot be mistaken for the saved one.
  step.version = ++history.lastVersion;
  step.bytes = bytesOf(step);
  history.version = step.version;
  history.bytes += step.bytes;
  history.done.push_back(std::move(step));
  dropOldestBeyondBound(history);
}

// Puts side 0 (before the command) or 1 (after it) of `step` into the state.
void applySide(ModellerState& state, UndoStep& step, std::size_t side) {
  // A swap leaves the other side in the step, ready for the opposite direction, so `side` matters
  // only for the lattice, selection and file name, which are stored as pairs.
  if (step.swapsMesh) std::swap(state.mesh, step.mesh);
  if (step.swapsPositions) {
    std::vector<Point3>& positions = state.mesh.geometry.positions;
    // No indices means the whole array was kept; the loop below then does nothing. Otherwise only
    // the listed vertices are exchanged.
    if (step.movedIndices.empty()) step.positions.swapWith(positions);
    for (std::size_t k = 0; k < step.movedIndices.size(); ++k) {
      std::swap(positions[step.movedIndices[k]], step.movedPositions[k]);
    }
    std::swap(state.mesh.scene.fit, step.fit);
  }
  if (step.swapsNormals) {
    for (std::size_t k = 0; k < step.normals.size() && k < state.mesh.scene.meshes.size(); ++k) {
      state.mesh.scene.meshes[k].normals.swap(step.normals[k]);
    }
  }
  if (step.lattice) {
    state.grid = (*step.lattice)[side].grid;
    state.meshCentre = (*step.lattice)[side].meshCentre;
  }
  if (step.selection) {
    // Only what the command changed: a mode chosen since stays.
    const SelectionSide& to = (*step.selection)[side];
    // If the command took selectedPatch from 3 to 5, undo puts back 3 but leaves the other
    // selection fields as they are now.
    const SelectionSide& from = (*step.selection)[1 - side];
    if (to.editMode != from.editMode) state.editMode = to.editMode;
    if (to.selectedPatch != from.selectedPatch) state.selectedPatch = to.selectedPatch;
    if (to.selectedCol != from.selectedCol) state.selectedCol = to.selectedCol;
    if (to.selectedRow != from.selectedRow) state.selectedRow = to.selectedRow;
  }
  if (step.meshFileName) state.meshFileName = (*step.meshFileName)[side];
}

}  // namespace

// Must be paired with endStep around one command. Leftovers of an earlier command are cleared
// first, so they cannot end up in this step.
StepStart beginStep(ModellerState& state, bool mayMoveVertices) {
  UndoHistory& history = state.undo;
  history.recording = true;
  history.replacedMesh.reset();
  history.replacedPositions.reset();
  history.stepName.clear();
  StepStart start{latticeOf(state), selectionOf(state), state.meshFileName, mayMoveVertices, {}, {}};
  if (mayMoveVertices) {
    // Reuses the spare's buffer for the copy, which spares an allocation for each command that may
    // move vertices.
    start.positions = std::move(history.spare);
    start.positions.copyFrom(state.mesh.geometry.positions);
    start.normals = normalsOf(state.mesh.scene.meshes);
  }
  return start;
}

void endStep(ModellerState& state, StepStart start, std::string_view name) {
  UndoHistory& history = state.undo;
  history.recording = false;
  UndoStep step;
  step.name = history.stepName.empty() ? std::string(name) : std::move(history.stepName);
  history.stepName.clear();
  // `start` still holds the lattice from before the command, so the pair is stored as before,
  // after, matching sides 0 and 1 of applySide.
  if (const LatticeSide after = latticeOf(state); !sameBits(start.lattice, after)) {
    step.lattice = {{std::move(start.lattice), after}};
  }
  if (const SelectionSide after = selectionOf(state); !sameSelection(start.selection, after)) {
    step.selection = {{start.selection, after}};
  }
  // A replaced mesh takes precedence, since it already carries its positions, normals and fit. The
  // file name is recorded only here, so a name changed without a new mesh is not undone.
  if (history.replacedMesh) {
    step.swapsMesh = true;
    step.mesh = std::move(*history.replacedMesh);
    step.meshFileName = {{std::move(start.meshFileName), state.meshFileName}};
  } else if (history.replacedPositions) {
    // The command handed over its old positions and fit, so no comparison with the current ones is
    // needed.
    step.swapsPositions = true;
    step.positions.copyFrom(history.replacedPositions->first);
    step.fit = history.replacedPositions->second;
  } else if (start.positionsKept) {
    keepMovedPositions(step, start.positions, state.mesh.geometry.positions);
    // Moving vertices in place keeps the fit, so both sides get the same value and the swap in
    // applySide changes nothing.
    step.fit = state.mesh.scene.fit;
    // The normals turn with the positions, and also where no position moved
    // (nodes of no weight at a vertex still change the lattice's slope there).
    if (!sameNormals(start.normals, state.mesh.scene.meshes)) {
      step.swapsNormals = true;
      step.normals = std::move(start.normals);
    }
  }
  history.replacedMesh.reset();
  history.replacedPositions.reset();
  // A copy not kept is the spare.
  if (start.positions.size() != 0) history.spare = std::move(start.positions);
  // A command that changed nothing adds no step, so the undone steps stay available for redo.
  if (step.lattice || step.selection || step.swapsMesh || step.swapsPositions ||
      step.swapsNormals) {
    pushStep(history, std::move(step));
  }
  // After a load of another size no spare fits.
  if (history.spare.size() != state.mesh.geometry.positions.size()) history.spare.release();
}

// Must be called before the new mesh is stored. While recording, state.mesh is moved from and the
// caller has to fill it again; otherwise it is left alone.
void keepReplacedMesh(ModellerState& state) {
  if (state.undo.recording) state.undo.replacedMesh = std::move(state.mesh);
}

void keepReplacedPositions(ModellerState& state, std::vector<Point3> positions, ModelFit fit) {
  if (state.undo.recording) state.undo.replacedPositions = {std::move(positions), fit};
}

// Takes precedence over the name given to endStep. It has to come after beginStep, which clears
// it.
void nameStep(ModellerState& state, std::string_view name) { state.undo.stepName = name; }

std::string undoStep(ModellerState& state) {
  UndoHistory& history = state.undo;
  if (history.done.empty()) return "";
  UndoStep step = std::move(history.done.back());
  history.done.pop_back();
  applySide(state, step, 0);
  // The state now stands just after the last step still done, or at baseVersion when none is left.
  history.version = history.done.empty() ? history.baseVersion : history.done.back().version;
  std::string name = step.name;
  // history.bytes stays as it is, because it counts done and undone steps alike.
  history.undone.push_back(std::move(step));
  return name;
}

std::string redoStep(ModellerState& state) {
  UndoHistory& history = state.undo;
  if (history.undone.empty()) return "";
  UndoStep step = std::move(history.undone.back());
  history.undone.pop_back();
  // Works only because undoStep left the after side in the step and steps come back in reverse
  // order of undoing.
  applySide(state, step, 1);
  history.version = step.version;
  std::string name = step.name;
  history.done.push_back(std::move(step));
  return name;
}

void markSaved(UndoHistory& history) { history.savedVersion = history.version; }

// Undoing or redoing back to the saved version counts as unedited again, as the numbers then
// match.
bool hasUnsavedEdits(const UndoHistory& history) { return history.version != history.savedVersion; }
