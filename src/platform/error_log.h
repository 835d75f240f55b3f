// The kit's failure log, ErrorLog.txt in the working folder: one line per device failure,
// "%s %s : %s\n" with the local date, time and message. Game code never writes here.
#pragma once
#include <string>
#include <string_view>

namespace koravi::platform {

class ErrorLog {
 public:
  explicit ErrorLog(std::string path = "ErrorLog.txt") : path_(std::move(path)) {}
  void Write(std::string_view message);
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace koravi::platform
