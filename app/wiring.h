// Wires the host layers together at start-up: each layer's registration function, called
// once in layer order, and the script runner behind --script.
#pragma once

#include <string>

namespace gchost {

void RegisterAll();
bool RunScriptFile(const std::string& path, std::string* error);

}  // namespace gchost
