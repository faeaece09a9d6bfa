#include "platform/display/Shader.hpp"

#include <algorithm>
#include <atomic>

namespace platform::display {

namespace {

// Atomic, so shaders constructed on different threads still get distinct ids. Counting starts at
// 1, which keeps 0 from being handed out.
std::atomic<std::uint64_t> nextShaderId{1};

const std::string kVertexHeader =
    "attribute float openfl_Alpha;\n"
    "attribute vec4 openfl_ColorMultiplier;\n"
    "attribute vec4 openfl_ColorOffset;\n"
    "attribute vec4 openfl_Position;\n"
    "attribute vec2 openfl_TextureCoord;\n"
    "varying float openfl_Alphav;\n"
    "varying vec4 openfl_ColorMultiplierv;\n"
    "varying vec4 openfl_ColorOffsetv;\n"
    "varying vec2 openfl_TextureCoordv;\n"
    "uniform mat4 openfl_Matrix;\n"
    "uniform bool openfl_HasColorTransform;\n";

// Offsets arrive on a 0 to 255 scale and are divided here, so 51 becomes 0.2. The two colour
// varyings are written only when the uniform is set, and the fragment body reads them only under
// that same condition.
const std::string kVertexBody =
    "openfl_Alphav = openfl_Alpha;\n"
    "openfl_TextureCoordv = openfl_TextureCoord;\n"
    "if (openfl_HasColorTransform) {\n"
    "  openfl_ColorMultiplierv = openfl_ColorMultiplier;\n"
    "  openfl_ColorOffsetv = openfl_ColorOffset / 255.0;\n"
    "}\n"
    "gl_Position = openfl_Matrix * openfl_Position;\n";

const std::string kFragmentVaryings =
    "varying float openfl_Alphav;\n"
    "varying vec4 openfl_ColorMultiplierv;\n"
    "varying vec4 openfl_ColorOffsetv;\n"
    "varying vec2 openfl_TextureCoordv;\n";

// The strings built from other strings here are initialised in order of definition, so
// kFragmentVaryings must stay above both fragment headers.
const std::string kGraphicsFragmentHeader = kFragmentVaryings +
    "uniform bool openfl_HasColorTransform;\n"
    "uniform vec2 openfl_TextureSize;\n"
    "uniform sampler2D bitmap;\n";

const std::string kDisplayObjectFragmentHeader = kFragmentVaryings +
    "uniform bool openfl_HasColorTransform;\n"
    "uniform sampler2D openfl_Texture;\n"
    "uniform vec2 openfl_TextureSize;\n";

// Samples premultiplied colour, applies the colour transform on straight colour, premultiplies again.
std::string fragmentBody(const std::string& sampler) {
  // The zero-alpha branch comes first because the next one divides by alpha. With a transform that
  // changes nothing and openfl_Alphav 0.5, premultiplied red 0.25 at alpha 0.5 becomes straight
  // 0.5, then is written as 0.125 at alpha 0.25.
  return "vec4 color = texture2D(" + sampler + ", openfl_TextureCoordv);\n"
         "if (color.a == 0.0) {\n"
         "  gl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);\n"
         "} else if (openfl_HasColorTransform) {\n"
         "  color = vec4(color.rgb / color.a, color.a);\n"
         "  color = clamp(openfl_ColorOffsetv + color * openfl_ColorMultiplierv, 0.0, 1.0);\n"
         "  if (color.a > 0.0) {\n"
         "    gl_FragColor = vec4(color.rgb * color.a * openfl_Alphav, color.a * openfl_Alphav);\n"
         "  } else {\n"
         "    gl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);\n"
         "  }\n"
         "} else {\n"
         "  gl_FragColor = color * openfl_Alphav;\n"
         "}\n";
}

const std::string kGraphicsFragmentBody = fragmentBody("bitmap");
const std::string kDisplayObjectFragmentBody = fragmentBody("openfl_Texture");

bool isBlankText(const std::string& s) {
  return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Replaces each line that is exactly `#pragma header` / `#pragma body` (surrounding blanks allowed).
std::string expandPragmas(const std::string& text, const std::string& header, const std::string& body) {
  std::string out;
  out.reserve(text.size() + header.size() + body.size());
  std::size_t pos = 0;
  // The bound includes text.size(), so a text ending in a newline gets one last empty line, which
  // adds nothing.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    std::size_t a = line.find_first_not_of(" \t\r");
    std::size_t b = line.find_last_not_of(" \t\r");
    std::string_view trimmed = a == std::string_view::npos ? std::string_view() : line.substr(a, b - a + 1);
    bool isPragma = false;
    if (trimmed.substr(0, 1) == "#") {
      std::string_view rest = trimmed.substr(1);
      // When only blanks follow the '#', the search returns npos and min limits the removal to
      // what is left.
      rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
      if (rest.substr(0, 6) == "pragma") {
        rest.remove_prefix(6);
        std::size_t s = rest.find_first_not_of(" \t");
        std::string_view word = s == std::string_view::npos ? std::string_view() : rest.substr(s);
        if (word == "header") {
          out += header;
          isPragma = true;
        } else if (word == "body") {
          out += body;
          isPragma = true;
        }
      }
    }
    if (!isPragma) {
      out.append(line);
      if (end < text.size()) out += '\n';
    }
    pos = end + 1;
  }
  return out;
}

}  // namespace

Shader::Shader(std::string vertexSource, std::string fragmentSource)
    : Shader(Frame::GRAPHICS, std::move(vertexSource), std::move(fragmentSource)) {}

// The rebuild needs the frame and both sources in place, and it takes the version from 0 to 1.
Shader::Shader(Frame frame, std::string vertexSource, std::string fragmentSource)
    : frame_(frame), vertexSource_(std::move(vertexSource)), fragmentSource_(std::move(fragmentSource)),
      id_(nextShaderId.fetch_add(1)) {
  rebuild();
}

Shader::~Shader() = default;

void Shader::set_glVertexSource(const std::string& text) {
  vertexSource_ = text;
  rebuild();
}

void Shader::set_glFragmentSource(const std::string& text) {
  fragmentSource_ = text;
  rebuild();
}

const std::string& Shader::frameVertexHeader(Frame) { return kVertexHeader; }
const std::string& Shader::frameVertexBody(Frame) { return kVertexBody; }
const std::string& Shader::frameFragmentHeader(Frame frame) {
  return frame == Frame::GRAPHICS ? kGraphicsFragmentHeader : kDisplayObjectFragmentHeader;
}
const std::string& Shader::frameFragmentBody(Frame frame) {
  return frame == Frame::GRAPHICS ? kGraphicsFragmentBody : kDisplayObjectFragmentBody;
}

std::string Shader::defaultVertexSource(Frame frame) {
  return frameVertexHeader(frame) + "void main(void) {\n" + frameVertexBody(frame) + "}\n";
}

std::string Shader::defaultFragmentSource(Frame frame) {
  return frameFragmentHeader(frame) + "void main(void) {\n" + frameFragmentBody(frame) + "}\n";
}

void Shader::rebuild() {
  // The default goes into a local, so the getter still returns the blank text that was set.
  const std::string vertex = isBlankText(vertexSource_) ? defaultVertexSource(frame_) : vertexSource_;
  const std::string fragment = isBlankText(fragmentSource_) ? defaultFragmentSource(frame_) : fragmentSource_;
  expandedVertex_ = expandPragmas(vertex, frameVertexHeader(frame_), frameVertexBody(frame_));
  expandedFragment_ = expandPragmas(fragment, frameFragmentHeader(frame_), frameFragmentBody(frame_));
  // Parsing the expanded texts lets the table include inputs declared by the frame header.
  data_ = ShaderData::fromTexts(expandedVertex_, expandedFragment_);

  const char* preferred = frame_ == Frame::GRAPHICS ? "bitmap" : "openfl_Texture";
  const char* other = frame_ == Frame::GRAPHICS ? "openfl_Texture" : "bitmap";
  sourceSampler_.clear();
  // A graphics-frame shader that declares only openfl_Texture ends up with that name, while one
  // declaring both gets bitmap. An attribute of either name doesn't count.
  for (const char* name : {preferred, other}) {
    auto input = data_.getInput(name);
    if (input && input->get_isUniform()) {
      sourceSampler_ = name;
      break;
    }
  }
  ++version_;
}

}  // namespace platform::display
