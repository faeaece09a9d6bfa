#pragma once
// The entity records of a level of crates (class 2) in rows of `columns`, one cell apart, from cell (4, 4).
#include <string>

namespace bench {

inline std::string crateRecords(int count, int columns) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    if (i) out += ",";
    out += R"({"entity": {"id": )" + std::to_string(i + 1) + R"(, "entity_class_id": 2, "grid_pos_x": )" +
           std::to_string(4 + 2 * (i % columns)) + R"(, "grid_pos_y": )" + std::to_string(4 + 2 * (i / columns)) +
           "}}";
  }
  return out + "]";
}

}  // namespace bench
