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
  static constexpr std::array<std::string_view, 4> kNames = {"token", "authtoken", "pass", "passwd"};
  if (std::find(kNames.begin(), kNames.end(), n) != kNames.end()) return true;
  constexpr std::string_view kTokenSuffix = "_token";
  if (n.size() > kTokenSuffix.size() &&
      n.compare(n.size() - kTokenSuffix.size(), kTokenSuffix.size(), kTokenSuffix) == 0)
    return true;
  return n.find("password") != std::string::npos;
}

std::string redactForm(std::string_view form) { return redactPairs(form); }

namespace {

// End of the JSON string literal that opens at `open` (one past its closing quote), or npos when the
// text ends first.
std::size_t stringLiteralEnd(std::string_view text, std::size_t open) {
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

std::size_t skipSpace(std::string_view text, std::size_t i) {
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

// "name": value members of JSON text whose name is secret get "***" as their value (a string keeps
// its quotes; null stays null; objects and lists are kept).
std::string redactJsonMembers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '"') {
      out.push_back(text[i++]);
      continue;
    }
    const std::size_t end = stringLiteralEnd(text, i);
    if (end == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, end - i));
    const std::size_t colon = skipSpace(text, end);
    std::string name;
    for (std::size_t k = i + 1; k + 1 < end; ++k)
      if (text[k] != '\\') name.push_back(text[k]);
    i = end;
    if (colon >= text.size() || text[colon] != ':' || !isSecretParameter(name)) continue;
    const std::size_t value = skipSpace(text, colon + 1);
    out.append(text.substr(i, value - i));
    i = value;
    if (value >= text.size()) break;
    if (text[value] == '"') {
      const std::size_t valueEnd = stringLiteralEnd(text, value);
      out.append("\"***\"");
      if (valueEnd == std::string_view::npos) break;  // cut off inside the secret: drop the rest
      i = valueEnd;
    } else if (text[value] != '{' && text[value] != '[') {
      std::size_t valueEnd = value;
      while (valueEnd < text.size() && std::string_view(",}] \t\r\n").find(text[valueEnd]) == std::string_view::npos)
        ++valueEnd;
      const std::string_view scalar = text.substr(value, valueEnd - value);
      out.append(scalar == "null" ? scalar : kMask);
      i = valueEnd;
    }
  }
  return out;
}

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '%' || c == '[' ||
         c == ']';
}

// name=value pairs anywhere in the text: a secret value runs to the next "&", quote, angle bracket,
// backslash or white space.
std::string redactLoosePairs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    out.push_back(text[i]);
    if (text[i] != '=') {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (start > 0 && isNameChar(text[start - 1])) --start;
    const std::size_t valueStart = i + 1;
    ++i;
    if (start == valueStart - 1 ||
        !isSecretParameter(URLVariables::decodeComponent(text.substr(start, valueStart - 1 - start))))
      continue;
    std::size_t valueEnd = valueStart;
    while (valueEnd < text.size() && std::string_view("&\"'<>\\ \t\r\n").find(text[valueEnd]) == std::string_view::npos)
      ++valueEnd;
    if (valueEnd > valueStart && text.substr(valueStart, valueEnd - valueStart) != kMask)
      out.append(kMask);
    else
      out.append(text.substr(valueStart, valueEnd - valueStart));
    i = valueEnd;
  }
  return out;
}

}  // namespace

std::string redactText(std::string_view text) { return redactLoosePairs(redactJsonMembers(text)); }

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
