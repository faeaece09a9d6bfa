#include "platform/app/PageBridge.hpp"

#include "platform/system/Resets.hpp"

namespace platform::app {

namespace {
std::shared_ptr<PageBridge::Host>& host() {
  static std::shared_ptr<PageBridge::Host> installed;
  return installed;
}
const platform::system::ResetRegistration resetOfPageBridge{"platform::app::PageBridge", &PageBridge::reset,
                                                            platform::system::Resets::Layer::Platform};
}  // namespace

void PageBridge::install(std::shared_ptr<Host> page) { host() = std::move(page); }

bool PageBridge::available() { return host() != nullptr; }

Dynamic PageBridge::apply(const std::string& name, const Args& args) {
  // Held for the call: the page may install another side while it runs.
  const auto page = host();
  return page ? page->call(name, args) : Dynamic();
}

void PageBridge::addCallback(const std::string& name, Callback callback) {
  if (const auto page = host()) page->addCallback(name, std::move(callback));
}

void PageBridge::reset() { host() = nullptr; }

}  // namespace platform::app
