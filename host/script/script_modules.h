// Link anchors of the built-in script modules "Host" and "Engine": referencing them keeps
// the modules' registration in the program when the library is linked statically.
#pragma once

namespace host::script {

void LinkHostModule();
void LinkEngineModule();

}  // namespace host::script
