#pragma once
// Reads, writes and deletes the cloud variables of the running game through the cloud-variables
// service. Always goes to the service (never packaged answers) and never sends the session token.
// Results are RESTClientEvents; a success carries the reply body as text. Keep in std::shared_ptr.
#include <memory>
#include <string>

#include "platform/dynamic/Dynamic.hpp"
#include "server/RESTClientEvent.hpp"
#include "server/WebClient.hpp"

namespace server {

class CloudVarsClient : public WebClient {
 public:
  // The HTTPS address of the service; a setting of the deployment (tests point it elsewhere).
  static std::string CLOUD_VARS_URL;
  static constexpr const char* ACTIONS_GET = "get";
  static constexpr const char* ACTIONS_SET = "set";
  static constexpr const char* ACTIONS_DEL = "delete";

  CloudVarsClient();

  void getCloudVar(const std::string& key);
  void setCloudVar(const std::string& key, const platform::Dynamic& value);
  void deleteCloudVar(const std::string& key);
  // POSTs {"gid":game id,"key":key,"uid":author id,"val":value,"action":action} as JSON.
  void invoke(const std::string& action, const std::string& key, const platform::Dynamic& value);
  void cleanup();

  // The JSON text of a request body, members in the service's order.
  static std::string requestBody(const std::string& action, const std::string& key, const platform::Dynamic& value);

  void responseHandler(platform::events::Event& event) override;

 protected:
  std::string requestUrl() const override { return CLOUD_VARS_URL; }
  platform::Dynamic errorReply(const std::optional<std::string>& body) const override;
};

}  // namespace server
