// For tests of the tools' output files: the places an output may be told to go that the tool
// must refuse, or where the write fails part-way, each paired with what the tool says; a run
// of a tool with its standard output and error read through pipes, optionally with no room
// for a byte in any file or as a user who cannot write to a read-only folder; and a picture
// of a folder to show that a refused write touched nothing there.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace koravi::testing {

struct ToolRun {
  int exitCode = -1;  // -1: ended by a signal
  std::string out, err;
};

enum class RunLimit {
  kNone,
  kNoRoom,    // every write to a file fails at once, as on a full disk ("File too large")
  kReadOnly,  // as a user (root runs it as nobody) to whom a folder of mode 0555 is read-only
};

// The prefix that makes `kReadOnly` hold: root writes into any folder whatever its mode.
inline std::string UnprivilegedPrefix() {
  return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

// Runs `command` with /bin/sh; its standard output and error are read through pipes, so
// neither is a file that kNoRoom would stop.
inline ToolRun RunCapturing(const std::string& command, RunLimit limit = RunLimit::kNone) {
  int out[2], err[2];
  ToolRun run;
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  if (::pipe2(err, O_CLOEXEC) != 0) return run;
  const std::string line = (limit == RunLimit::kReadOnly ? UnprivilegedPrefix() : "") + command;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (limit == RunLimit::kNoRoom) {
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the tool
      const rlimit none{0, 0};
      ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  for (int open = 2; open > 0;) {
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<size_t>(n));
        continue;
      }
      ::close(fds[i].fd);
      fds[i].fd = -1;
      --open;
    }
  }
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    run.exitCode = WEXITSTATUS(status);
  return run;
}

// What stands at `path` and, for a folder, below it: kinds, link targets, the bytes of files.
// Two pictures are equal when nothing there was made, removed, replaced or written.
inline std::map<std::string, std::string> Picture(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> picture;
  auto describe = [&picture](const fs::path& p) {
    struct stat st;
    std::string& what = picture[p.string()];
    if (::lstat(p.c_str(), &st) != 0) {
      what = "nothing";
    } else if (S_ISLNK(st.st_mode)) {
      what = "link to " + fs::read_symlink(p).string();
    } else if (S_ISREG(st.st_mode)) {
      std::ifstream in(p, std::ios::binary);
      what = "file " + std::string(std::istreambuf_iterator<char>(in), {});
    } else {
      what = "mode " + std::to_string(st.st_mode) + " device " + std::to_string(st.st_rdev);
    }
  };
  describe(path);
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(path, ec)))
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(path, ec))
      describe(e.path());
  return picture;
}

// A fresh folder that everyone can read (the read-only case runs the tool as another user),
// removed with all it holds when the object goes.
class OpenFolder {
 public:
  explicit OpenFolder(const std::string& tag)
      : path_(std::filesystem::temp_directory_path() /
              ("koravi-" + tag + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::permissions(path_, std::filesystem::perms(0755));
  }
  ~OpenFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(path_, ec))
      if (e.is_directory(ec) && !e.is_symlink(ec))
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// One place an output must not be written, or cannot be written whole.
struct RefusedOutput {
  const char* what;
  const char* says;  // what the tool says after "cannot write PATH: "
  RunLimit limit = RunLimit::kNone;
};

inline const std::vector<RefusedOutput>& RefusedOutputs() {
  static const std::vector<RefusedOutput> cases = {
      {"a FIFO", "is not a regular file"},
      {"a symbolic link to a file", "is a symbolic link"},
      {"a folder", "is a folder"},
      {"a device", "is not a regular file"},
      {"a file in a read-only folder", "create: Permission denied", RunLimit::kReadOnly},
      // No room for a byte: the write fails part-way, as on a full disk.
      {"a file the disk has no room for", "write: File too large", RunLimit::kNoRoom},
  };
  return cases;
}

// Makes what case `c` puts at `name` in `folder` (a fresh folder of its own, readable by
// everyone; an old output in it where the name is a plain file) and returns the output path
// to give the tool.
inline std::string MakeRefusedOutput(const RefusedOutput& c, const std::filesystem::path& folder,
                                     const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path path = folder / name;
  const std::string what = c.what;
  if (what == "a device") {
    // Root makes a full-disk device of its own: should the tool ever replace a device by
    // renaming over it, the machine's /dev/full is not the one lost.
    if (::geteuid() != 0) return "/dev/full";
    ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7));
  } else if (what == "a FIFO") {
    ::mkfifo(path.c_str(), 0644);
  } else if (what == "a symbolic link to a file") {
    std::ofstream(folder / (name + ".target"), std::ios::binary) << "the link's target\n";
    fs::create_symlink(name + ".target", path);
  } else if (what == "a folder") {
    fs::create_directory(path);
    std::ofstream(path / "kept.txt", std::ios::binary) << "kept\n";
  } else {
    std::ofstream(path, std::ios::binary) << "the old output\n";
  }
  return path.string();
}

// Once every output of a case is made: the read-only case's folder becomes read-only.
inline void SealRefusedOutputs(const RefusedOutput& c, const std::filesystem::path& folder) {
  if (c.limit == RunLimit::kReadOnly)
    std::filesystem::permissions(folder, std::filesystem::perms(0555));
}

// What the tool may not change: the case folder and, for the device, /dev/full.
inline std::map<std::string, std::string> CasePicture(const RefusedOutput& c,
                                                      const std::filesystem::path& folder) {
  std::map<std::string, std::string> picture = Picture(folder);
  if (std::string(c.what) == "a device") picture.merge(Picture("/dev/full"));
  return picture;
}

}  // namespace koravi::testing
