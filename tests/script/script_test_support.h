// Helpers for compiler tests: compile a script held in a string and look at the result the
// way an author does, through the lines of the compile report.
#pragma once
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "script/compiler.h"

namespace koravi::test {

// Expected messages are written here in UTF-8 and converted independently of the compiler's tables.
inline std::string Sjis(std::string_view utf8) { return platform::Utf8ToSjis(utf8); }

struct Compiled {
  CompiledSong song;
  SongHeader header{};
  ScriptErrors errors;

  std::string Report() const { return FormatCompileReport(song, header, errors); }
  // The lines after "[Script Infomation]".
  std::vector<std::string> EventLines() const {
    std::vector<std::string> lines;
    std::istringstream in(Report());
    std::string line;
    bool inEvents = false;
    while (std::getline(in, line)) {
      if (inEvents) lines.push_back(line);
      if (line == "[Script Infomation]") inEvents = true;
    }
    return lines;
  }
  template <typename T>
  std::vector<const T*> EventsOf(int32_t type) const {
    std::vector<const T*> out;
    for (const EventNode* n = song.firstNode; n != nullptr; n = n->next)
      if (n->event->type == type) out.push_back(static_cast<const T*>(n->event.get()));
    return out;
  }
  std::vector<const ChipEvent*> Chips() const { return EventsOf<ChipEvent>(kEventChip); }
};

struct CompileOptions {
  std::string folder = "/nonexistent-koravi-test/";
  int32_t difficult = 2;
  platform::SoundDevice* sound = nullptr;
  platform::ErrorLog* log = nullptr;
};

inline std::unique_ptr<Compiled> CompileText(std::string_view script,
                                             const CompileOptions& options = {}) {
  auto c = std::make_unique<Compiled>();
  ResetSongHeader(&c->header);
  CompileContext ctx{c->header, c->errors, options.difficult, options.sound, options.log};
  CompileScriptText(script, options.folder, &c->song, ctx);
  return c;
}

// A body on line 1 (right after "#start"), ended with "#" on the next line.
inline std::unique_ptr<Compiled> CompileBodyText(std::string_view body) {
  return CompileText("#start " + std::string(body) + "\n#");
}

// "line[%4d]: " + message, the message given in UTF-8.
inline std::string ErrorLine(int line, std::string_view utf8) {
  char prefix[32];
  std::snprintf(prefix, sizeof(prefix), "line[%4d]: ", line);
  return prefix + Sjis(utf8);
}

// A fresh folder under the system temp dir, removed at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("koravi-script-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string Folder() const { return path_.string() + "/"; }
  std::string Write(const std::string& name, std::string_view content) const {
    const std::filesystem::path p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    FILE* f = std::fopen(p.string().c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    return p.string();
  }

 private:
  std::filesystem::path path_;
  static inline int counter_ = 0;
};

}  // namespace koravi::test
