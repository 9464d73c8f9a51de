// Test support for the file commands: comparison of the parts of the state a
// load or a save may change.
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
