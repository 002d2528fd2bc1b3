// cardtool's metafile set-up: ".emf" and ".wmf" pictures load through the QtGui player as a
// module beside this program (metafile_module/), opened the first time a metafile is decoded (Qt
// comes with it) and never closed, since the graphics it makes point into it. If it cannot be
// opened, decoding a metafile throws an Exception that names the module and says why; bitmaps and
// icons never need it.
#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "graphics/error.h"
#include "graphics/picture.h"
#include "metafile/limits.h"
#include "metafile/player_setup.h"
#include "metafile_module/player_entry.h"

#ifndef KOVO_METAFILE_MODULE_FILE
#error "KOVO_METAFILE_MODULE_FILE names the module's file"
#endif

namespace kovo::metafile {
namespace {

struct LoadedPlayer {
  const metafile_module::PlayerEntry* entry = nullptr;
  std::string error;  // why there is no entry
};

// The folder of the running program, with its trailing slash; empty when it cannot be told.
std::string programFolder() {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buf.size()) {
      std::string path(buf.data(), static_cast<std::size_t>(n));
      const auto slash = path.rfind('/');
      return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }
    if (buf.size() >= (std::size_t{1} << 20)) return {};
    buf.resize(buf.size() * 2);
  }
}

// dlerror's text, without the file name it may begin with (the message names it already).
std::string lastLoadError(const std::string& path, const char* fallback) {
  const char* why = dlerror();
  std::string text = why ? why : fallback;
  const std::string prefix = path + ": ";
  if (text.compare(0, prefix.size(), prefix) == 0 && text.size() > prefix.size()) text.erase(0, prefix.size());
  return text;
}

LoadedPlayer openPlayer() {
  const std::string folder = programFolder();
  if (folder.empty()) return {nullptr, "Cannot load the metafile player: the program's folder is unknown"};
  const std::string path = folder + KOVO_METAFILE_MODULE_FILE;
  const std::string failed = "Cannot load the metafile player " + path + ": ";
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return {nullptr, failed + lastLoadError(path, "unknown error")};
  // From here on the module stays loaded whatever happens: closing a library that may have
  // started Qt's threads is not worth the risk at a failure.
  using EntryFn = const metafile_module::PlayerEntry* (*)();
  void* sym = dlsym(handle, metafile_module::kEntrySymbol);
  if (!sym) return {nullptr, failed + lastLoadError(path, "no entry point")};
  const auto* entry = reinterpret_cast<EntryFn>(sym)();
  if (!entry || entry->interfaceVersion != metafile_module::kInterfaceVersion || !entry->emf || !entry->wmf)
    return {nullptr, failed + "it belongs to another build"};
  return {entry, {}};
}

// Opened once, by whichever thread asks first; the others wait for it.
const metafile_module::PlayerEntry& player() {
  static const LoadedPlayer loaded = openPlayer();
  if (!loaded.entry) throw Exception(loaded.error);
  return *loaded.entry;
}

std::shared_ptr<const Graphic> decodeEmfThroughModule(const std::shared_ptr<const ByteBuffer>& file) {
  return player().emf(file);
}

std::shared_ptr<const Graphic> decodeWmfThroughModule(const std::shared_ptr<const ByteBuffer>& file) {
  return player().wmf(file);
}

}  // namespace

void setUpMetafilePlayer() {
  static const int owner = 0;
  setMetafileDecoders(&decodeEmfThroughModule, &decodeWmfThroughModule, &owner, kLimits.maxFileBytes);
}

}  // namespace kovo::metafile
