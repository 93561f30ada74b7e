// One run of the client: the first scene with its GCInit object, the frame loop, an
// optional script after the start hook, and the stop order at the end.
#pragma once

#include "app/options.h"

namespace gchost {

// Exit status of a bad argument (also an audio output that cannot be created).
constexpr int kBadArgumentExit = 2;
// Exit status of a run whose start-up chain stopped on an error.
constexpr int kStartupFailedExit = 4;

int Run(const Options& opt);

}  // namespace gchost
