// The program entry shared by ffd-modeler and ffd-replay: start-up, then the
// command loop until the quit is confirmed.
#pragma once

class Screen;
struct ModellerState;

// Start-up on `screen` into `state` (created by the caller with
// createModellerState), then the command loop; returns once the quit was
// confirmed (screen.programEnded()). InputEnded and ProgramFailure from the
// screen pass through.
void runModeller(ModellerState& state, Screen& screen);
