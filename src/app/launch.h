// What `koravi` is asked to do by its command line, and which folders it works in.
//
// The game works in a folder of its own: option.dat, the records, ErrorLog.txt and path.txt
// live there, and relative game paths are taken from it. Started in a folder that holds the
// game's files (a game folder as the build lays it out, or a song pack unpacked with its
// image/ and skin/), it works there and reads nothing else. Started anywhere else (from a
// desktop menu, or typed in the home folder), it works in the player's folder
// $XDG_DATA_HOME/koravi-stage (~/.local/share/koravi-stage by default), made on the first
// start with a songs/ folder for the player's own songs, and reads the bundled images, skins
// and songs from the installed data found beside the program (../share/koravi-stage), so an
// installed tree still works when it is moved. `--folder DIR` names the working folder.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace koravi {

struct LaunchRequest {
  enum class Action { kRun, kHelp, kVersion, kBadUsage };
  Action action = Action::kRun;
  std::string folder;  // --folder DIR as given; empty when not given
  std::string error;   // kBadUsage: what was wrong, for the message
};
// The arguments after the program name.
LaunchRequest ParseLaunchArgs(const std::vector<std::string>& args);

// The text of --help, and the line of --version.
std::string LaunchHelpText();
std::string LaunchVersionText();

// What the folder choice depends on; GatherLaunchFacts reads it from the system.
struct LaunchFacts {
  std::string currentFolder;  // absolute
  std::string xdgDataHome;    // as the environment has it (unset = empty)
  std::string home;           // $HOME, or the password database's home folder
  std::string programPath;    // the running program's file (absolute); may be empty
  // Whether a folder holds the game's files (its fixed images or its skins).
  std::function<bool(const std::string& folder)> holdsGameFiles;
};
LaunchFacts GatherLaunchFacts();
// image/title.bmp, the image.dat archive or skin/def2oct.txt, in any letter case.
bool HoldsGameFiles(const std::string& folder);

struct FolderChoice {
  std::string workingFolder;  // absolute
  // The installed data read where the working folder has no file of its own; empty when
  // the working folder holds the game's files (or no installed data was found).
  std::string dataFolder;
  // The working folder and its songs/ are made when missing.
  bool makeFolders = false;
  std::string error;  // no folder could be chosen: the message; everything else is empty
};
FolderChoice ChooseFolders(const std::string& requestedFolder, const LaunchFacts& facts);

// Makes the folders the choice asks for, makes the working folder current and sets the
// folders relative paths are read from. False, with `*error` saying why, when the working
// folder cannot be made or entered.
[[nodiscard]] bool EnterFolders(const FolderChoice& choice, std::string* error);

}  // namespace koravi
