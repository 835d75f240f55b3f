// For tests of code that must never wait on a FIFO: should the code under test block in an
// open, a read or a write of one of the named FIFOs for longer than `patience`, the guard
// opens the FIFO itself (both ends, so a blocked reader and a blocked writer both go on),
// drains it and closes it again, until the guard goes. Blocked() then says so, and the test
// fails instead of hanging. SIGPIPE is ignored while a guard lives, so a writer whose reader
// went gets an error rather than ending the test program.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace koravi::testing {

class FifoGuard {
 public:
  explicit FifoGuard(std::vector<std::string> fifos,
                     std::chrono::milliseconds patience = std::chrono::seconds(20))
      : fifos_(std::move(fifos)), patience_(patience) {
    oldPipe_ = ::signal(SIGPIPE, SIG_IGN);
    thread_ = std::thread([this] { Watch(); });
  }
  ~FifoGuard() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
    ::signal(SIGPIPE, oldPipe_);
  }
  FifoGuard(const FifoGuard&) = delete;
  FifoGuard& operator=(const FifoGuard&) = delete;

  // True when something waited on one of the FIFOs past the patience.
  bool Blocked() const { return blocked_; }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, patience_, [this] { return done_; })) return;
    // Past the patience: the code under test is stuck. Unstick it, again and again, until
    // the test ends.
    while (!done_) {
      for (const std::string& path : fifos_) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        if (fd < 0) continue;                                  // gone: nobody waits on it any more
        if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {  // replaced by a file
          ::close(fd);
          continue;
        }
        blocked_ = true;
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the waiter see it
        char buf[4096];
        while (::read(fd, buf, sizeof buf) > 0) {
        }
        ::close(fd);
        lock.lock();
      }
      wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; });
    }
  }

  std::vector<std::string> fifos_;
  std::chrono::milliseconds patience_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::atomic<bool> blocked_{false};
  void (*oldPipe_)(int) = nullptr;
  std::thread thread_;
};

}  // namespace koravi::testing
