// Lets the UI toolkit open UI packages kept in asset archives (".ab"), through the host's
// archive registry.
#pragma once

namespace host {

void InstallUIPackageArchives();

}  // namespace host
