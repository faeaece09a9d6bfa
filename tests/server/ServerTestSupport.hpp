#pragma once
// Shared set-up of the web-client tests: a packaged library whose configuration names the services
// base URL, a session user with a token; the test runner puts the run state back afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Config.hpp"
#include "base/RunState.hpp"
#include "game/World.hpp"
#include "model/User.hpp"
#include "platform/events/Listener.hpp"
#include "platform/storage/SharedObject.hpp"
#include "server/PackagedRoot.hpp"
#include "server/RESTClientEvent.hpp"

namespace servertest {

// Every result event a dispatcher sends.
struct Results {
  std::vector<std::string> types;
  std::vector<platform::Dynamic> responses;

  void attach(platform::events::EventDispatcher& target) {
    for (const char* type : {server::RESTClientEvent::SUCCESS, server::RESTClientEvent::FAILURE}) {
      target.addEventListener(type, platform::events::Listener([this](platform::events::Event& e) {
                                types.push_back(e.get_type());
                                responses.push_back(static_cast<server::RESTClientEvent&>(e).response);
                              }));
    }
  }
  std::size_t size() const { return types.size(); }
  const platform::Dynamic& last() const { return responses.back(); }
};

class WebClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunState::bundled = false;
    // The user's local store goes to this test's folder, never the real one.
    platform::storage::SharedObject::setStorageRoot(root.root() + "/store");
  }

  // Packages a configuration with this base URL (none: no servicesURL entry) and loads it.
  void configure(const std::optional<std::string>& servicesURL) {
    root.text(util::Config::CONFIG_ASSET,
              "<config>" + (servicesURL ? "<servicesURL>" + *servicesURL + "</servicesURL>" : std::string()) +
                  "<platform>desktop</platform></config>");
    root.install();
    std::make_shared<util::Config>()->load();
  }

  // Adds a packaged text asset and re-reads the manifest.
  void package(const std::string& id, const std::string& content) {
    root.text(id, content);
    root.install();
  }

  // Gives the world a session user with this token.
  void signIn(std::optional<std::string> token) {
    const auto world = game::World::get_instance();
    world->user = std::make_shared<model::User>();
    world->user->authToken = std::move(token);
  }

  PackagedRoot root;
};

}  // namespace servertest
