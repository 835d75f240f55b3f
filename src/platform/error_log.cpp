// The log appends to a regular file of its own name and to nothing else: the open never
// waits (a FIFO named ErrorLog.txt would hang the game at its first failure) and never
// follows a link (a link would make the game append to whatever it points to). A link or a
// FIFO standing under the name is replaced by a fresh log, by a save that renames over the
// name; for anything else (a device, a folder), or where even that cannot be done, the line
// goes to standard error, so it is not lost.
#include "platform/error_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/files.h"

namespace koravi::platform {
namespace {

std::string DatedLine(std::string_view message) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16], clock[16];
  std::strftime(date, sizeof(date), "%Y/%m/%d", &local);
  std::strftime(clock, sizeof(clock), "%H:%M:%S", &local);
  return std::string(date) + " " + clock + " : " + std::string(message) + "\n";
}

// 1 appended, 0 something else stands under the name, -1 the folder is not there or
// cannot be written (the log is best effort: a failure to log must not become a failure).
int AppendToOwnFile(const std::string& path, const std::string& line) {
  const int fd =
      ::open(path.c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return errno == ELOOP || errno == ENXIO || errno == EISDIR ? 0 : -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 0;
  }
  const ssize_t n = ::write(fd, line.data(), line.size());
  ::close(fd);
  return n == static_cast<ssize_t>(line.size()) ? 1 : -1;
}

}  // namespace

void ErrorLog::Write(std::string_view message) {
  const std::string line = DatedLine(message);
  const int appended = AppendToOwnFile(path_, line);
  if (appended != 0) return;
  // Only a link or a FIFO gives way to a fresh log. A device keeps its name: renaming over
  // one would replace it for the whole system (a log pointed at /dev/null, run as root).
  struct stat st;
  std::string why = "a device or folder";
  const bool replaceable =
      ::lstat(path_.c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || S_ISFIFO(st.st_mode));
  if (replaceable && SaveFileReplacing(path_, line.data(), line.size(), &why)) return;
  std::fprintf(stderr, "%s (not a regular file, %s) %s", path_.c_str(), why.c_str(), line.c_str());
}

}  // namespace koravi::platform
