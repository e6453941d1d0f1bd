/*
 * Finds the engine's module and the host program on disk, and loads the module. Both paths come
 * from one search: the running executable's directory first, then a path set at build time or,
 * without one, the bare file name. That fallback is returned unchecked, so a missing module shows
 * only when OpenModule fails.
 */
#include "platform/system/page_engine_files.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

#ifdef QP_PAGE_ENGINE_BUILT
#include "platform/files/files.h"
#endif

namespace plat::page_engine {

namespace {

// `file` beside the executable when it is there (and runs, when it must), else `built`.
std::string BesideExecutable(const char* file, int mode, std::string built) {
  char buf[4096];
  // readlink adds no terminating zero, so the string is built from the count it returns.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    const std::string exe(buf, static_cast<size_t>(n));
    // "/opt/app/prog" gives "/opt/app/" plus the file's name.
    std::string path = exe.substr(0, exe.rfind('/') + 1) + file;
    if (access(path.c_str(), mode) == 0) return path;
  }
  return built;
}

}  // namespace

// The build's paths are literals, so the program's text (GBK) of what the disk names.
std::string ModulePath() {
#ifdef QP_PAGE_ENGINE_BUILT
  return BesideExecutable(QP_PAGE_ENGINE_FILE, F_OK, ToNativePath(QP_PAGE_ENGINE_BUILT));
#else
  return BesideExecutable(QP_PAGE_ENGINE_FILE, F_OK, QP_PAGE_ENGINE_FILE);
#endif
}

std::string HostPath() {
#ifdef QP_PAGE_HOST_BUILT
  return BesideExecutable("qp_page_host", X_OK, ToNativePath(QP_PAGE_HOST_BUILT));
#else
  return BesideExecutable("qp_page_host", X_OK, "qp_page_host");
#endif
}

const QpPageEngineApi* OpenModule(const std::string& path) {
  // RTLD_NOW makes an unresolved symbol fail here rather than at a later call; RTLD_LOCAL keeps
  // the module's symbols from resolving those of libraries loaded later.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* error = dlerror();
    std::fprintf(stderr, "plat: the browser engine's module cannot be opened: %s\n", error ? error : path.c_str());
    return nullptr;
  }
  auto entry = reinterpret_cast<QpPageEngineEntry>(dlsym(module, QP_PAGE_ENGINE_ENTRY));
  const QpPageEngineApi* api = entry ? entry(QP_PAGE_ENGINE_VERSION) : nullptr;
  // A larger table of the same version is accepted; a smaller one would have its last pointers
  // read past its end.
  if (!api || api->version != QP_PAGE_ENGINE_VERSION || api->size < sizeof(QpPageEngineApi)) {
    std::fprintf(stderr, "plat: the browser engine's module %s holds no engine of this program's version\n",
                 path.c_str());
    dlclose(module);
    return nullptr;
  }
  return api;
}

}  // namespace plat::page_engine
