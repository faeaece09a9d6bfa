#pragma once
// The client of one controller of the product's web API. A caller adds its listeners for
// "RESTClientSuccess" and "RESTClientFailure", then calls invoke; in a packaged export the answer
// may come from a packaged file before invoke returns. Keep clients in std::shared_ptr.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dynamic/Dynamic.hpp"
#include "server/PostData.hpp"
#include "server/RESTClientEvent.hpp"
#include "server/WebClient.hpp"

namespace server {

class RESTClient : public WebClient {
 public:
  explicit RESTClient(std::string controller, std::int32_t id = 0);
  ~RESTClient() override;

  // Sends one request for the action with these parameters: a number or text is appended to the path,
  // an object's fields become the query (see URL). With postData it is a POST of its form fields or
  // bytes, else a GET. Answers true; false only for a client that was cleaned up.
  bool invoke(const std::string& action = {}, const platform::Dynamic& params = {},
              const std::shared_ptr<PostData>& postData = nullptr);
  // The same with an explicit URL in place of the built one (none: the built one).
  bool invoke(const std::string& action, const platform::Dynamic& params, const std::optional<std::string>& url,
              const std::shared_ptr<PostData>& postData);

  // The request URL for the action and the current `params`: services base URL, "/", controller,
  // "/" + action, "/" + id (when 1 or more), then a number or text parameter, or the query of the
  // parameter fields with "auth_token" last.
  std::string URL(const std::string& action = {}) const;

  // Removes the loader's listeners and drops the loader and parameters; a reply still in flight no
  // longer reaches this client.
  void cleanup();

  void responseHandler(platform::events::Event& event) override;

  // Percent-encoding of a query value: every byte outside 0x21..0x7E and the characters
  // " # $ % & + , / : ; < = > ? @ [ \ ] ^ ` { | } ~ become %XX (upper-case hexadecimal).
  static std::string urlEncode(std::string_view text);
  // The packaged answer file of a request URL: "assets/" + lower-case MD5 of the URL + ".json".
  static std::string answerFileName(std::string_view url);

  // Where the answer to the action comes from, for a failure shown to the player: the packaged answer file
  // in a packaged export, else the address with its secrets taken out.
  std::string source(const std::string& action) const;
  // The size in bytes of the packaged answer that a client of this controller and id would read for the action
  // with these parameters; none when it would not read one (not packaged, or no such file).
  static std::optional<std::uintmax_t> packagedAnswerSize(const std::string& controller, std::int32_t id,
                                                          const std::string& action,
                                                          const platform::Dynamic& params = {});
  // Why the last request failed, for the same: the parse error of its answer, else the failure reply's
  // "msg", else "the request failed".
  std::string failureReason(const platform::Dynamic& reply) const;

  std::string controller;
  std::optional<std::string> lastInvokedURL;  // of the last request sent to the network
  bool alwaysOnline = false;                  // never answer from packaged files
  platform::Dynamic params = platform::Dynamic("");
  std::int32_t id = 0;
  std::string parseProblem;  // why the last answer was no JSON; empty when it was

 protected:
  std::string requestUrl() const override;
  platform::Dynamic errorReply(const std::optional<std::string>& body) const override;
  // Answers this client and every client that waits for the same missing packaged answer.
  void dispatchResult(const char* type, platform::Dynamic response) override;

 private:
  static std::string buildUrl(const std::string& controller, std::int32_t id, const platform::Dynamic& params,
                              const std::string& action);
  // A missing packaged answer: true when this ask is settled without a request of its own.
  bool answerMiss(const std::string& url, const std::string& key);
  // The request for a missing packaged answer goes on with a client that waits for it.
  void handOverMiss();

  std::string missUrl_;  // the missing packaged answer this client's request in flight asks for
};

}  // namespace server
