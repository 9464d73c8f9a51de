// Test support for the file and editing commands: comparison of the parts of
// the state a load or a save may change, and of the whole model (for a failed
// load or a refused edit, which must change nothing).
#pragma once

#include <gtest/gtest.h>

#include "shell/modeller_state.h"
#include "support/point_checks.h"

// Mesh, triangle count, centre, file name and both grid scales.
inline void expectSameMeshState(const ModellerState& actual, const ModellerState& expected) {
  EXPECT_TRUE(actual.mesh == expected.mesh);
  EXPECT_EQ(actual.triangleCount, expected.triangleCount);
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
