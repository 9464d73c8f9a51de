// The load and save commands: their prompts, Info text and progress counter
// around the RAW format and the model formats. A name the model import knows
// (by its extension) is imported and fitted into the world box; every other
// name is a RAW file. Either becomes the state's one mesh record
// (mesh_record.h), drawn through its proxy when it is big. A failure never
// ends the program: the command shows its message on the prompt line after
// its redraw.
#pragma once

#include <string>

#include "meshio/model_import.h"

class FileCalls;
class Screen;
struct ModellerState;

// l: asks "RAW Data FileName", then as openMeshFile with the answer; an
// empty answer keeps the mesh but rebuilds the grid. A name ending in .ffdl,
// here and in openMeshFile, loads a lattice instead (lattice_commands.h).
void loadCommand(ModellerState& state, Screen& screen);
// The load of `name` as if typed at the load prompt: loadMeshFile, then,
// unless it failed, the grid rebuilt around the mesh centre (every node and
// patch edit is lost, selectedPatch becomes 3); then the redraw, the Info
// rows and the failure message, or the note of what is shown of a big mesh.
// The start file of ffd-modeler and the files dropped on its window come here.
void openMeshFile(ModellerState& state, Screen& screen, const std::string& name);
// s: saveRawFile, the redraw and the failure message.
void saveCommand(ModellerState& state, Screen& screen);

// What a load of one name gave.
struct MeshLoad {
  std::string failure;  // "" on success
  std::string note;     // "Showing P of T triangles" when only a proxy is drawn, else ""
  // The failure, or a model's own note, in full for the log when it may be
  // longer than the prompt line holds ("" for none).
  std::string logged;
};

// The bounds of a load: `maxVertices` (maxMeshVertices) bounds a RAW
// file's vertices too.
ImportLimits meshLoadLimits();

// Loads `name` (no prompt). A failed load changes nothing. On success the
// mesh record (its counting EachElement for a RAW file of at most
// eachElementCountedVertices vertices, else Once), meshFileName and
// meshCentre are the file's, both grid scales (1, 1, 1), and the triangle
// count line is written. A file beyond limits.maxVertices fails with "NAME is
// too big: more than N vertices". While a model import runs the window goes
// on: after a moment the prompt line says "Reading NAME ...", and Esc or a
// request to close gives the import up ("Stopped reading NAME"; the close is
// then answered by the command loop). A file the model names that was not
// read is the note ("Not read: ...").
[[nodiscard]] MeshLoad loadMeshFile(ModellerState& state, Screen& screen, const std::string& name,
                                    FileCalls& files, const ImportLimits& limits);

// Prompt "RAW Data FileName" on the prompt line, then loadMeshFile with the
// answer; an empty answer changes nothing. Returns the failure message, or ""
// on success or an empty answer.
[[nodiscard]] std::string loadRawFile(ModellerState& state, Screen& screen);
// "Save As [name]" (the name's last 48 characters behind "..." when it is
// longer) and an empty prompt; an empty answer saves under
// meshFileName, any other answer becomes meshFileName. A name ending in obj,
// stl, ply, glb or gltf is written in that format (model_save.h), every other
// name as RAW. The progress counter shows 3t - 2 for each triangle t, or
// once 3t - 2 of the last triangle, as the mesh's counting says. A failed
// save leaves the file on disk as it was. A name ending in .ffdl saves the
// lattice (lattice_commands.h). Returns the failure message or "".
[[nodiscard]] std::string saveRawFile(ModellerState& state, Screen& screen);

// The save of saveRawFile after its prompt: the mesh to meshFileName, with
// the progress counter. ffd-apply saves through it.
[[nodiscard]] std::string saveMeshFile(ModellerState& state, Screen& screen, FileCalls& files);

// The same with the file system calls (and the bounds) given: tests inject
// faults and small bounds through them; the forms above use the operating
// system's and meshLoadLimits().
[[nodiscard]] std::string loadRawFile(ModellerState& state, Screen& screen, FileCalls& files,
                                      const ImportLimits& limits = meshLoadLimits());
[[nodiscard]] std::string saveRawFile(ModellerState& state, Screen& screen, FileCalls& files);
