// The command line of `koravi` and the choice of its working and data folders.
#include "app/launch.h"

#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "resources/resource_file.h"

#ifndef KORAVI_VERSION
// Stands in when the build passes no version; a build that does must pass a quoted string, since
// the text is appended to a std::string.
#define KORAVI_VERSION "unknown"
#endif
#ifndef KORAVI_DATA_FROM_PROGRAM
// Taken from the program's folder, not the working folder. An absolute path also works, because
// joining an absolute path to a folder gives the absolute path alone.
#define KORAVI_DATA_FROM_PROGRAM "../share/koravi-stage"
#endif

namespace koravi {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "koravi-stage";
constexpr const char* kSongsFolder = "songs";
// Where the installed data lies, relative to the program's folder: the installed tree
// (bin/ beside share/), then the build tree (the program beside the game folder it lays out).
constexpr const char* kDataBesideProgram[] = {KORAVI_DATA_FROM_PROGRAM, "game"};

// Starts from a fresh request, so a folder parsed before the mistake is dropped.
LaunchRequest BadUsage(std::string error) {
  LaunchRequest r;
  r.action = LaunchRequest::Action::kBadUsage;
  r.error = std::move(error);
  return r;
}

// The entry of `folder` named `name` in any letter case; empty when there is none.
fs::path EntryIgnoringCase(const fs::path& folder, const char* name) {
  std::error_code error;
  // A folder that is missing or unreadable sets the error code instead of throwing, and the result
  // is then the same as for no match.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // With both "Image" and "image" present, the one the directory lists first wins, and that
    // order is not fixed.
    if (::strcasecmp(it->path().filename().c_str(), name) == 0) return it->path();
  }
  return {};
}

// Both levels are matched without regard to case, so IMAGE/Title.BMP counts. Only the first
// matching subfolder is searched.
bool HasFileIgnoringCase(const fs::path& folder, const char* sub, const char* name) {
  const fs::path dir = EntryIgnoringCase(folder, sub);
  return !dir.empty() && !EntryIgnoringCase(dir, name).empty();
}

// Works on the text alone: the path need not exist and links are not resolved. From /home/a,
// "x/../kit/" becomes "/home/a/kit/", the trailing slash kept.
std::string Absolute(const std::string& path, const std::string& base) {
  const fs::path p(path);
  return (p.is_absolute() ? p : fs::path(base) / p).lexically_normal().string();
}

// Stops at one character so that the root "/" survives.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// With the default path, /opt/k/bin/koravi gives /opt/k/bin/../share/koravi-stage, which
// normalizes to /opt/k/share/koravi-stage. A candidate counts only if it holds game files, and the
// first that does is taken.
std::string FindDataFolder(const LaunchFacts& facts) {
  if (facts.programPath.empty() || !facts.holdsGameFiles) return {};
  const fs::path programFolder = fs::path(facts.programPath).parent_path();
  for (const char* relative : kDataBesideProgram) {
    const std::string candidate =
        WithoutTrailingSlash((programFolder / relative).lexically_normal().string());
    if (facts.holdsGameFiles(candidate)) return candidate;
  }
  return {};
}

// $XDG_DATA_HOME/koravi-stage, or ~/.local/share/koravi-stage; a relative XDG_DATA_HOME is
// not one (the XDG base directory rules say to ignore it). Empty without a home folder.
std::string PlayerFolder(const LaunchFacts& facts) {
  if (!facts.xdgDataHome.empty() && fs::path(facts.xdgDataHome).is_absolute())
    return WithoutTrailingSlash(
        (fs::path(facts.xdgDataHome) / kFolderName).lexically_normal().string());
  // A relative home is refused like an empty one, because the working folder has to be absolute.
  if (facts.home.empty() || !fs::path(facts.home).is_absolute()) return {};
  return WithoutTrailingSlash(
      (fs::path(facts.home) / ".local" / "share" / kFolderName).lexically_normal().string());
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  // A user without an entry gives a return of 0 with a null result, so both are tested. The
  // entry's strings lie in the local buffer; returning pw_dir copies it into the string before the
  // buffer goes.
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return found->pw_dir;
  return {};
}

}  // namespace

