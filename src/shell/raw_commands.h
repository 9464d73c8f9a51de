// The load and save commands: their prompts, Info text and progress counter
// around the pure RAW format code. A failure never ends the program: the
// command returns its message, and the caller shows it after its redraw.
#pragma once

#include <string>

class FileCalls;
class Screen;
struct ModellerState;

// Prompt "RAW Data FileName" at row 28, column 1. An empty answer changes
// nothing. A failed load changes nothing. Returns the failure message, or ""
// on success or an empty answer.
std::string loadRawFile(ModellerState& state, Screen& screen);
// "Save As [name]" and an empty prompt; an empty answer saves under
// meshFileName. A failed save leaves the file on disk as it was. Returns the
// failure message or "".
std::string saveRawFile(ModellerState& state, Screen& screen);

// The same commands with the file system calls given (tests inject faults
// through them); the forms above use the operating system's.
std::string loadRawFile(ModellerState& state, Screen& screen, FileCalls& files);
std::string saveRawFile(ModellerState& state, Screen& screen, FileCalls& files);
