// Saved streams: the content framed by a header that names the classes written, with their schemas, so that
// a later program can read it after its classes moved or changed their fields.
#include <unordered_map>

#include "base/zbits/Convert.hpp"
#include "base/zbits/Schema.hpp"
#include "base/zbits/Serializer.hpp"

namespace zbits {

namespace {

// It is read back with takeString, so it stands in the stream as 04 48 58 53: the length plus one,
// then the text.
constexpr std::string_view kSaveSignature = "HXS";
constexpr std::int32_t kSaveVersion = 1;

// The result is -1 when no such class is registered: endSave then leaves no class out, and takeRef
// refuses the index.
std::int32_t schemaClassIndex() { return Serializer::classIndex("zbits.Schema").value_or(-1); }

// The schema of class `index` as the program has it now, from a blank object.
std::shared_ptr<Schema> currentSchema(std::int32_t index) {
  const auto& info = Serializer::classes()[static_cast<std::size_t>(index)];
  auto schema = info.make()->getSerializeSchema();
  if (!schema) throw Error("No schema for " + info.name);
  return schema;
}

}  // namespace

// begin leaves usedClasses alone, so it is cleared here; otherwise classes written in earlier
// passes would be listed in this stream's header.
void Serializer::beginSave() {
  begin();
  usedClasses.clear();
}

// Works in three passes over the one output: the content is taken out, the schemas are written to
// a block of their own, then the parts are joined. savePosition is where the header goes. With 10
// bytes of content and savePosition 4, the result is 4 bytes of content, the header, the schema
// block, then the other 6 bytes, and loading must start at position 4.
Bytes Serializer::endSave(std::int32_t savePosition) {
  const Bytes content = end();
  begin();
  const std::int32_t schemaIndex = schemaClassIndex();
  struct Listed {
    std::int32_t index;
    std::shared_ptr<Schema> schema;
  };
  std::vector<Listed> listed;
  for (std::size_t i = 0; i < usedClasses.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i);
    // Writing a schema below marks the schema class itself as used and may lengthen usedClasses
    // during the loop, so that class is left out and the size is read again at each turn.
    if (!usedClasses[i] || index == schemaIndex) continue;
    auto schema = currentSchema(index);
    addKnownRef(schema);
    refs_->erase(schema->uid);  // each class writes its schema in full, even one shared with another class
    listed.push_back({index, std::move(schema)});
  }
  const Bytes schemaBlock = end();
  begin();
  if (savePosition < 0 || static_cast<std::size_t>(savePosition) > content.size()) throw Error(kOutsideBounds);
  addRaw(std::span(content).first(static_cast<std::size_t>(savePosition)));
  addString(kSaveSignature);
  addByte(kSaveVersion);
  // The entries follow the order of the schemas in the block; the loader pairs the two by position
  // alone.
  for (const Listed& c : listed) {
    addString(classes()[static_cast<std::size_t>(c.index)].name);
    // This is the plain registry index, not the hashed class id, because addAnyRef writes that
    // index in the content.
    addCLID(c.index);
    addInt32(c.schema->checkSum());
  }
  // A zero byte reads as a null text, which ends the class list.
  addByte(0);
  // The length lets a loader whose classes are unchanged jump over the schemas without reading
  // them.
  addInt(count32(schemaBlock.size()));
  addRaw(schemaBlock);
  addRaw(std::span(content).subspan(static_cast<std::size_t>(savePosition)));
  return end();
}

void Serializer::beginLoad(std::span<const std::uint8_t> bytes, std::int32_t position) {
  if (!loadHeader(bytes, position)) throwRefusal();
}

bool Serializer::tryBeginLoad(std::span<const std::uint8_t> bytes, std::string& refusal, std::int32_t position) {
  if (loadHeader(bytes, position)) return true;
  refusal = takeRefusal();
  return false;
}

