// Test support for the file and editing commands: comparison of the parts of
// the state a load or a save may change, and of the whole model (for a failed
// load or a refused edit, which must change nothing).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "shell/modeller_state.h"
#include "support/point_checks.h"
#include "support/raw_text.h"

// Makes `corners` (three a triangle, world coordinates) the state's mesh as a
// small RAW file gives it: a soup drawn whole, counted element by element.
// Nothing else of the state changes.
inline void setRawSoup(ModellerState& state, const std::vector<Point3>& corners) {
  state.mesh.geometry = cornerSoup(corners);
  state.mesh.scene = ModelScene{};
  state.mesh.proxy.corners = state.mesh.geometry.triangles;
  state.mesh.proxy.method = ProxyMethod::Whole;
  state.mesh.counting = MeshCounting::EachElement;
}

// Mesh, triangle count, centre, file name and both grid scales.
inline void expectSameMeshState(const ModellerState& actual, const ModellerState& expected) {
  EXPECT_EQ(actual.mesh.geometry.positions, expected.mesh.geometry.positions);
  EXPECT_EQ(actual.mesh.geometry.triangles, expected.mesh.geometry.triangles);
  EXPECT_EQ(actual.mesh.proxy.corners, expected.mesh.proxy.corners);
  EXPECT_EQ(actual.mesh.counting, expected.mesh.counting);
  EXPECT_EQ(actual.meshCentre, expected.meshCentre);
  EXPECT_EQ(actual.meshFileName, expected.meshFileName);
  EXPECT_EQ(actual.grid.gridScale, expected.grid.gridScale);
  EXPECT_EQ(actual.grid.frozenGridScale, expected.grid.frozenGridScale);
}

// Everything a load command or an edit may change, and the edit mode.
inline void expectSameModel(const ModellerState& actual, const ModellerState& expected) {
  expectSameMeshState(actual, expected);
  EXPECT_EQ(actual.grid.nodes, expected.grid.nodes);
  EXPECT_EQ(actual.grid.patchRotation, expected.grid.patchRotation);
  EXPECT_EQ(actual.grid.patchTranslation, expected.grid.patchTranslation);
  EXPECT_EQ(actual.grid.patchScale, expected.grid.patchScale);
  EXPECT_EQ(actual.selectedPatch, expected.selectedPatch);
  EXPECT_EQ(actual.editMode, expected.editMode);
}
