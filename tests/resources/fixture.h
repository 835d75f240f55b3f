// A scratch game folder per test: files and archives are written under it and the resource
// reader's working folder points at it.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/packed_archive.h"
#include "resources/resource_file.h"

namespace koravi {

class GameFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("koravi-res-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "game");
    ResourceFile::SetWorkingFolder((root_ / "game").string());
  }
  void TearDown() override {
    ResourceFile::SetWorkingFolder("");
    std::filesystem::remove_all(root_);
  }

  // Writes bytes at a path below the game folder (or below root_ when it starts with "../").
  void Write(const std::string& rel, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path p = root_ / "game" / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void Write(const std::string& rel, const std::string& text) {
    Write(rel, std::vector<uint8_t>(text.begin(), text.end()));
  }
  void WriteArchive(const std::string& rel, const std::vector<ArchiveMember>& members,
                    bool compress) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(BuildArchive(members, compress, &bytes));
    Write(rel, bytes);
  }

  static ArchiveMember Member(const std::string& name, const std::string& text) {
    return {name, std::vector<uint8_t>(text.begin(), text.end())};
  }
  static std::string Content(const ResourceFile& f) {
    if (!f.GetMemory()) return "<none>";
    return std::string(reinterpret_cast<const char*>(f.GetMemory()), f.GetSize());
  }

  std::filesystem::path root_;
};

}  // namespace koravi
