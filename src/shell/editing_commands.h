// The editing commands: R (rotate), T (translate) and S (scale) on the target
// of the edit mode, W (scale the whole grid), f (freeze the grid) and F
// (deform the mesh). Each asks its questions on the prompt line, acts, and
// redraws as the command table says.
#pragma once

class Screen;
struct ModellerState;

enum class EditKind { Rotate, Translate, Scale };

void editSelection(ModellerState& state, Screen& screen, EditKind kind);  // R, T, S
void scaleWholeGridCommand(ModellerState& state, Screen& screen);         // W
void freezeGridCommand(ModellerState& state);                             // f
void deformMeshCommand(ModellerState& state, Screen& screen);             // F
// The deformation of F with its progress counter, without the redraw: false
// when it would leave a number beyond the float range (then it is undone).
// ffd-apply deforms through it.
[[nodiscard]] bool deformThroughGrid(ModellerState& state, Screen& screen);
