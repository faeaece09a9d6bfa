// Names the packaged answer file of a web request, with the client's own URL builder:
//
//   answerfile [--root DIR] [--token T] [--number N | --text S] [-v] CONTROLLER ACTION ID [NAME=VALUE ...]
//
// DIR is the game folder whose assets/config/config.txt gives servicesURL (default: the executable's
// folder); a folder without a manifest (the game's sources) has its configuration read all the same.
// NAME=VALUE pairs become the parameter object, in the client's field order; a VALUE that reads as
// JSON (12, true, null, {"a":1}) keeps that type, any other is text. --number and --text pass a bare
// parameter instead. Prints the URL on the first line and the answer file on
// the second. -v shows the trace lines on standard error.
//
//   answerfile --class-image AUTHOR_ID GAME_ID CLASS_ID
//
// prints the URL of an entity class's picture and its packaged file instead.
//
//   answerfile --image URL
//
// prints URL and the packaged file that stands in for that picture (the splash is the URL "splash").
//
//   answerfile --sound URL
//
// prints URL and the packaged file of the sound at that URL.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "assets/SoundLibrary.hpp"
#include "base/Config.hpp"
#include "base/buildconfig/BuildConfig.hpp"
#include "game/World.hpp"
#include "model/User.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClient.hpp"
#include "widgets/AssetLoader.hpp"

#include "PackagedConfig.hpp"

namespace {

namespace fs = std::filesystem;

int usage() {
  std::cerr << "usage: answerfile [--root DIR] [--token T] [--number N | --text S] [-v] CONTROLLER ACTION ID "
               "[NAME=VALUE ...]\n"
               "       answerfile --class-image AUTHOR_ID GAME_ID CLASS_ID\n"
               "       answerfile --image URL\n"
               "       answerfile --sound URL\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using platform::Dynamic;
  if (argc == 5 && std::string(argv[1]) == "--class-image") {
    namespace num = platform::system::num;
    platform::system::TraceCapture quiet;
    model::User::assetRoot = buildconfig::BuildConfig::assetRoot;
    const std::string url = model::User::assetPath(num::parseIntOr0(argv[2]), num::parseIntOr0(argv[3])) +
                            "img_asset_" + std::to_string(num::parseIntOr0(argv[4])) + ".png";
    std::cout << url << "\n" << util::AssetLoader::packagedId(url) << "\n";
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--image") {
    const std::string url = argv[2];
    std::cout << url << "\n" << util::AssetLoader::packagedId(url) << "\n";
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--sound") {
    const std::string url = argv[2];
    std::cout << url << "\n" << assets::SoundLibrary::packagedId(url) << "\n";
    return 0;
  }
  std::string root;
  std::optional<std::string> token;
  std::optional<Dynamic> bare;
  bool verbose = false;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--root" && hasValue) {
      root = argv[++i];
    } else if (arg == "--token" && hasValue) {
      token = argv[++i];
    } else if (arg == "--number" && hasValue) {
      const double n = platform::system::num::parseFloat(argv[++i]);
      if (platform::system::num::fitsInt(n))
        bare.emplace(platform::system::num::toInt(n));
      else
        bare.emplace(n);
    } else if (arg == "--text" && hasValue) {
      bare = Dynamic(std::string(argv[++i]));
    } else if (arg == "-v") {
      verbose = true;
    } else if (arg.rfind("--", 0) == 0) {
      return usage();
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() < 3) return usage();

  std::vector<Dynamic::Field> fields;
  for (std::size_t i = 3; i < positional.size(); ++i) {
    const std::string& pair = positional[i];
    const std::size_t eq = pair.find('=');
    if (eq == std::string::npos || eq == 0) return usage();
    const std::string value = pair.substr(eq + 1);
    std::optional<Dynamic> parsed = platform::dynamic::Json::parse(value);
    fields.emplace_back(pair.substr(0, eq), parsed && !parsed->isText() ? *parsed : Dynamic(value));
  }
  if (bare && !fields.empty()) return usage();

  std::string url;
  bool haveServices = false;
  std::vector<platform::system::TraceRecord> traces;
  {
    platform::system::TraceCapture capture;
    const std::string configOnly = tools::packageConfigOnly(root);
    platform::assets::Assets::init(configOnly.empty() ? root : configOnly);
    auto config = std::make_shared<util::Config>();
    config->load();
    haveServices = util::Config::getKey(util::Config::SERVICES).has_value();
    if (token) {
      const auto world = game::World::get_instance();
      world->user = std::make_shared<model::User>();
      world->user->authToken = token;
    }

    const std::int32_t id = platform::system::num::parseIntOr0(positional[2]);
    auto client = std::make_shared<server::RESTClient>(positional[0], id);
    client->params = bare ? *bare : (fields.empty() ? Dynamic() : Dynamic::record(fields));
    url = client->URL(positional[1]);
    client->cleanup();
    traces = capture.records();
    if (!configOnly.empty()) {
      std::error_code ignored;
      fs::remove_all(configOnly, ignored);
    }
  }
  if (verbose)
    for (const auto& t : traces) std::cerr << t.text() << "\n";
  if (!haveServices) {
    std::cerr << "answerfile: no servicesURL in " << (root.empty() ? "the executable's folder" : root)
              << "/assets/config/config.txt\n";
  }
  std::cout << url << "\n" << server::RESTClient::answerFileName(url) << "\n";
  return 0;
}
