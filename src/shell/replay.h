// The headless program ffd-replay: key script in; beeps (a "beep" line each on
// standard output), PNG and text grid out, written as the screen stands when
// the keys run out or the program ends.
//   ffd-replay [--keys FILE] [--png FILE] [--text FILE]    (or --help, --version)
// Exit 0 when the keys ran out or the program quit (or after the help or the
// version), 1 when the PNG or the text file cannot be written, 2 on a usage
// error or an unreadable key script.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

int replayMain(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err);
