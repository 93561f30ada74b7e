// Running a script file in the embedded interpreter on the main thread: what gchost --script
// does after the start hook.
#pragma once

#include <string>

namespace host {

// Runs the file as a script named "__main__" on the main thread; false with the error text
// (the script's traceback) when it cannot be read or raises. SystemExit(code) quits the run
// with that code.
bool RunScriptFile(const std::string& path, std::string* error);

}  // namespace host
