// ffd-replay: the modeller run headless from a key script (see shell/replay.h).
#include <iostream>
#include <string>
#include <vector>

#include "meshio/text_file.h"
#include "shell/replay.h"

int main(int argc, char** argv) {
  letWritesFailPastTheFileSizeLimit();  // a save past ulimit -f is "Disk full"
  std::vector<std::string> args(argv + 1, argv + argc);
  return replayMain(args, std::cin, std::cout, std::cerr);
}
