// koravi-latency --external: press -> note-on of the real game, measured from outside it
// through a private X server (XTest) and a private JACK server. See external.cpp.
#pragma once

namespace koravi::latency {

// argv[1] is "--external"; the options follow. Returns the exit status.
int RunExternal(int argc, char** argv);

}  // namespace koravi::latency
