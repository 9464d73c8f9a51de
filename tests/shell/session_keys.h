// Key scripts for whole sessions, written as the commands a user types:
//   load("tri.raw") + selectNode(3, 3, 3) + scale('X', "abc")
// Each builder gives the keys of one command key with its answers, every
// answer ended by Enter (a CR; a raw "\n" right after a builder would join it
// into one Enter, so raw keys start with something else). Typed answers are
// given as text, so that answers the program refuses ("abc", "1e39", "7")
// are written the same way as good ones.
#pragma once

#include <cassert>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/key_script.h"

// Keys as written in a key script, for what no builder covers ("{Esc}", "xyz").
inline std::string keys(std::string_view script) { return std::string(script); }

// The key presses of a built script, for a backend without a whole session.
inline std::vector<std::string> keyPresses(std::string_view script) {
  KeyScript parsed = parseKeyScript(script);
  assert(parsed.error.empty() && "a script of builders parses");
  return std::move(parsed.keys);
}

// Types `text` at a prompt and presses Enter; a "{" is typed as the "{" key.
inline std::string answer(std::string_view text) {
  std::string typed;
  for (const char c : text) typed.append(c == '{' ? 2U : 1U, c);
  return typed.append("\r");
}

inline std::string answer(char letter) { return answer(std::string_view(&letter, 1)); }

// The command key `key`, then each of `answers` typed and ended by Enter.
inline std::string command(char key, std::initializer_list<std::string_view> answers = {}) {
  std::string script(1, key);
  for (const std::string_view text : answers) script.append(answer(text));
  return script;
}

// l: load the RAW file `name` ("" keeps the mesh and rebuilds the grid).
inline std::string load(std::string_view name) { return command('l', {name}); }

// s: save under `name` ("" saves under the current name).
inline std::string save(std::string_view name) { return command('s', {name}); }

// P: select patch `patch` (0..3 are taken, others refused).
inline std::string selectPatch(int patch) { return command('P', {std::to_string(patch)}); }

// N: select the node at `row`, `col` of `patch`, answered in the order asked.
inline std::string selectNode(int patch, int row, int col) {
  return command('N', {std::to_string(patch), std::to_string(row), std::to_string(col)});
}

// O: object mode.
inline std::string selectObject() { return command('O'); }

// R, T, S: rotate by `degrees`, translate by `offset` or scale by `factor`
// along `axis` (a letter as typed; one that is no axis asks no amount, so
// the amount's keys then go to the command loop).
inline std::string rotate(char axis, std::string_view degrees) {
  return command('R', {std::string_view(&axis, 1), degrees});
}
inline std::string translate(char axis, std::string_view offset) {
  return command('T', {std::string_view(&axis, 1), offset});
}
inline std::string scale(char axis, std::string_view factor) {
  return command('S', {std::string_view(&axis, 1), factor});
}

// W: scale the whole grid along `axis` ('A' for all three) by `factor`.
inline std::string scaleGrid(char axis, std::string_view factor) {
  return command('W', {std::string_view(&axis, 1), factor});
}

// f: freeze the grid; F: deform the mesh through it.
inline std::string freeze() { return command('f'); }
inline std::string deform() { return command('F'); }

// X, Y, Z, I: the view along an axis, or 'I' for the start-up view.
inline std::string view(char which) {
  assert((which == 'X' || which == 'Y' || which == 'Z' || which == 'I') &&
         "a view is X, Y, Z or I");
  return command(which);
}

// i, o: zoom in or out by `factor` ("" for the default factor 2).
inline std::string zoomIn(std::string_view factor = "") { return command('i', {factor}); }
inline std::string zoomOut(std::string_view factor = "") { return command('o', {factor}); }

// G: the next grid style.
inline std::string gridStyle() { return command('G'); }

// r: redraw; C: clear the drawing area.
inline std::string redraw() { return command('r'); }
inline std::string clearScreen() { return command('C'); }

// Ctrl+Z: undo; Ctrl+Y and Ctrl+Shift+Z: redo.
inline std::string undo() { return keys("{Ctrl+Z}"); }
inline std::string redo() { return keys("{Ctrl+Y}"); }
inline std::string redoShiftZ() { return keys("{Ctrl+Shift+Z}"); }

// `script` `times` times over.
inline std::string repeated(const std::string& script, int times) {
  std::string all;
  for (int k = 0; k < times; ++k) all += script;
  return all;
}

// E: the quit question, answered with `reply` ("y" quits, "" stays).
inline std::string quit(std::string_view reply) { return command('E', {reply}); }
