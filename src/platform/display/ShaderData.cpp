/*
 * Turns the texts of a vertex and a fragment shader into a table of typed parameters, without
 * compiling them. scan() blanks the comments, cuts the text at each semicolon outside braces and
 * passes every such statement to parseStatement(), which splits it into tokens and records the
 * attributes and uniforms it finds. fromTexts() merges the lists of both texts, and makeField()
 * picks the class of each entry from its declared type. That class then decides how setValue()
 * converts incoming numbers and how getValue() reads them back.
 */
#include "platform/display/ShaderData.hpp"

#include <cctype>
#include <optional>

#include "platform/system/Trace.hpp"

namespace platform::display {

namespace {

// Longer arrays are refused: a table entry holds every component as a number.
constexpr int kMaxArrayLength = 4096;

// One declared name. A statement such as `uniform vec2 a, b[3];` gives two of these, a with length
// 1 and b with length 3.
struct Declaration {
  std::string name;
  ShaderParameterType type;
  int arrayLength;
};

// What one text declares, in text order. The attributes list stays empty for a fragment text.
struct Declarations {
  std::vector<Declaration> attributes;
  std::vector<Declaration> uniforms;
};

// Matches the exact, case-sensitive GLSL spelling. The square forms such as mat3x3 give the same
// type as mat3; a struct name or an unlisted type gives nullopt.
std::optional<ShaderParameterType> typeFromName(std::string_view t) {
  static const std::pair<std::string_view, ShaderParameterType> kTypes[] = {
      {"bool", ShaderParameterType::BOOL},       {"bvec2", ShaderParameterType::BOOL2},
      {"bvec3", ShaderParameterType::BOOL3},     {"bvec4", ShaderParameterType::BOOL4},
      {"int", ShaderParameterType::INT},         {"ivec2", ShaderParameterType::INT2},
      {"ivec3", ShaderParameterType::INT3},      {"ivec4", ShaderParameterType::INT4},
      {"float", ShaderParameterType::FLOAT},     {"vec2", ShaderParameterType::FLOAT2},
      {"vec3", ShaderParameterType::FLOAT3},     {"vec4", ShaderParameterType::FLOAT4},
      {"mat2", ShaderParameterType::MATRIX2X2},  {"mat3", ShaderParameterType::MATRIX3X3},
      {"mat4", ShaderParameterType::MATRIX4X4},  {"mat2x2", ShaderParameterType::MATRIX2X2},
      {"mat3x3", ShaderParameterType::MATRIX3X3}, {"mat4x4", ShaderParameterType::MATRIX4X4},
      {"sampler2D", ShaderParameterType::SAMPLER2D}, {"samplerCube", ShaderParameterType::SAMPLERCUBE},
  };
  for (const auto& [n, ty] : kTypes) {
    if (n == t) return ty;
  }
  return std::nullopt;
}

// The cast to unsigned char is needed because std::isalpha and std::isalnum are undefined for
// negative values, which a plain char can hold for non-ASCII bytes.
bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Comments become blanks (line feeds kept), so positions and lines stay meaningful.
std::string blankComments(std::string_view text) {
  std::string out(text);
  std::size_t i = 0;
  while (i < out.size()) {
    if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '/') {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    } else if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '*') {
      out[i] = out[i + 1] = ' ';
      i += 2;
      while (i < out.size() && !(out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/')) {
        if (out[i] != '\n') out[i] = ' ';
        ++i;
      }
      // An unterminated comment runs to the end of the text; then there is no closing pair to
      // blank.
      if (i < out.size()) {
        out[i] = ' ';
        if (i + 1 < out.size()) out[i + 1] = ' ';
        i += 2;
      }
    } else {
      ++i;
    }
  }
  return out;
}

// Splits into words, numbers and single symbols: `float a[4]` gives float, a, [, 4 and ]. A dot
// stays inside a word or number, so 4.0 is one token. No token is empty, which lets
// parseStatement() read the first character unchecked.
std::vector<std::string> tokenize(std::string_view s) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (isIdentStart(c) || std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t j = i;
      while (j < s.size() && (isIdentChar(s[j]) || s[j] == '.')) ++j;
      tokens.emplace_back(s.substr(i, j - i));
      i = j;
    } else {
      tokens.emplace_back(1, c);
      ++i;
    }
  }
  return tokens;
}

