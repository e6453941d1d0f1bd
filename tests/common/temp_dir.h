#pragma once
#include <cstdlib>
#include <string>

#include "platform/files/files.h"

// A fresh folder under the system temp dir, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = "/tmp/qp_test_XXXXXX";
    char* p = mkdtemp(tmpl.data());
    path_ = p ? std::string(p) + "/" : "/tmp/";
  }
  ~TempDir() { plat::RemoveDirectoryTree(path_); }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};
