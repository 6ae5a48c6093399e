// A small tmpfs and a filler file that takes all of its room: a disk that is really full.
// Mounting needs root; elsewhere the tests that need it are skipped.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "temp_dir.h"

namespace zentar::testing {

// A tmpfs of 256 KB mounted on dir (made when missing) for the object's life.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& dir) : dir_(dir) {
    std::filesystem::create_directories(dir_);
    mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=256k") == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }
  // A file takes every byte that is left.
  void Fill() const {
    int fd = open(Filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    char block[4096] = {};
    while (write(fd, block, sizeof block) > 0) {
    }
    while (write(fd, block, 1) > 0) {
    }
    close(fd);
  }
  void Free() const { unlink(Filler().c_str()); }
  // The names on the disk other than the filler: no temporary may be left behind.
  std::string Names() const {
    std::string names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.path().filename() != "FILLER") names += e.path().filename().string() + " ";
    return names;
  }

 private:
  std::string Filler() const { return dir_ + "/FILLER"; }
  std::string dir_;
  std::string error_;
  bool mounted_ = false;
};

// A test whose current directory is a small disk.
class OnSmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zentar-disk-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    disk_ = std::make_unique<SmallDisk>(dir_);
    if (!disk_->Mounted()) {
      std::string error = disk_->Error();
      disk_.reset();
      rmdir(dir_.c_str());
      GTEST_SKIP() << "no tmpfs can be mounted here: " << error;
    }
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    if (!disk_) return;
    std::filesystem::current_path(old_);
    disk_.reset();
    rmdir(dir_.c_str());
  }
  void FillDisk() const { disk_->Fill(); }
  void FreeDisk() const { disk_->Free(); }
  std::string Names() const { return disk_->Names(); }
  static std::string Read(const std::string& name) { return ReadWholeFile(name); }
  static void Write(const std::string& name, const std::string& data) {
    WriteWholeFile(name, data);
  }

  std::string dir_;
  std::filesystem::path old_;
  std::unique_ptr<SmallDisk> disk_;
};

}  // namespace zentar::testing
