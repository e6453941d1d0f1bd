#pragma once
// The default skin the build wrote into its program folder (dist/), or, when
// that is missing, one written once per test program into a temporary
// folder; and a viewer with its packs loaded the way the client loads them.
#include <gtest/gtest.h>

#include <optional>
#include <memory>
#include <string>

#include "process_scopes.h"
#include "platform/files/files.h"
#include "temp_dir.h"
#include "tools/qp-skin-builder/skin_builder.h"
#include "tools/qp-skin-builder/skin_viewer.h"

inline const std::string& SkinFolder() {
  static const std::string folder = [] {
    const std::string dist = QP_SKIN_DIST;
    if (plat::FileExists(dist + "/skins/.built")) return dist;
    static TempDir dir;
    skin::BuildResult r = skin::WriteProgramFolder(dir.path(), 8);
    if (!r.ok) ADD_FAILURE() << r.error;
    return dir.path();
  }();
  return folder;
}

class SkinTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The engine's run log goes to a folder of its own, not beside the skin.
    logs_ = std::make_unique<TempDir>();
    folder_.emplace(logs_->path());
    viewer_ = std::make_unique<skin::SkinViewer>();
    packs_loaded_ = viewer_->LoadPacks(SkinFolder());
  }
  static void TearDownTestSuite() {
    viewer_.reset();
    folder_.reset();
    logs_.reset();
  }

  static inline std::unique_ptr<skin::SkinViewer> viewer_;
  static inline std::unique_ptr<TempDir> logs_;
  static inline int packs_loaded_ = 0;
  static inline std::optional<qp_test::ProgramFolderScope> folder_;
};