// One global declaration statement (without its ';').
void parseStatement(std::string_view statement, bool isVertex, Declarations& out) {
  std::vector<std::string> tok = tokenize(statement);
  std::size_t i = 0;
  // layout(...) qualifiers of texts already written for a newer dialect
  if (i < tok.size() && tok[i] == "layout") {
    ++i;
    if (i < tok.size() && tok[i] == "(") {
      while (i < tok.size() && tok[i] != ")") ++i;
      // Steps past the closing parenthesis. Without one, i ends beyond the last token, which the
      // next size check catches.
      ++i;
    }
  }
  if (i >= tok.size()) return;
  bool uniform;
  if (tok[i] == "uniform") {
    uniform = true;
  } else if (tok[i] == "attribute" || (isVertex && tok[i] == "in")) {
    uniform = false;
  } else {
    return;
  }
  // Drops an `attribute` in a fragment text; a fragment `in` has already been turned away above.
  if (!uniform && !isVertex) return;
  ++i;
  while (i < tok.size() && (tok[i] == "lowp" || tok[i] == "mediump" || tok[i] == "highp")) ++i;
  if (i >= tok.size()) return;
  auto type = typeFromName(tok[i]);
  // The type applies to every name in the statement, so an unknown one drops them all.
  if (!type) {
    TRACE("shader declaration of unknown type skipped: " + std::string(statement));
    return;
  }
  ++i;
  auto& list = uniform ? out.uniforms : out.attributes;
  while (i < tok.size()) {
    // Names declared earlier in the same statement are already stored, so leaving here or below
    // loses just the rest.
    if (!isIdentStart(tok[i][0])) return;
    Declaration d{tok[i], *type, 1};
    ++i;
    if (i < tok.size() && tok[i] == "[") {
      ++i;
      long n = 0;
      // The length must be a plain decimal literal, so a macro name or an expression is refused.
      // At most six digits reach std::stol, which therefore can't overflow; 999999 is converted
      // and then refused by the range check.
      bool ok = i < tok.size() && !tok[i].empty() &&
                tok[i].find_first_not_of("0123456789") == std::string::npos && tok[i].size() <= 6;
      if (ok) n = std::stol(tok[i]);
      if (!ok || n < 1 || n > kMaxArrayLength) {
        TRACE("shader array declaration without a usable length skipped: " + d.name);
        return;
      }
      d.arrayLength = int(n);
      ++i;
      if (i < tok.size() && tok[i] == "]") ++i;
    }
    list.push_back(std::move(d));
    if (i < tok.size() && tok[i] == ",") {
      ++i;
    } else {
      return;
    }
  }
}

// Follows brace depth so that only global statements are parsed; function bodies and struct
// members are passed over.
Declarations scan(std::string_view text, bool isVertex) {
  Declarations out;
  const std::string s = blankComments(text);
  std::string statement;
  int depth = 0;
  bool lineStart = true;
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    // Directives are skipped, not evaluated, so declarations in both branches of an #if are
    // collected.
    if (lineStart && c == '#') {
      // Preprocessor line, with backslash continuations.
      while (i < s.size() && s[i] != '\n') {
        // Steps over the escaped line feed so that the next line still counts as part of the
        // directive.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        ++i;
      }
      // The line feed itself is left for the next round, which handles it as ordinary white space.
      continue;
    }
    if (c == '\n') {
      lineStart = true;
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      lineStart = false;
    }
    if (c == '{') {
      ++depth;
      // Discards the text gathered before the brace, such as `void main()`, so that it can't run
      // into the next declaration.
      statement.clear();
    } else if (c == '}') {
      if (depth > 0) --depth;
      statement.clear();
    } else if (depth == 0) {
      if (c == ';') {
        parseStatement(statement, isVertex, out);
        statement.clear();
      } else {
        statement += c;
      }
    }
    ++i;
  }
  return out;
}

