#include "shell/modeller_state.h"

ModellerState createModellerState() {
  ModellerState state;  // every array element and value zero, texts empty
  state.editMode = EditMode::None;
  state.meshFileName = "-none-";
  state.gridStyle = 3;
  return state;
}
