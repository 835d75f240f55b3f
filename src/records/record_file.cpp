/*
 * Appends integers to a byte vector and moves whole record files between memory and disk. An
 * absent file is told apart from one that fails to read, so a caller can treat a first start
 * differently from damage. An unusable file is renamed before its log line is written, because the
 * line reports how the rename went.
 */
#include "records/record_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/error_log.h"
#include "platform/files.h"

namespace koravi::records_internal {

void PutI32(std::vector<uint8_t>* out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  // Shifting the unsigned copy puts the low byte first for negative values too: -2 becomes FE FF
  // FF FF.
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(u >> shift));
}

void PutZeros(std::vector<uint8_t>* out, size_t n) { out->insert(out->end(), n, 0); }

ReadOutcome ReadRecordFile(const std::string& path, std::vector<uint8_t>* bytes) {
  bytes->clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return errno == ENOENT ? ReadOutcome::kMissing : ReadOutcome::kUnreadable;
  uint8_t buf[16384];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) bytes->insert(bytes->end(), buf, buf + n);
  // fread returns 0 both at the end and on an error, so the stream must be asked before it is
  // closed.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return failed ? ReadOutcome::kUnreadable : ReadOutcome::kRead;
}

void ReportUnusableFile(platform::ErrorLog& log, const std::string& path, const char* what,
                        const std::string& problem) {
  std::string line = path + " " + problem + "; the game starts with " + what;
  const std::string aside = path + ".damaged";
  if (std::rename(path.c_str(), aside.c_str()) == 0) {
    line += " (the file is kept as " + aside + ")";
  } else {
    line += " (" + path + " could not be moved aside: " + std::strerror(errno) + ")";
  }
  log.Write(line);
}

bool SaveRecordFile(platform::ErrorLog& log, const std::string& path,
                    const std::vector<uint8_t>& bytes) {
  std::string error;
  if (platform::SaveFileReplacing(path, bytes.data(), bytes.size(), &error)) return true;
  log.Write(path + " cannot be saved (" + error + ")");
  return false;
}

}  // namespace koravi::records_internal
