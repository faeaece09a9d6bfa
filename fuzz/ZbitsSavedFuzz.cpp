// Saved streams from arbitrary bytes: the header is read, then objects of one class, converted when the
// stream's layout of the class differs from ours. A refusal is a zbits::Error with a text, never a crash.
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/zbits/Schema.hpp"
#include "base/zbits/Serializer.hpp"

namespace {

using zbits::PropTypeDesc;

// Writes and reads its fields through the typed values, so conversion meets every kind.
class Saved : public zbits::Serializable {
 public:
  static std::int32_t clid;
  Saved() = default;
  explicit Saved(zbits::Blank b) : Serializable(b) {}

  // One value a field, in the layout's order: the decoder's work is in reading them, not in naming them.
  std::vector<platform::Dynamic> values = std::vector<platform::Dynamic>(layout().fieldsNames->size());

  static const zbits::Schema& layout() {
    static const zbits::Schema schema = [] {
      zbits::Schema s;
      auto records = std::make_shared<const std::vector<std::optional<zbits::FieldRecord>>>(
          std::vector<std::optional<zbits::FieldRecord>>{zbits::FieldRecord{"x", PropTypeDesc::PInt(), false},
                                                          zbits::FieldRecord{"tag", PropTypeDesc::PString(), true}});
      s.add("count", PropTypeDesc::PInt());
      s.add("name", PropTypeDesc::PString());
      s.add("items", PropTypeDesc::PArray(PropTypeDesc::PNull(PropTypeDesc::PInt())));
      s.add("next", PropTypeDesc::PSerializable("fuzz.Saved"));
      s.add("extra", PropTypeDesc::PDynamic());
      s.add("pos", PropTypeDesc::PObj(records));
      s.add("table", PropTypeDesc::PMap(PropTypeDesc::PString(), PropTypeDesc::PFloat()));
      s.add("kind", PropTypeDesc::PEnum("zbits.PropTypeDesc"));
      s.add("big", PropTypeDesc::PInt64());
      s.add("part", PropTypeDesc::PStruct());
      s.isFinal = true;
      return s;
    }();
    return schema;
  }

  std::int32_t getCLID() const override { return clid; }
  void serialize(zbits::Serializer& s) override {
    const zbits::Schema& l = layout();
    for (std::size_t i = 0; i < values.size(); ++i) s.writeValue(values[i], (*l.fieldsTypes)[i]);
  }
  // A refusal is handed on to the serializer, not thrown: most inputs are refused, and the unwinding would cost
  // more than the reading.
  void unserialize(zbits::Serializer& s) override {
    const zbits::Schema& l = layout();
    std::string refusal;
    for (std::size_t i = 0; i < values.size(); ++i) {
      std::optional<platform::Dynamic> value = s.tryReadValue((*l.fieldsTypes)[i], refusal);
      if (!value) return s.refuseRead(std::move(refusal));
      values[i] = std::move(*value);
    }
  }
  // Made once: the layout never changes, and every load that lists the class asks for it.
  std::shared_ptr<zbits::Schema> getSerializeSchema() override {
    static const std::shared_ptr<zbits::Schema> schema = [] {
      auto s = std::make_shared<zbits::Schema>();
      const zbits::Schema& l = layout();
      for (std::size_t i = 0; i < l.fieldsNames->size(); ++i) s->add(*(*l.fieldsNames)[i], (*l.fieldsTypes)[i]);
      s->isFinal = l.isFinal;
      return s;
    }();
    return schema;
  }
};
std::int32_t Saved::clid = -1;

class Part : public zbits::StructSerializable {
 public:
  std::int32_t a = 0;
  void serialize(zbits::Serializer& s) override { s.addInt(a); }
  void unserialize(zbits::Serializer& s) override { a = s.getInt(); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using zbits::Serializer;
  // The schema class and the target's own: the engine's message classes would bring the whole game into the
  // binary, and their own decoders have a target of their own.
  Serializer::registerClass<zbits::Schema>("zbits.Schema");
  Serializer::registerClass<Saved>("fuzz.Saved");
  Serializer::registerStruct<Part>("fuzz.Part");
  Saved::layout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (Saved::clid < 0) std::abort();  // set-up did not run: nothing would ever be read
  zbits::Serializer s;
  s.newObjects.emplace();
  // Refusals of the stream come back as values; those of the classes' own reading are still thrown.
  std::string refusal;
  bool refused = false;
  try {
    refused = !s.tryBeginLoad(std::span<const std::uint8_t>(data, size), refusal);
    while (!refused && s.inPos() < static_cast<std::int32_t>(size)) {
      const std::int32_t at = s.inPos();
      refused = !s.tryGetRef(Saved::clid, refusal);
      if (!refused && s.inPos() <= at) std::abort();
    }
    if (!refused) s.endLoad();
  } catch (const zbits::Error& e) {
    refused = true;
    refusal = e.what();
  }
  if (refused && refusal.empty()) std::abort();  // a refusal always says why
  // Objects may refer to each other through their values: the cycles end with the input.
  for (const auto& o : *s.newObjects)
    if (auto saved = std::dynamic_pointer_cast<Saved>(o)) saved->values.clear();
  return 0;
}