// The class made here must agree with the declared type, since later lookups tell the kinds apart
// by dynamic cast.
std::shared_ptr<ShaderField> makeField(const Declaration& d, int index, bool uniform) {
  switch (d.type) {
    case ShaderParameterType::SAMPLER2D:
    case ShaderParameterType::SAMPLERCUBE:
      return std::make_shared<ShaderInput>(d.name, index, d.type, uniform, d.arrayLength);
    case ShaderParameterType::BOOL: case ShaderParameterType::BOOL2:
    case ShaderParameterType::BOOL3: case ShaderParameterType::BOOL4:
      return std::make_shared<ShaderParameter<bool>>(d.name, index, d.type, uniform, d.arrayLength);
    case ShaderParameterType::INT: case ShaderParameterType::INT2:
    case ShaderParameterType::INT3: case ShaderParameterType::INT4:
      return std::make_shared<ShaderParameter<int>>(d.name, index, d.type, uniform, d.arrayLength);
    // Float, vector and matrix types all hold their components as double.
    default:
      return std::make_shared<ShaderParameter<double>>(d.name, index, d.type, uniform, d.arrayLength);
  }
}

}  // namespace

ShaderData ShaderData::fromTexts(std::string_view vertexText, std::string_view fragmentText) {
  ShaderData data;
  const Declarations vertex = scan(vertexText, true);
  const Declarations fragment = scan(fragmentText, false);
  auto addAll = [&](const std::vector<Declaration>& list, bool uniform) {
    for (const auto& d : list) {
      // The first declaration of a name wins. A uniform found in both texts becomes one entry,
      // with the type and array length of the vertex text.
      if (data.has(d.name)) continue;
      // The size before adding is the new entry's position, so index and position agree.
      data.add(makeField(d, int(data.size()), uniform));
    }
  };
  addAll(vertex.attributes, false);
  addAll(vertex.uniforms, true);
  addAll(fragment.uniforms, true);
  return data;
}

std::shared_ptr<ShaderField> ShaderData::get(std::string_view name) const {
  for (const auto& e : entries_) {
    if (e->get_name() == name) return e;
  }
  return nullptr;
}

std::vector<std::string> ShaderData::names() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e->get_name());
  return out;
}

// The array is stored at whatever length it has; componentAt() reads missing components as 0. An
// unknown name gives a null field, on which every cast fails, and a sampler fails them too, so
// both end at the trace.
bool ShaderData::setValue(std::string_view name, const std::vector<double>& value) {
  auto field = get(name);
  if (auto p = std::dynamic_pointer_cast<ShaderParameter<double>>(field)) {
    p->set_value(value);
    return true;
  }
  if (auto p = std::dynamic_pointer_cast<ShaderParameter<bool>>(field)) {
    std::vector<bool> v;
    // A NaN compares unequal to 0 and so becomes true.
    for (double x : value) v.push_back(x != 0);
    p->set_value(std::move(v));
    return true;
  }
  if (auto p = std::dynamic_pointer_cast<ShaderParameter<int>>(field)) {
    std::vector<int> v;
    for (double x : value) {
      // Saturating conversion: no undefined behaviour for NaN or huge values.
      int n = 0;
      if (x >= 2147483647.0) n = 2147483647;
      else if (x <= -2147483648.0) n = -2147483647 - 1;
      else if (x == x) n = static_cast<int>(x);
      // Fractions are cut toward zero, so -2.7 is stored as -2. A NaN fails all three tests and
      // stays 0.
      v.push_back(n);
    }
    p->set_value(std::move(v));
    return true;
  }
  TRACE("no shader parameter named " + std::string(name));
  return false;
}

std::vector<double> ShaderData::getValue(std::string_view name) const {
  auto p = std::dynamic_pointer_cast<ShaderParameterBase>(get(name));
  std::vector<double> out;
  // Also taken for a sampler, since ShaderInput doesn't derive from ShaderParameterBase.
  if (!p) return out;
  // The base class gives no length, so it's taken from the typed array. The result is as long as
  // the value last set, not as componentCount().
  std::size_t n = 0;
  if (auto d = std::dynamic_pointer_cast<ShaderParameter<double>>(p)) n = d->get_value().size();
  else if (auto b = std::dynamic_pointer_cast<ShaderParameter<bool>>(p)) n = b->get_value().size();
  else if (auto i = std::dynamic_pointer_cast<ShaderParameter<int>>(p)) n = i->get_value().size();
  for (std::size_t k = 0; k < n; ++k) out.push_back(p->componentAt(k));
  return out;
}

}  // namespace platform::display
