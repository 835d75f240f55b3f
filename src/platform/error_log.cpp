#include "platform/error_log.h"

#include <cstdio>
#include <ctime>

namespace koravi::platform {

void ErrorLog::Write(std::string_view message) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16], clock[16];
  std::strftime(date, sizeof(date), "%Y/%m/%d", &local);
  std::strftime(clock, sizeof(clock), "%H:%M:%S", &local);
  FILE* f = std::fopen(path_.c_str(), "a");
  if (!f) return;  // the log is best effort: a failure to log must not become a failure
  std::fprintf(f, "%s %s : %.*s\n", date, clock, static_cast<int>(message.size()), message.data());
  std::fclose(f);
}

}  // namespace koravi::platform
