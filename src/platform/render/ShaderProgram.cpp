/*
 * Turns a display shader's GLES2-style texts into linked desktop GL programs and feeds them their
 * values at draw time. forShader finds the program by shader id in a cache kept per GL context and
 * builds it anew when the shader's version has changed. Building translates both texts, compiles
 * and links them, then records a slot for each table entry the linked program really uses.
 * Textures for bitmap inputs are staged in forShader, in slot order, and use reads them by the
 * same index, so forShader has to run before use. A program belongs to the context it was built
 * in, and GL is asked to delete it only while that context is current.
 */
#include "platform/render/ShaderProgram.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "platform/display/BitmapData.hpp"
#include "platform/display/Shader.hpp"
#include "platform/render/GLContext.hpp"
#include "platform/system/Trace.hpp"

namespace platform::render {

namespace {

// The cast matters: isalpha is undefined for negative values, which a plain char can hold for
// bytes above 127, such as UTF-8 text in a shader.
bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Words the desktop language reserves that a GLES2 text may use as names.
bool isDesktopReserved(std::string_view w) {
  // A hit is renamed by glslName. "texture" has to be here because texture2D is translated to a
  // call of texture, which a variable of that name would hide.
  static const std::string_view kWords[] = {"texture", "smooth", "flat", "noperspective", "centroid", "layout",
                                            "uint", "uvec2", "uvec3", "uvec4", "sample", "patch", "subroutine",
                                            "resource", "common", "partition", "active", "filter"};
  return std::find(std::begin(kWords), std::end(kWords), w) != std::end(kWords);
}

// GLES2 texture lookups and their desktop names.
std::string_view desktopLookup(std::string_view w) {
  // Several names share one target because the desktop functions are overloaded on the sampler
  // type: texture serves both 2D and cube samplers.
  static const std::pair<std::string_view, std::string_view> kMap[] = {
      {"texture2D", "texture"},          {"texture2DProj", "textureProj"},   {"texture2DLod", "textureLod"},
      {"texture2DProjLod", "textureProjLod"}, {"textureCube", "texture"},    {"textureCubeLod", "textureLod"},
      {"texture2DLodEXT", "textureLod"}, {"texture2DProjLodEXT", "textureProjLod"},
      {"textureCubeLodEXT", "textureLod"}, {"texture2DGradEXT", "textureGrad"},
  };
  for (const auto& [from, to] : kMap) {
    if (from == w) return to;
  }
  // Empty means "not a lookup"; the caller tests for that. The other results point to literals, so
  // they stay valid.
  return {};
}

// "#version N …" → N (0 when the line is something else).
int versionOf(std::string_view line) {
  // Blanks are allowed before the '#' and between it and the word, so "  # version 100" counts
  // too.
  std::size_t a = line.find_first_not_of(" \t");
  if (a == std::string_view::npos || line[a] != '#') return 0;
  line.remove_prefix(a + 1);
  a = line.find_first_not_of(" \t");
  if (a == std::string_view::npos || line.substr(a, 7) != "version") return 0;
  line.remove_prefix(a + 7);
  int n = 0;
  // Skips to the first number and stops at its end: "300 es" gives 3, 30, 300, then the blank
  // breaks the loop.
  for (char c : line) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      n = n * 10 + (c - '0');
      // Stops long digit runs before n can overflow. The line then counts as no version line and
      // stays in the text.
      if (n > 100000) return 0;
    } else if (n > 0) {
      break;
    }
  }
  return n;
}

bool isDirective(std::string_view line, std::string_view word) {
  std::size_t a = line.find_first_not_of(" \t");
  if (a == std::string_view::npos || line[a] != '#') return false;
  line.remove_prefix(a + 1);
  a = line.find_first_not_of(" \t");
  return a != std::string_view::npos && line.substr(a, word.size()) == word;
}

