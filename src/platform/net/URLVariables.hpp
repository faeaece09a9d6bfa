#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::net {

// Form fields, name to text, kept in the order they were first set. The encoded form is
// "name=value&name=value" with both sides percent-encoded (space as %20); decoding also takes "+"
// for a space.
class URLVariables {
 public:
  using Field = std::pair<std::string, std::string>;

  URLVariables() = default;
  // Decodes the text (see decode).
  explicit URLVariables(std::string_view source);

  // Adds the fields of "a=1&b=x%20y". A field without "=" gets the empty text; empty pieces are
  // skipped; a malformed escape is kept as it stands. A name seen again takes the later value.
  void decode(std::string_view source);
  // The encoded form, fields in order.
  std::string toString() const;

  // Replaces the value of a field in its place, or appends a new field.
  void set(const std::string& name, std::string value);
  std::optional<std::string> get(std::string_view name) const;
  bool has(std::string_view name) const;
  bool remove(std::string_view name);
  void clear() { fields_.clear(); }

  const std::vector<Field>& fields() const { return fields_; }
  bool empty() const { return fields_.empty(); }
  std::size_t size() const { return fields_.size(); }
  bool operator==(const URLVariables& other) const = default;

  // Percent-encoding as a URI component: letters, digits and - _ . ! ~ * ' ( ) stay; every other
  // byte becomes %XX with upper-case hexadecimal digits.
  static std::string encodeComponent(std::string_view text);
  // The reverse; "+" becomes a space.
  static std::string decodeComponent(std::string_view text);

 private:
  std::vector<Field> fields_;
};

}  // namespace platform::net
