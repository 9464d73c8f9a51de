// ffd-apply: one lattice file applied to many mesh files (see shell/apply_program.h).
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "meshio/text_file.h"
#include "shell/apply_program.h"

int main(int argc, char** argv) {
  letWritesFailPastTheFileSizeLimit();  // a save past ulimit -f is "Disk full"
  std::vector<std::string> args(argv + 1, argv + argc);
  return applyMain(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