// Names the renderer feeds itself. link makes no slots for them: use uploads the slots after its
// own uniforms, so a table value would overwrite, say, the projection just set.
bool isPlatformFilled(std::string_view name) {
  static const std::string_view kNames[] = {"openfl_Position", "openfl_TextureCoord", "openfl_Alpha",
                                            "openfl_ColorMultiplier", "openfl_ColorOffset", "openfl_Matrix",
                                            "openfl_TextureSize", "openfl_HasColorTransform"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// One shader's build result in one context. The shader is held weakly, so the cache doesn't keep
// it alive, and version tells which state of its texts the program was built from.
struct CacheEntry {
  std::weak_ptr<display::Shader> shader;
  std::uint64_t version = 0;
  std::shared_ptr<ShaderProgram> program;  // null: the texts did not build
};

// Programs of one GL context, keyed by shader id. The weak token expires with the context and so
// marks the whole cache as dead.
struct ContextCache {
  std::weak_ptr<ContextToken> token;
  std::unordered_map<std::uint64_t, CacheEntry> programs;
};

// The list is allocated once and not destroyed, so it runs no program destructors, and with them
// no GL calls, during static destruction at exit.
std::vector<ContextCache>& caches() {
  static auto& list = *new std::vector<ContextCache>();
  return list;
}

// Finds or adds the current context's cache; null when no context is current. The pointer goes
// into a vector, so a later call that adds or removes a cache can invalidate it.
ContextCache* cacheForCurrent() {
  auto token = ShaderProgram::currentContext();
  if (!token) return nullptr;
  auto& list = caches();
  // Caches of contexts that are gone hold nothing usable.
  list.erase(std::remove_if(list.begin(), list.end(), [](const ContextCache& c) { return c.token.expired(); }),
             list.end());
  for (auto& c : list) {
    if (c.token.lock() == token) return &c;
  }
  list.push_back(ContextCache{token, {}});
  return &list.back();
}

// Drops the cache's share of programs whose shader is gone. erase returns the next iterator, which
// keeps the loop valid. The cache passed in is the current context's, so programs freed here can
// be deleted in GL at once.
void purgeDeadShaders(ContextCache& cache) {
  for (auto it = cache.programs.begin(); it != cache.programs.end();)
    it = it->second.shader.expired() ? cache.programs.erase(it) : std::next(it);
}

std::string infoLog(unsigned object, bool isProgram) {
  GLint length = 0;
  if (isProgram) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // GL counts the terminating null in this length, so 1 means an empty log.
  if (length <= 1) return "(no log)";
  std::string log(std::size_t(length), '\0');
  GLsizei written = 0;
  if (isProgram) glGetProgramInfoLog(object, length, &written, log.data());
  else glGetShaderInfoLog(object, length, &written, log.data());
  // written leaves out the terminator, so the string is cut to the real text before trailing line
  // feeds are stripped.
  log.resize(std::size_t(std::max(0, written)));
  while (!log.empty() && (log.back() == '\n' || log.back() == '\0')) log.pop_back();
  return log;
}

// Returns a shader object the caller has to delete, or 0 after tracing the compiler's log; a
// failed object is already deleted here.
unsigned compileStage(GLenum kind, const std::string& text, const std::string& label) {
  GLuint s = glCreateShader(kind);
  if (s == 0) return 0;
  const char* src = text.c_str();
  // Null lengths tell GL that the source ends at its null character. GL copies the text during the
  // call, so src needn't outlive it.
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = GL_FALSE;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    TRACE("shader " + label + ": " + (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
          " program does not compile: " + infoLog(s, false));
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Replaces every whole-word occurrence of `from`.
void replaceWord(std::string& s, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    // Both neighbours are checked, so replacing "main" leaves "domain" and "main2" alone.
    const bool startOk = pos == 0 || !isIdentChar(s[pos - 1]);
    const bool endOk = pos + from.size() >= s.size() || !isIdentChar(s[pos + from.size()]);
    if (startOk && endOk) {
      s.replace(pos, from.size(), to);
      // Goes on after the inserted text, so a replacement that contains the searched word isn't
      // searched again.
      pos += to.size();
    } else {
      pos += from.size();
    }
  }
}

// The word that ends just before `end` (blanks skipped), and where it starts.
std::string_view wordBefore(const std::string& s, std::size_t end, std::size_t& start) {
  while (end > 0 && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
  // With "in vec4 openfl_ColorOffset" and end 8, the blank is skipped to 7 and start moves back to
  // 3, giving "vec4". The result is a view into s, valid until s is changed.
  start = end;
  while (start > 0 && isIdentChar(s[start - 1])) --start;
  return std::string_view(s.data() + start, end - start);
}

// "in [precision] vec4 openfl_ColorOffset;" becomes a plain global fed from a 0..1 input.
bool rewriteColorOffsetDeclaration(std::string& s) {
  static constexpr std::string_view kName = "openfl_ColorOffset";
  std::size_t pos = 0;
  while ((pos = s.find(kName, pos)) != std::string::npos) {
    const std::size_t after = pos + kName.size();
    std::size_t semi = after;
    while (semi < s.size() && std::isspace(static_cast<unsigned char>(s[semi]))) ++semi;
    // The whole-word test passes over longer names that merely contain this one.
    const bool wholeWord = (pos == 0 || !isIdentChar(s[pos - 1])) && (after >= s.size() || !isIdentChar(s[after]));
    // A declaration has the semicolon right after the name, apart from blanks, and a type before
    // it. Uses inside expressions mostly fail here, the rest at the type and qualifier tests.
    if (wholeWord && semi < s.size() && s[semi] == ';') {
      std::size_t typeStart = 0, qualStart = 0;
      if (wordBefore(s, pos, typeStart) == "vec4") {
        std::string_view q = wordBefore(s, typeStart, qualStart);
        if (q == "lowp" || q == "mediump" || q == "highp") q = wordBefore(s, qualStart, qualStart);
        // Expects "in", not "attribute", so this has to run after the word pass has translated the
        // qualifiers.
        if (q == "in") {
          // Both declarations go on one line, so a one-line original keeps the line numbers below
          // it unchanged. The attribute gets a new name, which link asks for first.
          s.replace(qualStart, semi + 1 - qualStart, "in vec4 openfl_ColorOffsetUnit; vec4 openfl_ColorOffset;");
          return true;
        }
      }
    }
    pos = after;
  }
  return false;
}

}  // namespace

// The translator and link's location lookups both go through here, so a uniform declared as
// "sample" is written and looked up as "openfl_id_sample".
std::string glslName(std::string_view declaredName) {
  if (isDesktopReserved(declaredName)) return "openfl_id_" + std::string(declaredName);
  return std::string(declaredName);
}

// Works in two passes: the first, by lines, finds the version and blanks directives; the second,
// by words, swaps GLES2 names for desktop ones. Both keep the line feeds, so line numbers in the
// compiler's log still fit the shader's own text.
std::string translateShaderText(std::string_view text, ShaderStage stage) {
  // Line pass: find the dialect, blank the version line and GLES-only extension lines.
  std::string body;
  body.reserve(text.size() + 64);
  int version = 0;
  std::size_t pos = 0;
  // The <= lets a last line without a line feed, or an empty text, still get its turn; pos then
  // becomes size + 1 and ends the loop.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (int v = versionOf(line)) {
      version = v;
    } else if (isDirective(line, "extension") &&
               (line.find("GL_OES_") != std::string_view::npos || line.find("GL_EXT_") != std::string_view::npos)) {
      // dropped: the desktop language has these built in
    } else {
      body.append(line);
    }
    // The line feed is added for dropped lines too, which leaves an empty line in their place and
    // keeps the numbering.
    if (end < text.size()) body += '\n';
    pos = end + 1;
  }
  // Texts already written for a newer dialect keep their words.
  const bool modern = version >= 130;

  std::string out;
  out.reserve(body.size() + 256);
  bool usesFragColor = false;
  bool skippingPrecision = false;
  std::size_t i = 0;
  while (i < body.size()) {
    char c = body[i];
    // Comments are copied whole, so words in them aren't translated. The line feed is left for the
    // next turn.
    if (c == '/' && i + 1 < body.size() && body[i + 1] == '/') {
      std::size_t e = body.find('\n', i);
      if (e == std::string::npos) e = body.size();
      if (!skippingPrecision) out.append(body, i, e - i);
      i = e;
      continue;
    }
    if (c == '/' && i + 1 < body.size() && body[i + 1] == '*') {
      std::size_t e = body.find("*/", i + 2);
      // A comment that isn't closed runs to the end of the text.
      e = e == std::string::npos ? body.size() : e + 2;
      // Keep the line feeds of the comment so line numbers stay.
      for (std::size_t k = i; k < e; ++k) {
        if (!skippingPrecision) out += body[k];
        else if (body[k] == '\n') out += '\n';
      }
      i = e;
      continue;
    }
    // Numbers are taken as one token, so the letters in 1e5 or 0x1F aren't mistaken for the start
    // of a word.
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && i + 1 < body.size() && std::isdigit(static_cast<unsigned char>(body[i + 1])))) {
      std::size_t e = i;
      while (e < body.size() && (isIdentChar(body[e]) || body[e] == '.')) ++e;
      if (!skippingPrecision) out.append(body, i, e - i);
      i = e;
      continue;
    }
    if (isIdentStart(c)) {
      std::size_t e = i;
      while (e < body.size() && isIdentChar(body[e])) ++e;
      std::string_view word(body.data() + i, e - i);
      i = e;
      if (skippingPrecision) continue;
      if (modern) {
        out.append(word);
        continue;
      }
      // Everything up to the next semicolon is left out except line feeds, so "precision mediump
      // float;" leaves an empty line.
      if (word == "precision") {
        // Precision statements mean nothing on the desktop; some type choices there are refused.
        skippingPrecision = true;
        continue;
      }
      if (auto lookup = desktopLookup(word); !lookup.empty()) {
        out.append(lookup);
      } else if (isDesktopReserved(word)) {
        out += glslName(word);
      } else if (word == "attribute" && stage == ShaderStage::VERTEX) {
        out += "in";
      } else if (word == "varying") {
        // A varying is written by the vertex stage and read by the fragment stage, hence the two
        // directions.
        out += stage == ShaderStage::VERTEX ? "out" : "in";
      } else if (word == "gl_FragColor" && stage == ShaderStage::FRAGMENT) {
        // The core profile has no gl_FragColor. The replacement is an output that the header
        // declares, but only if the text used it.
        out += "openfl_FragColor";
        usesFragColor = true;
      } else {
        out.append(word);
      }
      continue;
    }
    if (skippingPrecision) {
      // The semicolon ends the skipped statement and is dropped with it.
      if (c == ';') skippingPrecision = false;
      if (c == '\n') out += '\n';
      ++i;
      continue;
    }
    out += c;
    ++i;
  }

  std::string tail;
  if (stage == ShaderStage::VERTEX && !modern) {
    // The renderer streams colour offsets in 0..1; the dialect's programs divide them by 255.
    if (rewriteColorOffsetDeclaration(out)) {
      // The shader's main becomes a function that the new main calls once the global is filled. An
      // offset of 51 is streamed as 51 / 255 = 0.2; 0.2 × 255 gives the shader its 51 again.
      replaceWord(out, "main", "openfl_main");
      tail = "\nvoid main() { openfl_ColorOffset = openfl_ColorOffsetUnit * 255.0; openfl_main(); }\n";
    }
  }

  // The version directive has to come before any other code, which is why the text's own was
  // blanked and this one is put in front.
  std::string header = "#version 330 core\n";
  if (usesFragColor) header += "out vec4 openfl_FragColor;\n";
  header += "#line 1\n";
  return header + out + tail;
}

