#include "logic/logic/Storage.hpp"

#include <cmath>

#include "base/Limits.hpp"
#include "base/RunState.hpp"
#include "logic/NodeGroup.hpp"
#include "platform/storage/SharedObject.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"

REGISTER_NODE("logic.logic.Storage", logic::logic::Storage)

namespace logic::logic {

using platform::Dynamic;

std::map<std::string, Dynamic> Storage::cache;

namespace {

// The cache lives as long as the program: only a new run (the test runner's reset) empties it.
const platform::system::ResetRegistration resetOfStorageCache{"logic::logic::Storage", [] { Storage::cache.clear(); }};

constexpr std::int32_t kStorageText = 1;
constexpr std::int32_t kStorageNumber = 2;

const char* storageBlockName(std::int32_t kind) {
  switch (kind) {
    case 1: return "Save Text";
    case 3: return "Save Number List";
    case 4: return "Save Text List";
    default: return "Save Number";
  }
}

// The kind's value when there is none: an empty text, 0, or a new empty list.
Dynamic storageDefault(std::int32_t kind) {
  if (kind == kStorageText) return std::string();
  if (kind == kStorageNumber) return 0.0;
  return Dynamic::list();
}

// The value a "save" signal carries for the kind. A NaN number is kept: it is what was sent.
Dynamic storageValueOf(std::int32_t kind, const SignalNum& num, const SignalStr& str, const SignalList& list) {
  if (kind == kStorageText) return str ? Dynamic(*str) : Dynamic(std::string());
  if (kind == kStorageNumber) return num ? *num : 0.0;
  return list ? Dynamic(list) : Dynamic::list();
}

}  // namespace

Storage::Storage(const EntityClassPtr& entityClass, const Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Save Number", .iconName = "disk.png", .inputCount = 2, .outputCount = 1,
                     .inputNames = {"save", "read"}, .outputNames = {"done"}, .passIndices = {true, true}}) {
  serializable(record, {"storageKey", "dataType"});
  set_storageKey(_storageKey);
}

const NodePropertyTable& Storage::properties() const {
  static const NodePropertyTable table =
      PropertyTable<Storage>(Node::baseProperties())
          .accessor("storageKey", &Storage::get_storageKey, &Storage::set_storageKey)
          .accessor("dataType", &Storage::get_dataType, &Storage::set_dataType);
  return table;
}

std::string Storage::storeName() { return "zembrix_" + std::to_string(RunState::gameId); }

std::optional<std::string> Storage::set_storageKey(const std::optional<std::string>& key) {
  _storageKey = key;
  set_status(key && !key->empty() ? *key : std::string("key not set"));
  return _storageKey;
}

std::int32_t Storage::set_dataType(std::int32_t kind) {
  _dataType = NodeGroup::portType(kind, *this);
  name = storageBlockName(_dataType);
  showTitle(name);
  setPortTypes(_dataType, {inputAt(0), outputAt(0)});
  return _dataType;
}

void Storage::invalidateLinks(std::int32_t kind) {
  if (kind != _dataType) dropLinksOf({outputAt(0), inputAt(0)});
}

void Storage::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                       const SignalList& list) {
  Dynamic value = index == 0 ? storageValueOf(_dataType, num, str, list) : Dynamic();
  Node::evaluate(entity, index, num, str, list);
  const auto store = platform::storage::SharedObject::getLocal(
      storeName(), {core::limits::STORE_BYTES.name, core::limits::STORE_BYTES.max});
  if (!_storageKey) {
    // A key that was never set is no key at all (the empty text is one): nothing is kept, and the graph
    // goes on with the value as if it had been.
    TRACE("ERROR: Save block '" + get_id() + "' has no key: nothing " + (index == 0 ? "saved" : "read"));
    if (index != 0) value = storageDefault(_dataType);
  } else if (index == 0) {
    const auto cached = cache.find(*_storageKey);
    if (cached == cache.end() || !(cached->second == value)) {
      store->get_data().setField(*_storageKey, value);
      store->save();  // off the frame; a failed write is traced by the store, and this run reads the cache
      cache[*_storageKey] = value;
    }
  } else if (const auto cached = cache.find(*_storageKey); cached != cache.end()) {
    value = cached->second.isNull() ? storageDefault(_dataType) : cached->second;
  } else {
    value = store->get_data().field(*_storageKey);
    // The file cannot hold a NaN (it is written as null), but the loaded data of this run can.
    if (_dataType == kStorageNumber && value.isNumber() && std::isnan(value.toNumber())) value = 0.0;
    if (value.isNull()) value = storageDefault(_dataType);
    cache[*_storageKey] = value;
  }

  if (_dataType == kStorageText)
    evaluateOutputs(entity, 0, std::nullopt, value.isText() ? *value.textPtr() : value.toText(), nullptr);
  else if (_dataType == kStorageNumber)
    evaluateOutputs(entity, 0, value.isNumber() ? value.toNumber() : 0.0, std::nullopt, nullptr);
  else
    evaluateOutputs(entity, 0, std::nullopt, std::nullopt, value.isList() ? value.asList() : Dynamic::list().asList());
}

}  // namespace logic::logic
