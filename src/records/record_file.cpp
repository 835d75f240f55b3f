/*
 * Writes the little-endian fields of record files, reads and saves whole files, and words the log
 * lines for what goes wrong. Both damage reports act on the disk before they write their line,
 * because the line tells whether the file or its copy could be put aside.
 */
#include "records/record_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/error_log.h"
#include "platform/files.h"

namespace koravi::records_internal {

void PutI32(std::vector<uint8_t>* out, int32_t v) {
  // Shifting the unsigned value puts the lowest byte first whatever the machine's byte order: -2
  // becomes FE FF FF FF.
  const uint32_t u = static_cast<uint32_t>(v);
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(u >> shift));
}

void PutZeros(std::vector<uint8_t>* out, size_t n) { out->insert(out->end(), n, 0); }

ReadOutcome ReadRecordFile(const std::string& path, std::vector<uint8_t>* bytes) {
  // A FIFO must not hang the start, a link to an endless device must not read without end.
  switch (platform::ReadInputFile(path, platform::FileKind::kRecords, bytes)) {
    case platform::OpenResult::kOk: return ReadOutcome::kRead;
    case platform::OpenResult::kMissing: return ReadOutcome::kMissing;
    // Whatever else went wrong must not pass for a missing file: LoadPlayHistory returns silently
    // on that, but reports this and tries to move the file aside.
    default: return ReadOutcome::kUnreadable;
  }
}

void ReportUnusableFile(platform::ErrorLog& log, const std::string& path, const char* what,
                        const std::string& problem) {
  std::string line = path + " " + problem + "; the game starts with " + what;
  const std::string aside = path + ".damaged";
  // On POSIX this replaces an older file of that name, so only the latest damaged one is kept.
  if (std::rename(path.c_str(), aside.c_str()) == 0) {
    line += " (the file is kept as " + aside + ")";
  } else {
    line += " (" + path + " could not be moved aside: " + std::strerror(errno) + ")";
  }
  log.Write(line);
}

void ReportCutFile(platform::ErrorLog& log, const std::string& path, const std::string& problem,
                   const std::string& kept) {
  std::string line = path + " " + problem + "; the " + kept;
  const std::string aside = path + ".damaged";
  std::string why;
  if (platform::CopyFileReplacing(path, aside, platform::FileKind::kRecords, &why)) {
    line += " (a copy of the file is kept as " + aside + ")";
  } else {
    line += " (no copy could be kept as " + aside + ": " + why + ")";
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