// Reads left to right and stops at the first help, version or mistake: "--help --bogus" prints the
// help, while "--bogus --help" is bad usage.
LaunchRequest ParseLaunchArgs(const std::vector<std::string>& args) {
  LaunchRequest request;
  bool folderGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      request.action = LaunchRequest::Action::kHelp;
      return request;
    }
    if (arg == "--version") {
      request.action = LaunchRequest::Action::kVersion;
      return request;
    }
    std::string folder;
    if (arg == "--folder") {
      if (i + 1 >= args.size()) return BadUsage("--folder needs a folder");
      // Takes the next argument whatever it looks like, so "--folder --help" names a folder called
      // --help.
      folder = args[++i];
    } else if (arg.rfind("--folder=", 0) == 0) {
      // Skips the nine characters of "--folder=".
      folder = arg.substr(9);
    } else {
      return BadUsage("unknown argument '" + arg + "'");
    }
    // An empty folder in the request means none was given, so "--folder=" must be refused here or
    // it would pass unnoticed.
    if (folder.empty()) return BadUsage("--folder needs a folder");
    if (folderGiven) return BadUsage("--folder is given twice");
    folderGiven = true;
    request.folder = folder;
  }
  return request;
}

std::string LaunchHelpText() {
  return "Usage: koravi [--folder DIR]\n"
         "KORAVI STAGE, a rhythm game for a piano-style keyboard.\n"
         "\n"
         "  --folder DIR  work in DIR (made when missing)\n"
         "  --help        print this help and exit\n"
         "  --version     print the version and exit\n"
         "\n"
         "Started in a folder that holds the game's files (image/, skin/), the game works\n"
         "there. Anywhere else it works in $XDG_DATA_HOME/koravi-stage (by default\n"
         "~/.local/share/koravi-stage), made on the first start: the settings (option.dat),\n"
         "the records (clear.dat, ranking.dat), ErrorLog.txt and path.txt are there, and so\n"
         "are the player's own songs (songs/), listed before the bundled ones. The bundled\n"
         "songs, skins and images are read from the installed data.\n";
}

std::string LaunchVersionText() { return std::string("koravi (KORAVI STAGE) ") + KORAVI_VERSION; }

bool HoldsGameFiles(const std::string& folder) {
  return HasFileIgnoringCase(folder, "image", "title.bmp") ||
         !EntryIgnoringCase(folder, "image.dat").empty() ||
         HasFileIgnoringCase(folder, "skin", "def2oct.txt");
}

LaunchFacts GatherLaunchFacts() {
  LaunchFacts facts;
  std::error_code error;
  // On failure this is empty, and ChooseFolders then skips the current folder.
  facts.currentFolder = fs::current_path(error).string();
  if (const char* xdg = std::getenv("XDG_DATA_HOME")) facts.xdgDataHome = xdg;
  facts.home = HomeFolder();
  facts.programPath = fs::read_symlink("/proc/self/exe", error).string();
  // Tests the link read alone, as that call resets the error left by the earlier one. An empty
  // program path makes FindDataFolder find nothing.
  if (error) facts.programPath.clear();
  facts.holdsGameFiles = HoldsGameFiles;
  return facts;
}

// A requested folder comes first, then a current folder with game files, then the player's folder.
// Nothing is created or entered here.
FolderChoice ChooseFolders(const std::string& requestedFolder, const LaunchFacts& facts) {
  FolderChoice choice;
  const auto isGameFolder = [&facts](const std::string& folder) {
    return facts.holdsGameFiles && facts.holdsGameFiles(folder);
  };
  if (!requestedFolder.empty()) {
    choice.workingFolder = WithoutTrailingSlash(Absolute(requestedFolder, facts.currentFolder));
  } else if (!facts.currentFolder.empty() && isGameFolder(facts.currentFolder)) {
    choice.workingFolder = facts.currentFolder;
  } else {
    choice.workingFolder = PlayerFolder(facts);
    if (choice.workingFolder.empty()) {
      choice.error = "no home folder to keep the settings in; give one with --folder DIR";
      return choice;
    }
  }
  // A folder with its own game files needs neither installed data nor new folders, even when it
  // was named by --folder.
  if (isGameFolder(choice.workingFolder)) return choice;
  choice.dataFolder = FindDataFolder(facts);
  choice.makeFolders = true;
  return choice;
}

bool EnterFolders(const FolderChoice& choice, std::string* error) {
  std::error_code failure;
  if (choice.makeFolders) {
    // Making songs/ also makes the working folder and any missing parents; folders that already
    // exist are no error.
    fs::create_directories(fs::path(choice.workingFolder) / kSongsFolder, failure);
    if (failure) {
      *error = "cannot make the folder " + choice.workingFolder + ": " + failure.message();
      return false;
    }
  }
  fs::current_path(choice.workingFolder, failure);
  if (failure) {
    *error = "cannot work in " + choice.workingFolder + ": " + failure.message();
    return false;
  }
  // Set only after the folder has been entered, so a failure leaves both settings as they were.
  ResourceFile::SetWorkingFolder(choice.workingFolder);
  platform::SetDataFolder(choice.dataFolder);
  return true;
}

}  // namespace koravi
