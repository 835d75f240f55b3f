// One running game per working folder (the folder whose option.dat and records it saves;
// two games there would overwrite each other's records at exit, whichever program file
// they were started from). The first start takes an exclusive lock named after the folder's
// real path (links resolved, so every path to it gives one name; a folder that is made only
// after the lock is taken already has that name) and listens on a unix-domain socket beside it; a
// later start finds the lock taken, knocks on the socket (so the first one raises its window at its
// next message pump) and ends. Acquire still takes any name, such as a program path.
//
// The lock folder is $XDG_RUNTIME_DIR (private to the user) or else a folder of our own
// under /tmp, created with mode 0700 and used only when it is ours and not a symlink, so
// another user can neither block the game nor pose as it.
#pragma once
#include <string>

namespace koravi::platform {

// "koravi-folder-<hash of the folder's real path>", the path with its links resolved as far
// as it exists; empty when no path can be formed.
std::string InstanceNameForFolder(const std::string& folder);
// Full path of the running program (/proc/self/exe); empty when unknown.
std::string ProgramPath();
// "/usr/games/koravi" -> "+usr+games+koravi".
std::string InstanceName(const std::string& programPath);
// $XDG_RUNTIME_DIR when it is set and usable, else /tmp/koravi-<uid> (made when missing);
// empty when no safe folder exists.
std::string InstanceFolder();

// The knock of a later start on the connected socket `socketFd`: false when it could not be
// sent, a peer that has gone included (never a SIGPIPE).
bool SendKnock(int socketFd);

class SingleInstanceGuard {
 public:
  enum class Result { First, AlreadyRunning, Failed };
  SingleInstanceGuard() = default;
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;
  ~SingleInstanceGuard();

  // Failed means no lock could be made at all: the caller goes on as the only instance.
  Result Acquire(const std::string& programPath, const std::string& folder = InstanceFolder());
  // The same with a lock named `name` (".lock" and ".sock" are added) in `folder`.
  Result AcquireNamed(const std::string& folder, const std::string& name);
  // True once for each later start that knocked since the last call. Never blocks.
  bool TakeRaiseRequest();
  void Release();
  const std::string& LockPath() const { return lockPath_; }
  const std::string& SocketPath() const { return socketPath_; }

 private:
  int lockFd_ = -1;
  int listenFd_ = -1;
  std::string lockPath_, socketPath_;
};

// The game's lock: the one named after the working folder in `usualFolder`, or, when that
// cannot be made (its folder is missing, or the lock path is a symbolic link or a folder
// someone put there), a lock named "koravi-instance" in the working folder, beside
// option.dat, so that two games never share one folder and both save into it at exit.
// `*fellBack` says whether the second was needed.
SingleInstanceGuard::Result AcquireGameLock(SingleInstanceGuard& guard,
                                            const std::string& workingFolder,
                                            const std::string& usualFolder, bool* fellBack);

}  // namespace koravi::platform
