// The batch program ffd-apply: one lattice file applied to many mesh files.
//   ffd-apply LATTICE.ffdl [INPUT]... --out FOLDER [--list FILE] [--format EXT]
//             [--shard K/N] [--jobs N]
// The inputs are the operands after the lattice, then the lines of the --list
// file (one name a line, empty lines skipped). Each input is loaded, given the lattice, deformed
// and saved under its own name (its extension changed to EXT with --format) into FOLDER through the
// modeller's own load, lattice load, F and save, so each output is byte for
// byte what an interactive session gives that types those commands. Files go
// side by side on every core (and a big mesh's deformation on every core);
// on a terminal the standard error shows how many are done. An output that
// would overwrite an input, or that a file earlier in the list already
// writes, fails; an input that is a side file of another input (an OBJ's
// .mtl) is left out, said on standard error. --shard K/N takes the K-th input and every N-th after it
// (K from 1 to N), so N runs with K = 1 .. N write exactly the files of one.
// Exit 0 when every file went through, 1 when some failed (each named with
// its reason on standard error) or the lattice cannot be read, 2 on a wrong
// command line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "deform/lattice_file.h"

// `terminal`: standard error is a terminal, so the progress line is shown.
int applyMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              bool terminal);

// The inputs of shard K of N (K in 1..N): elements K - 1, K - 1 + N, ...
[[nodiscard]] std::vector<std::size_t> shardIndices(std::size_t inputCount, std::size_t k,
                                                    std::size_t n);

// The output path of `input` in `folder`: its last path part, with its
// extension (after the last dot, if any) replaced by `format` unless that is "".
[[nodiscard]] std::string outputPath(const std::string& input, const std::string& folder,
                                     const std::string& format);

// One file: load `input`, place `lattice` (read from `latticeName`), deform,
// save to `output`, each as the session's command does. "" or the reason.
[[nodiscard]] std::string applyLatticeToFile(const LatticeRecord& lattice,
                                             const std::string& latticeName,
                                             const std::string& input, const std::string& output);
