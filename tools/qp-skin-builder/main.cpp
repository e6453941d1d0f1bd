// qp-skin-builder: writes the default skin into a program folder.
//
//   qp-skin-builder <program folder> [--preview PNG] [--threads N]
//
// With --preview a table drawn from the written packs by the engine's painter
// is saved as a PNG picture.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/files/files.h"
#include "platform/text/text_codec.h"
#include "tools/qp-skin-builder/image_files.h"
#include "tools/qp-skin-builder/skin_builder.h"
#include "tools/qp-skin-builder/skin_viewer.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: qp-skin-builder <program folder> [--preview PNG] [--threads N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder, preview;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--preview" && i + 1 < argc) {
      preview = plat::Utf8ToGbk(argv[++i]);
    } else if (a == "--threads" && i + 1 < argc) {
      char* end = nullptr;
      long n = std::strtol(argv[++i], &end, 10);
      if (*end || n < 1 || n > 256) return Usage();
      threads = unsigned(n);
    } else if (folder.empty() && !a.empty() && a[0] != '-') {
      folder = plat::Utf8ToGbk(a);
    } else {
      return Usage();
    }
  }
  if (folder.empty()) return Usage();
  skin::BuildResult result = skin::WriteProgramFolder(folder, threads);
  if (!result.ok) {
    std::fprintf(stderr, "qp-skin-builder: %s\n", plat::GbkToUtf8(result.error).c_str());
    return 1;
  }
  if (!preview.empty()) {
    // The engine's run log goes to the program folder, not beside this tool.
    plat::SetProgramFolder(folder);
    skin::SkinViewer viewer;
    if (viewer.LoadPacks(folder) != int(skin::PackLoadOrder().size())) {
      std::fprintf(stderr, "qp-skin-builder: the packs just written do not load\n");
      return 1;
    }
    if (!skin::DrawTablePreview(viewer, 1024, 720))
      std::fprintf(stderr, "qp-skin-builder: the preview misses pictures\n");
    skin::Bitmap shot(viewer.Width(), viewer.Height());
    std::vector<uint32_t> pixels = viewer.Screen();
    for (int y = 0; y < shot.Height(); ++y)
      for (int x = 0; x < shot.Width(); ++x) shot.At(x, y) = pixels[size_t(y) * shot.Width() + x] | 0xFF000000u;
    if (!plat::WriteWholeFile(preview, skin::PngFile(shot))) {
      std::fprintf(stderr, "qp-skin-builder: cannot write %s\n", plat::GbkToUtf8(preview).c_str());
      return 1;
    }
  }
  std::printf("qp-skin-builder: %zu resources in %zu packs under %s/skins\n", result.entries,
              skin::PackLoadOrder().size(), plat::GbkToUtf8(folder).c_str());
  return 0;
}
