// A fresh temporary directory made current for one test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zentar::testing {

// A file's bytes, all of them ("" when it cannot be read).
inline std::string ReadWholeFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
inline void WriteWholeFile(const std::string& name, const std::string& data) {
  std::ofstream(name, std::ios::binary) << data;
}

class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zentar-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  static std::string Read(const std::string& name) { return ReadWholeFile(name); }
  static void Write(const std::string& name, const std::string& data) {
    WriteWholeFile(name, data);
  }
  std::string dir_;
  std::filesystem::path old_;
};

}  // namespace zentar::testing
