// A local store's file as the user's data folder may hold it: read when the store is first opened, with a size
// limit. Whatever the bytes, the store opens as an object; one that loaded saves, and reads back as it saved.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "FuzzSupport.hpp"
#include "platform/storage/SharedObject.hpp"

using platform::dynamic::Json;
using platform::storage::SharedObject;

namespace {
constexpr const char* kName = "zembrix_1";
// Below libFuzzer's longest input here, so that both sides of the limit are reached.
constexpr SharedObject::SizeLimit kLimit{"MAX_STORE_BYTES", 16384};

std::string reopened() {
  SharedObject::forgetAll();
  const auto store = SharedObject::getLocal(kName, kLimit);
  if (!store->get_data().isObject()) std::abort();
  return Json::stringify(store->get_data());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet;
  static fuzz::Package folder;
  static const std::string file = [] {
    SharedObject::setStorageRoot(folder.root());
    return folder.root() + "/" + SharedObject::fileNameFor(kName);
  }();
  // A refused file was moved aside: the store's name is made afresh for each input.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size) || ::close(fd) != 0) std::abort();
  const std::string first = reopened();
  if (::access(file.c_str(), F_OK) == 0) {
    // Loaded: saved and read again, twice, since the first round may print a value in its shorter form.
    if (!SharedObject::getLocal(kName, kLimit)->flush()) std::abort();
    const std::string second = reopened();
    if (!SharedObject::getLocal(kName, kLimit)->flush() || reopened() != second) std::abort();
  } else if (first != "{}") {
    std::abort();  // a refused file leaves the store empty
  }
  quiet.drop();
  return 0;
}
