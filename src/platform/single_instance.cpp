// Single-instance guard on flock(2) and a unix-domain stream socket. The lock alone decides
// who is first (it is released by the kernel when a process dies, so a crash leaves no stale
// lock); the socket only carries the "raise your window" knock.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

namespace koravi::platform {
namespace {

// Decides whether this process is the first one started for a given name, and passes a later
// start's knock to the first. AcquireNamed opens the lock file and tries flock on it: the winner
// keeps the descriptor and listens on the socket, the loser connects once and reports
// AlreadyRunning. TakeRaiseRequest then polls that socket for knocks. The open lock descriptor is
// what holds the claim, so the socket path is touched only while it is held, both in Listen and in
// Release.
bool IsOwnPrivateFolder(const std::string& path) {
  // lstat does not follow a symbolic link, so a link to a folder fails the S_ISDIR test. Any group
  // or other permission bit also fails: 0750 & 077 leaves 050.
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

bool FillAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof(*addr));
  addr->sun_family = AF_UNIX;
  // Equal length is refused too, since the terminating zero needs the last byte of sun_path.
  if (path.size() >= sizeof(addr->sun_path)) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Socket paths are limited to about 100 bytes; a long program path gets a hashed name.
std::string SocketPathFor(const std::string& folder, const std::string& name) {
  std::string path = folder + "/" + name + ".sock";
  sockaddr_un probe;
  if (FillAddress(path, &probe)) return path;
  // The result takes 8 + 16 + 5 characters and a zero, 30 of the 32 bytes. Only the socket name is
  // shortened; the lock file keeps the full name.
  char hashed[32];
  std::snprintf(hashed, sizeof(hashed), "/koravi-%016zx.sock", std::hash<std::string>{}(name));
  return folder + hashed;
}

void Knock(const std::string& socketPath) {
  sockaddr_un addr;
  if (!FillAddress(socketPath, &addr)) return;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) SendKnock(fd);
  ::close(fd);
}

// Call only with the lock held: the unlink would otherwise remove the socket of a running first
// instance, and without it bind fails on a leftover path.
int Listen(const std::string& socketPath) {
  sockaddr_un addr;
  if (!FillAddress(socketPath, &addr)) return -1;
  ::unlink(socketPath.c_str());  // a socket left by a crashed first instance
  // Non-blocking, so that the accept loop in TakeRaiseRequest ends when no knock is waiting.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool SendKnock(int socketFd) {
  const char raise = 'R';
  // MSG_NOSIGNAL: a first game that is just closing its socket gives EPIPE, not a SIGPIPE
  // that would end this one before it could say anything.
  ssize_t sent;
  do {
    sent = ::send(socketFd, &raise, 1, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == 1;
}

std::string InstanceNameForFolder(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path absolute =
      std::filesystem::absolute(folder.empty() ? "." : folder, error);
  const std::filesystem::path real =
      error ? std::filesystem::path() : std::filesystem::weakly_canonical(absolute, error);
  if (error || real.empty()) return {};
  char name[64];
  std::snprintf(name, sizeof(name), "koravi-folder-%016llx",
                static_cast<unsigned long long>(std::hash<std::string>{}(real.string())));
  return name;
}

std::string ProgramPath() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  // readlink writes no terminating zero, so the length comes from n.
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string InstanceName(const std::string& programPath) {
  std::string name = programPath;
  std::replace(name.begin(), name.end(), '/', '+');
  return name;
}

std::string InstanceFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/' && IsOwnPrivateFolder(runtime)) return runtime;
  std::string own = "/tmp/koravi-" + std::to_string(::getuid());
  ::mkdir(own.c_str(), 0700);
  // The result of mkdir is not looked at, since it also fails when the folder exists; this check
  // decides.
  return IsOwnPrivateFolder(own) ? own : std::string();
}

SingleInstanceGuard::~SingleInstanceGuard() { Release(); }

SingleInstanceGuard::Result SingleInstanceGuard::Acquire(const std::string& programPath,
                                                         const std::string& folder) {
  if (programPath.empty()) {
    Release();
    return Result::Failed;
  }
  return AcquireNamed(folder, InstanceName(programPath));
}

SingleInstanceGuard::Result SingleInstanceGuard::AcquireNamed(const std::string& folder,
                                                              const std::string& name) {
  // An earlier lock goes first: flock belongs to the open file, so a second open in this same
  // process would be refused by its own lock.
  Release();
  if (folder.empty() || name.empty()) return Result::Failed;
  std::string lockPath = folder + "/" + name + ".lock";
  // O_CLOEXEC keeps a program started from here from inheriting the descriptor and holding the
  // lock after the game ends.
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Result::Failed;
  std::string socketPath = SocketPathFor(folder, name);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is read before close can change it. EWOULDBLOCK means another holder; other errors
    // mean that no lock could be tried.
    bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    if (!taken) return Result::Failed;
    Knock(socketPath);
    return Result::AlreadyRunning;
  }
  lockFd_ = fd;
  lockPath_ = lockPath;
  socketPath_ = socketPath;
  listenFd_ = Listen(socketPath);  // without it the guard still works, only raising does not
  return Result::First;
}

// Empties the queue of waiting connections, so several knocks between two calls give a single
// true.
bool SingleInstanceGuard::TakeRaiseRequest() {
  if (listenFd_ < 0) return false;
  bool knocked = false;
  for (;;) {
    int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) break;
    knocked = true;
    ::close(c);
  }
  return knocked;
}

SingleInstanceGuard::Result AcquireGameLock(SingleInstanceGuard& guard,
                                            const std::string& workingFolder,
                                            const std::string& usualFolder, bool* fellBack) {
  *fellBack = false;
  const SingleInstanceGuard::Result usual =
      guard.AcquireNamed(usualFolder, InstanceNameForFolder(workingFolder));
  if (usual != SingleInstanceGuard::Result::Failed) return usual;
  *fellBack = true;
  return guard.AcquireNamed(workingFolder, "koravi-instance");
}

// The socket is removed before the lock is dropped. In the other order a new first instance could
// bind its socket in between and lose it to this unlink. Calling it twice is harmless, as both
// descriptors are reset to -1.
void SingleInstanceGuard::Release() {
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(socketPath_.c_str());
    listenFd_ = -1;
  }
  if (lockFd_ >= 0) {
    ::close(lockFd_);  // the lock file stays: unlinking it would race a starting instance
    lockFd_ = -1;
  }
  lockPath_.clear();
  socketPath_.clear();
}

}  // namespace koravi::platform
