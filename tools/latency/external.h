// koravi-latency --external: press -> note-on of the real game, measured from outside it
// through a private X server (XTest) and a private JACK server. See external.cpp.
#pragma once

namespace koravi::latency {

// argv[1] is "--external"; the options follow. Returns the exit status.
int RunExternal(int argc, char** argv);

// argv[1] is "--calibration-trial": the real game calibrated by taps 50 ms after each click
// it sends, then a NORMAL play tapped as late, whose every chip must be GREAT. See
// external.cpp. Returns the exit status.
int RunCalibrationTrial(int argc, char** argv);

}  // namespace koravi::latency
