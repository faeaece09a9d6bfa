#pragma once
// "Open URL": opens the block's web address in the user's browser, then passes the signal on. Only http and
// https addresses with a host go out; anything else (a file, a script, an option-like "-…") is refused, traced
// and shown on the block as its error.
#include <optional>
#include <string>

#include "logic/Node.hpp"

namespace logic::gameflow {

class Link : public ::logic::Node {
 public:
  Link(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  const NodePropertyTable& properties() const override;

  const std::optional<std::string>& get_url() const { return url; }
  // An address that will not open is traced as it is set, so a loaded graph says so before it runs.
  std::optional<std::string> set_url(const std::optional<std::string>& value);

  std::optional<std::string> url;  // none: no address set
};

}  // namespace logic::gameflow
