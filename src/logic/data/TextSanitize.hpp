#pragma once
// Text Sanitize: a text of plain ASCII (printable, line feed, carriage return) goes out on "good", any other
// on "bad", unchanged; each offending byte is traced.
#include "logic/Node.hpp"

namespace logic::data {

class TextSanitize : public Node {
 public:
  static constexpr std::int32_t OUT_GOOD = 0;
  static constexpr std::int32_t OUT_BAD = 1;
  // Offending bytes traced one by one per text; past this the rest are counted in one line.
  static constexpr std::size_t kTracedBytes = 32;

  TextSanitize(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  // 32 to 127 inclusive, line feed and carriage return.
  static bool isASCII(std::int32_t code) { return (code >= 32 && code <= 127) || code == 10 || code == 13; }
};

}  // namespace logic::data
