#include "platform/net/Redact.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/net/URLVariables.hpp"

namespace platform::net {

namespace {

constexpr std::string_view kMask = "***";

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "a=1&b=2" with the secret values masked; separators and everything else kept as they were.
std::string redactPairs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view pair = text.substr(start, end - start);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && isSecretParameter(URLVariables::decodeComponent(pair.substr(0, eq)))) {
      out.append(pair.substr(0, eq + 1));
      if (eq + 1 < pair.size()) out.append(kMask);
    } else {
      out.append(pair);
    }
    if (end == text.size()) break;
    out.push_back('&');
    start = end + 1;
  }
  return out;
}

}  // namespace

bool isSecretParameter(std::string_view name) {
  // user[password] counts by its innermost bracketed part.
  if (!name.empty() && name.back() == ']') {
    const std::size_t open = name.rfind('[');
    if (open != std::string_view::npos) name = name.substr(open + 1, name.size() - open - 2);
  }
  const std::string n = lower(name);
  static constexpr std::array<std::string_view, 6> kNames = {"auth_token",    "token", "access_token",
                                                             "session_token", "pass",  "passwd"};
  if (std::find(kNames.begin(), kNames.end(), n) != kNames.end()) return true;
  return n.find("password") != std::string::npos;
}

std::string redactForm(std::string_view form) { return redactPairs(form); }

std::string redactUrl(std::string_view url) {
  std::string_view rest = url;
  std::string_view fragment;
  bool hasFragment = false;
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
    hasFragment = true;
  }
  std::string_view query;
  bool hasQuery = false;
  if (const std::size_t q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
    hasQuery = true;
  }

  std::string out;
  out.reserve(url.size());
  // scheme://user:password@host/... : mask the password.
  const std::size_t schemeEnd = rest.find("://");
  if (schemeEnd != std::string_view::npos) {
    const std::size_t authStart = schemeEnd + 3;
    const std::size_t authEnd = std::min(rest.find('/', authStart), rest.size());
    const std::string_view authority = rest.substr(authStart, authEnd - authStart);
    const std::size_t at = authority.rfind('@');
    const std::size_t colon = at == std::string_view::npos ? std::string_view::npos : authority.find(':');
    if (colon != std::string_view::npos && colon < at) {
      out.append(rest.substr(0, authStart + colon + 1));
      out.append(kMask);
      out.append(rest.substr(authStart + at));
    } else {
      out.append(rest);
    }
  } else {
    out.append(rest);
  }
  if (hasQuery) {
    out.push_back('?');
    out.append(redactPairs(query));
  }
  if (hasFragment) {
    out.push_back('#');
    out.append(redactPairs(fragment));
  }
  return out;
}

}  // namespace platform::net
