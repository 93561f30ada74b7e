// Entry points of the script bridge for the player: running a script file in the embedded
// interpreter (gchost --script) and installing the interpreter's start and stop links.
#pragma once

#include <string>

namespace host {

// Runs the file as a script named "__main__" on the main thread; false with the error text
// (the script's traceback) when it cannot be read or raises. SystemExit(code) quits the run
// with that code.
bool RunScriptFile(const std::string& path, std::string* error);

// Installs GCPython.Start and Stop into the start-up chain and the stop order.
void register_script_links();

}  // namespace host