// Ties one entry of the shader's parameter table to its place in the linked program. kind picks
// the GL call that use makes for it.
struct ShaderProgram::Slot {
  enum Kind { FLOATS, INTS, MATRIX, SAMPLER, ATTRIBUTE };
  Kind kind;
  int entry;     // index in the shader's table
  int location;
  display::ShaderParameterType type;
  // Passed to GL as the number of array elements to upload.
  int arrayLength;
  int unit = 0;  // texture unit of a sampler
};

// Constructor and destructor are defined below Slot because slots_ needs the complete type for
// both.
ShaderProgram::ShaderProgram() = default;

ShaderProgram::~ShaderProgram() { release(program_, context_); }

std::shared_ptr<ContextToken> ShaderProgram::currentContext() {
  GLContext* ctx = GLContext::current();
  return ctx ? ctx->token() : nullptr;
}

// Program ids mean something only in their own context: the same number may be another program
// elsewhere. So GL is called only if the token is alive and current; with an expired token the
// context has taken its programs along.
void ShaderProgram::release(unsigned program, const std::weak_ptr<ContextToken>& context) {
  if (program == 0) return;
  auto token = context.lock();
  if (token && token == currentContext()) glDeleteProgram(program);
}

// Returns a linked program the caller owns, or 0 after a trace. The failing paths delete the
// objects made so far.
unsigned ShaderProgram::compile(const std::string& vertexText, const std::string& fragmentText,
                                const std::string& label) {
  if (!currentContext()) {
    TRACE("shader " + label + ": no GL context");
    return 0;
  }
  GLuint vs = compileStage(GL_VERTEX_SHADER, vertexText, label);
  if (vs == 0) return 0;
  GLuint fs = compileStage(GL_FRAGMENT_SHADER, fragmentText, label);
  if (fs == 0) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // The linked program no longer needs its stages. Deleting a shader that is still attached would
  // merely mark it, so they are detached first and freed right away.
  glDetachShader(p, vs);
  glDetachShader(p, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    TRACE("shader " + label + ": programs do not link: " + infoLog(p, true));
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Gives the shader's program for the current context, or null when there is no shader or no
// context, or when its texts don't build.
std::shared_ptr<ShaderProgram> ShaderProgram::forShader(RenderSession& session,
                                                        const std::shared_ptr<display::Shader>& shader) {
  if (!shader) return nullptr;
  // Its values may change before the next frame without the display list knowing.
  session.noteLiveDrawing();
  ContextCache* cache = cacheForCurrent();
  if (!cache) return nullptr;
  auto found = cache->programs.find(shader->get_id());
  if (found == cache->programs.end() || found->second.shader.expired() ||
      found->second.version != shader->get_version()) {
    // A program is about to be built: those of shaders that are gone go first. Kept, they piled up (with the
    // driver's compiled code for each) as a game made a new shader for an effect switched on and off.
    purgeDeadShaders(*cache);
    // The purge may have erased the entry found before, so it is looked up again. An entry for an
    // older version is reused; a new one starts with an expired shader, which makes the test below
    // build it.
    found = cache->programs.try_emplace(shader->get_id()).first;
  }
  CacheEntry& entry = found->second;
  if (entry.shader.expired() || entry.version != shader->get_version()) {
    entry.shader = shader;
    // Set before linking, so a shader that fails isn't compiled and traced again on later calls
    // until its version changes.
    entry.version = shader->get_version();
    auto program = std::shared_ptr<ShaderProgram>(new ShaderProgram());
    program->shader_ = shader;
    program->context_ = currentContext();
    // On failure the new object is dropped here and null is kept as the remembered result.
    entry.program = program->link(*shader) ? program : nullptr;
  }
  // Runs for cached programs too, because an input's bitmap can be swapped or disposed without a
  // change of version.
  if (entry.program) entry.program->stageInputs(session, *shader);
  return entry.program;
}

// Builds the program and asks for its locations. GL answers -1 for a name the linked program
// doesn't use, and use skips those uniforms.
bool ShaderProgram::link(const display::Shader& shader) {
  const std::string label = "#" + std::to_string(shader.get_id());
  program_ = compile(translateShaderText(shader.expandedVertexSource(), ShaderStage::VERTEX),
                     translateShaderText(shader.expandedFragmentSource(), ShaderStage::FRAGMENT), label);
  if (program_ == 0) return false;

  auto attrib = [&](const char* name) { return glGetAttribLocation(program_, name); };
  auto uniform = [&](const std::string& name) { return glGetUniformLocation(program_, name.c_str()); };
  attributes_.position = attrib("openfl_Position");
  attributes_.texCoord = attrib("openfl_TextureCoord");
  attributes_.alpha = attrib("openfl_Alpha");
  attributes_.colorMultiplier = attrib("openfl_ColorMultiplier");
  attributes_.colorOffset = attrib("openfl_ColorOffsetUnit");
  // The first name exists when the vertex text was rewritten; texts of version 130 and up keep the
  // plain one.
  if (attributes_.colorOffset < 0) attributes_.colorOffset = attrib("openfl_ColorOffset");
  matrixLoc_ = uniform("openfl_Matrix");
  textureSizeLoc_ = uniform("openfl_TextureSize");
  hasColorTransformLoc_ = uniform("openfl_HasColorTransform");
  if (!shader.sourceSamplerName().empty()) sourceSamplerLoc_ = uniform(glslName(shader.sourceSamplerName()));

  using display::ShaderParameterType;
  // Unit 0 belongs to the source picture. The number goes up for samplers that get no slot as
  // well, so units can have gaps: of three samplers with the second unused, the others get 1 and
  // 3.
  int nextUnit = 1;
  const auto& entries = shader.get_data().entries();
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const auto& e = *entries[k];
    if (isPlatformFilled(e.get_name()) || e.get_name() == shader.sourceSamplerName()) continue;
    const std::string name = glslName(e.get_name());
    Slot slot{Slot::FLOATS, int(k), -1, e.get_type(), e.get_arrayLength()};
    if (!e.get_isUniform()) {
      slot.kind = Slot::ATTRIBUTE;
      slot.location = attrib(name.c_str());
    } else {
      slot.location = uniform(name);
      switch (e.get_type()) {
        case ShaderParameterType::SAMPLER2D:
        case ShaderParameterType::SAMPLERCUBE:
          slot.kind = Slot::SAMPLER;
          slot.unit = nextUnit++;
          break;
        case ShaderParameterType::MATRIX2X2:
        case ShaderParameterType::MATRIX3X3:
        case ShaderParameterType::MATRIX4X4:
          slot.kind = Slot::MATRIX;
          break;
        case ShaderParameterType::FLOAT: case ShaderParameterType::FLOAT2:
        case ShaderParameterType::FLOAT3: case ShaderParameterType::FLOAT4:
          slot.kind = Slot::FLOATS;
          break;
        default:
          slot.kind = Slot::INTS;  // int and bool types
          break;
      }
    }
    // Entries the linker removed get no slot, so no values are uploaded for them.
    if (slot.location >= 0) slots_.push_back(slot);
  }
  // Kept the same length as slots_, since stageInputs and use index both with one k.
  inputTextures_.assign(slots_.size(), nullptr);
  return true;
}

void ShaderProgram::stageInputs(RenderSession& session, const display::Shader& shader) {
  const auto& entries = shader.get_data().entries();
  for (std::size_t k = 0; k < slots_.size(); ++k) {
    if (slots_[k].kind != Slot::SAMPLER) continue;
    // Cleared first, so an input that has been removed or disposed doesn't go on showing its
    // earlier texture.
    inputTextures_[k] = nullptr;
    if (std::size_t(slots_[k].entry) >= entries.size()) continue;
    auto input = std::dynamic_pointer_cast<display::ShaderInput>(entries[std::size_t(slots_[k].entry)]);
    if (input && input->get_input() && !input->get_input()->isDisposed() && input->get_input()->get_width() > 0) {
      inputTextures_[k] = session.textureFor(*input->get_input());
    }
  }
}

// Makes the program current and uploads its uniforms and constant attributes. False, with no GL
// call made, when the shader is gone or there is no program. The context it was built in has to be
// current.
bool ShaderProgram::use(const ProgramInputs& inputs) {
  auto shader = shader_.lock();
  if (!shader || program_ == 0) return false;
  glUseProgram(program_);
  // GL_FALSE means no transposing: the 16 floats are expected column by column.
  if (matrixLoc_ >= 0 && inputs.projection) glUniformMatrix4fv(matrixLoc_, 1, GL_FALSE, inputs.projection);
  if (textureSizeLoc_ >= 0) glUniform2f(textureSizeLoc_, float(inputs.textureWidth), float(inputs.textureHeight));
  if (hasColorTransformLoc_ >= 0) glUniform1i(hasColorTransformLoc_, inputs.hasColorTransform ? 1 : 0);
  if (sourceSamplerLoc_ >= 0) glUniform1i(sourceSamplerLoc_, 0);

  const auto& entries = shader->get_data().entries();
  std::vector<float> floats;
  std::vector<GLint> ints;
  bool boundUnits = false;
  for (std::size_t k = 0; k < slots_.size(); ++k) {
    const Slot& s = slots_[k];
    if (std::size_t(s.entry) >= entries.size()) continue;
    const auto& field = entries[std::size_t(s.entry)];
    if (s.kind == Slot::SAMPLER) {
      auto input = std::dynamic_pointer_cast<display::ShaderInput>(field);
      TexturePtr tex = inputTextures_[k];
      // A missing input gets a 1 × 1 texture, made on first need. Without it the sampler would
      // read whatever an earlier draw left on that unit.
      if (!tex || !tex->valid()) {
        if (!blank_) blank_ = std::make_shared<Texture>(1, 1);
        tex = blank_;
      }
      glActiveTexture(GLenum(GL_TEXTURE0 + s.unit));
      glBindTexture(GL_TEXTURE_2D, tex->id());
      // Filter and wrap are read from the input at each use, so changing them needs no new build.
      if (input) {
        tex->applySampling(input->get_filter() == display::ShaderInputFilter::LINEAR,
                           input->get_wrap() != display::ShaderInputWrap::CLAMP);
      }
      glUniform1i(s.location, s.unit);
      boundUnits = true;
      continue;
    }
    auto param = std::dynamic_pointer_cast<display::ShaderParameterBase>(field);
    if (!param) continue;
    // GL reads comps × arrayLength values from the buffer, so n has to cover them: a FLOAT3 array
    // of length 2 needs 6.
    const std::size_t n = param->componentCount();
    const int comps = display::shaderParameterComponents(s.type);
    if (s.kind == Slot::INTS) {
      ints.assign(n, 0);
      for (std::size_t c = 0; c < n; ++c) {
        double v = param->componentAt(c);
        // Converting a double outside the int range is undefined, so it is clamped first: 3e9
        // becomes 2147483647. NaN fails both comparisons and v == v, and ends as 0.
        ints[c] = v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? (-2147483647 - 1) : v == v ? GLint(v) : 0;
      }
      switch (comps) {
        case 1: glUniform1iv(s.location, s.arrayLength, ints.data()); break;
        case 2: glUniform2iv(s.location, s.arrayLength, ints.data()); break;
        case 3: glUniform3iv(s.location, s.arrayLength, ints.data()); break;
        default: glUniform4iv(s.location, s.arrayLength, ints.data()); break;
      }
      continue;
    }
    // At least four values, because the attribute call reads four: a FLOAT2 attribute is passed as
    // (x, y, 0, 0).
    floats.assign(std::max<std::size_t>(n, 4), 0.0f);
    for (std::size_t c = 0; c < n; ++c) floats[c] = float(param->componentAt(c));
    if (s.kind == Slot::ATTRIBUTE) {
      // Attributes the renderer does not stream read the table's value as a constant.
      glVertexAttrib4f(GLuint(s.location), floats[0], floats[1], floats[2], floats[3]);
    } else if (s.kind == Slot::MATRIX) {
      // The component count tells the matrix size: 4 is 2 × 2, 9 is 3 × 3, and the remaining type
      // is 4 × 4.
      if (comps == 4) glUniformMatrix2fv(s.location, s.arrayLength, GL_FALSE, floats.data());
      else if (comps == 9) glUniformMatrix3fv(s.location, s.arrayLength, GL_FALSE, floats.data());
      else glUniformMatrix4fv(s.location, s.arrayLength, GL_FALSE, floats.data());
    } else {
      switch (comps) {
        case 1: glUniform1fv(s.location, s.arrayLength, floats.data()); break;
        case 2: glUniform2fv(s.location, s.arrayLength, floats.data()); break;
        case 3: glUniform3fv(s.location, s.arrayLength, floats.data()); break;
        default: glUniform4fv(s.location, s.arrayLength, floats.data()); break;
      }
    }
  }
  // Texture calls act on the active unit, so it is set back to 0; otherwise the next bind could
  // replace a shader input instead of the source picture.
  if (boundUnits) glActiveTexture(GL_TEXTURE0);
  return true;
}

}  // namespace platform::render