// On success the input stands just after the schema block, where the content goes on, and convert_
// and mapIndexes_ steer takeAnyRef and readNew until endLoad.
bool Serializer::loadHeader(std::span<const std::uint8_t> bytes, std::int32_t position) {
  // Everything is read into locals and taken over at the end: a refused header leaves the serializer as it was.
  const auto keptInput = input_;
  const std::int32_t keptPos = inPos_;
  const bool hadRefs = refs_.has_value();
  const bool hadStructs = knownStructs_.has_value();
  const std::size_t keptNewObjects = newObjects ? newObjects->size() : 0;
  std::optional<Refs> keptRefs;
  auto restore = [&] {
    input_ = keptInput;
    inPos_ = keptPos;
    if (keptRefs) refs_ = std::move(keptRefs);
    if (!hadRefs) refs_.reset();
    if (!hadStructs) knownStructs_.reset();
    if (newObjects && newObjects->size() > keptNewObjects) newObjects->resize(keptNewObjects);
  };
  auto read = [&]() -> bool {
    setInput(bytes, position);
    const auto classCount = static_cast<std::int32_t>(classes().size());
    ClassIndexMap indexes(classCount);
    std::unordered_map<std::int32_t, std::shared_ptr<Schema>> changed;
    // Each current class's schema and checksum, made once however often the stream lists the class.
    std::unordered_map<std::int32_t, std::pair<std::shared_ptr<Schema>, std::int32_t>> ours;
    std::vector<std::int32_t> savedIndexes;
    bool needRemap = false;

    std::optional<std::string> text;
    if (!takeString(text)) return false;
    if (text != kSaveSignature) return refuse("Invalid HXS data");
    std::int32_t version;
    if (!takeByte(version)) return false;
    if (version != kSaveVersion) return refuse("Unsupported HXS version " + std::to_string(version));
    while (true) {
      if (!takeString(text)) return false;
      if (!text) break;
      std::int32_t saved, sum;
      if (!takeCLID(saved) || !takeInt32(sum)) return false;
      const std::optional<std::int32_t> found = classIndex(*text);
      if (!found) return refuse("Missing class " + *text + " found in HXS data");
      const std::int32_t current = *found;
      auto [known, added] = ours.try_emplace(current);
      if (added) {
        known->second.first = currentSchema(current);
        known->second.second = known->second.first->checkSum();
      }
      // Equal checksums are taken to mean equal fields. The key is the saved index, since the
      // schema block is walked in the order of the saved classes.
      if (known->second.second != sum) changed[saved] = known->second.first;
      if (saved != current) {
        needRemap = true;
        indexes.set(saved, current);
      }
      savedIndexes.push_back(saved);
    }
    std::int32_t blockLength;
    if (!takeInt(blockLength) || !takeCount(blockLength)) return false;
    const std::int32_t blockEnd = inPos_ + blockLength;

    std::optional<std::vector<std::shared_ptr<const Convert>>> plans;
    if (!changed.empty()) {
      plans.emplace(static_cast<std::size_t>(classCount));
      const std::int32_t schemaIndex = schemaClassIndex();
      // The saved schemas are read with references of their own: their uids may be any the content also uses.
      keptRefs = std::move(refs_);
      refs_.emplace();
      // Unchanged classes have their schemas read too: they carry no lengths of their own, so the
      // next one is found only by reading through.
      for (const std::int32_t saved : savedIndexes) {
        std::shared_ptr<Serializable> read;
        if (!takeRef(schemaIndex, read)) return false;
        auto schema = std::static_pointer_cast<Schema>(std::move(read));
        if (!schema) return refuse("Missing schema in HXS data");
        // Matches the erase in endSave: a schema shared by two classes comes in full twice, and a
        // remembered uid would make the second look like a mere reference.
        refs_->erase(schema->uid);
        // The plan is stored under the current index, since readNew looks it up after the saved
        // index has been mapped.
        if (const auto it = changed.find(saved); it != changed.end()) {
          if (const char* unusable = Convert::unusable(*it->second, *schema)) return refuse(unusable);
          (*plans)[static_cast<std::size_t>(*indexes.find(saved))] =
              std::make_shared<const Convert>(*it->second, *schema);
        }
      }
      refs_ = std::move(keptRefs);
      keptRefs.reset();
      if (inPos_ != blockEnd) return refuse("Invalid HXS schema block");
    }
    inPos_ = blockEnd;
    convert_ = std::move(plans);
    if (needRemap)
      mapIndexes_ = std::move(indexes);
    else
      mapIndexes_.reset();
    return true;
  };
  // Making a schema or reading one may throw as well as refuse, and both ways out must put the old
  // state back.
  try {
    if (read()) return true;
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return false;
}

// Without this the plans and the index map would also apply to the next stream read. The
// references read so far are kept.
void Serializer::endLoad() {
  convert_.reset();
  mapIndexes_.reset();
  setInput(std::span<const std::uint8_t>(), 0);
}

}  // namespace zbits
