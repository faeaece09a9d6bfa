// The binary serializer beside msgpack-c on the same data: a level of 1,000 entity records and 100,000
// integers, each encoded into a fresh buffer and decoded into a fresh vector, by hand on both sides (no
// adaptor macros). The "bytes" counter holds the encoded size. Both sides' decodings are checked against the
// source once, outside the timing; a wrong one skips the run. The msgpack halves build only where msgpack-c
// is installed (`scripts/deps.sh bench`).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "base/zbits/Serializer.hpp"

#ifdef MOBRA_HAVE_MSGPACK
#include <msgpack.hpp>
#endif

namespace {

using zbits::Bytes;
using zbits::Serializer;

struct Entity {
  std::int32_t id = 0;
  std::int32_t classId = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  float rotation = 0;
  std::string name;
  std::uint32_t flags = 0;
  bool operator==(const Entity&) const = default;
};

constexpr std::uint32_t kSeed = 34;

// A level as an editor would save it: a few classes, positions within a few thousand pixels either side of
// the origin, quarter-turn rotations mostly, a handful of flag bits.
const std::vector<Entity>& level() {
  static const std::vector<Entity> entities = [] {
    static const char* const kClasses[] = {"Crate", "Wall", "Coin", "Enemy", "Door", "Spring", "Player"};
    std::mt19937 random(kSeed);
    std::vector<Entity> out;
    for (std::int32_t id = 1; id <= 1000; ++id) {
      Entity e;
      e.id = id;
      e.classId = static_cast<std::int32_t>(random() % 7);
      e.x = static_cast<std::int32_t>(random() % 8000) - 2000;
      e.y = static_cast<std::int32_t>(random() % 6000) - 3000;
      e.rotation = random() % 4 != 0 ? 90.0f * static_cast<float>(random() % 4)
                                     : static_cast<float>(random() % 36000) / 100.0f;
      e.name = kClasses[e.classId] + std::to_string(id);
      e.flags = static_cast<std::uint32_t>(random() & 0x1F) | (random() % 16 == 0 ? 0x80000000u : 0u);
      out.push_back(std::move(e));
    }
    return out;
  }();
  return entities;
}

// Mostly small numbers (counts, indices), some in the thousands either way, a tenth over the whole range.
const std::vector<std::int32_t>& ints() {
  static const std::vector<std::int32_t> values = [] {
    std::mt19937 random(kSeed + 1);
    std::vector<std::int32_t> out(100'000);
    for (std::int32_t& v : out) {
      const std::uint32_t kind = random() % 10;
      const std::uint32_t r = random();
      v = kind < 6 ? static_cast<std::int32_t>(r % 128)
          : kind < 9 ? static_cast<std::int32_t>(r % 20000) - 10000
                     : static_cast<std::int32_t>(r);
    }
    return out;
  }();
  return values;
}

// zbits: ids and classes as the variable Int (one byte up to 127), positions and flags at full width.
Bytes zbitsEncode(const std::vector<Entity>& entities) {
  Serializer s;
  s.begin();
  s.addArray(&entities, [&](const Entity& e) {
    s.addInt(e.id);
    s.addInt(e.classId);
    s.addInt32(e.x);
    s.addInt32(e.y);
    s.addFloat(e.rotation);
    s.addString(e.name);
    s.addInt32(static_cast<std::int32_t>(e.flags));
  });
  return s.end();
}

Bytes zbitsEncode(const std::vector<std::int32_t>& values) {
  Serializer s;
  s.begin();
  s.addArray(&values, [&](std::int32_t v) { s.addInt(v); });
  return s.end();
}

std::string zbitsText(Serializer& s) {
  std::optional<std::string> text = s.getString();
  if (!text) throw zbits::Error("Missing text");
  return std::move(*text);
}

std::vector<Entity> zbitsDecodeLevel(const Bytes& bytes) {
  Serializer s;
  s.setInput(bytes, 0);
  auto entities = s.getArray([&] {
    Entity e;
    e.id = s.getInt();
    e.classId = s.getInt();
    e.x = s.getInt32();
    e.y = s.getInt32();
    e.rotation = static_cast<float>(s.getFloat());
    e.name = zbitsText(s);
    e.flags = static_cast<std::uint32_t>(s.getInt32());
    return e;
  });
  if (!entities) throw zbits::Error("Missing level");
  return std::move(*entities);
}

std::vector<std::int32_t> zbitsDecodeInts(const Bytes& bytes) {
  Serializer s;
  s.setInput(bytes, 0);
  auto values = s.getArray([&] { return s.getInt(); });
  if (!values) throw zbits::Error("Missing values");
  return std::move(*values);
}

// Encodes once and checks the decoding before timing anything; false (and the run skipped) when it differs.
template <class T, class Encode, class Decode>
bool roundTrips(benchmark::State& state, const T& source, Encode encode, Decode decode) {
  try {
    const auto bytes = encode(source);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    if (decode(bytes) == source) return true;
    state.SkipWithError("the decoding differs from the source");
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  return false;
}

template <class T, class Encode, class Decode>
void encodeBench(benchmark::State& state, const T& source, Encode encode, Decode decode) {
  if (!roundTrips(state, source, encode, decode)) return;
  for (auto _ : state) {
    auto bytes = encode(source);
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
}

template <class T, class Encode, class Decode>
void decodeBench(benchmark::State& state, const T& source, Encode encode, Decode decode) {
  if (!roundTrips(state, source, encode, decode)) return;
  const auto bytes = encode(source);
  for (auto _ : state) {
    auto decoded = decode(bytes);
    benchmark::DoNotOptimize(decoded.data());
    benchmark::ClobberMemory();
  }
}

const auto zbitsLevel = [](const std::vector<Entity>& v) { return zbitsEncode(v); };
const auto zbitsInts = [](const std::vector<std::int32_t>& v) { return zbitsEncode(v); };

void BM_ZbitsEncodeLevel(benchmark::State& state) { encodeBench(state, level(), zbitsLevel, zbitsDecodeLevel); }
void BM_ZbitsDecodeLevel(benchmark::State& state) { decodeBench(state, level(), zbitsLevel, zbitsDecodeLevel); }
void BM_ZbitsEncodeInts(benchmark::State& state) { encodeBench(state, ints(), zbitsInts, zbitsDecodeInts); }
void BM_ZbitsDecodeInts(benchmark::State& state) { decodeBench(state, ints(), zbitsInts, zbitsDecodeInts); }

#ifdef MOBRA_HAVE_MSGPACK

// msgpack: each record a 7-element array, every number in its smallest form, rotation as float32.
msgpack::sbuffer msgpackEncode(const std::vector<Entity>& entities) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pk(buffer);
  pk.pack_array(static_cast<std::uint32_t>(entities.size()));
  for (const Entity& e : entities) {
    pk.pack_array(7);
    pk.pack_int32(e.id);
    pk.pack_int32(e.classId);
    pk.pack_int32(e.x);
    pk.pack_int32(e.y);
    pk.pack_float(e.rotation);
    pk.pack_str(static_cast<std::uint32_t>(e.name.size()));
    pk.pack_str_body(e.name.data(), static_cast<std::uint32_t>(e.name.size()));
    pk.pack_uint32(e.flags);
  }
  return buffer;
}

msgpack::sbuffer msgpackEncode(const std::vector<std::int32_t>& values) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pk(buffer);
  pk.pack_array(static_cast<std::uint32_t>(values.size()));
  for (std::int32_t v : values) pk.pack_int32(v);
  return buffer;
}

// as<T>() checks each value's type and range, as the zbits readers check their bounds.
const msgpack::object_array& msgpackArray(const msgpack::object& o) {
  if (o.type != msgpack::type::ARRAY) throw msgpack::type_error();
  return o.via.array;
}

std::vector<Entity> msgpackDecodeLevel(const msgpack::sbuffer& buffer) {
  const msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
  const msgpack::object_array& items = msgpackArray(handle.get());
  std::vector<Entity> entities;
  entities.reserve(items.size);
  for (std::uint32_t i = 0; i < items.size; ++i) {
    const msgpack::object_array& fields = msgpackArray(items.ptr[i]);
    if (fields.size != 7) throw msgpack::type_error();
    Entity e;
    e.id = fields.ptr[0].as<std::int32_t>();
    e.classId = fields.ptr[1].as<std::int32_t>();
    e.x = fields.ptr[2].as<std::int32_t>();
    e.y = fields.ptr[3].as<std::int32_t>();
    e.rotation = fields.ptr[4].as<float>();
    e.name = fields.ptr[5].as<std::string>();
    e.flags = fields.ptr[6].as<std::uint32_t>();
    entities.push_back(std::move(e));
  }
  return entities;
}

std::vector<std::int32_t> msgpackDecodeInts(const msgpack::sbuffer& buffer) {
  const msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
  const msgpack::object_array& items = msgpackArray(handle.get());
  std::vector<std::int32_t> values;
  values.reserve(items.size);
  for (std::uint32_t i = 0; i < items.size; ++i) values.push_back(items.ptr[i].as<std::int32_t>());
  return values;
}

const auto msgpackLevel = [](const std::vector<Entity>& v) { return msgpackEncode(v); };
const auto msgpackInts = [](const std::vector<std::int32_t>& v) { return msgpackEncode(v); };

void BM_MsgpackEncodeLevel(benchmark::State& state) {
  encodeBench(state, level(), msgpackLevel, msgpackDecodeLevel);
}
void BM_MsgpackDecodeLevel(benchmark::State& state) {
  decodeBench(state, level(), msgpackLevel, msgpackDecodeLevel);
}
void BM_MsgpackEncodeInts(benchmark::State& state) { encodeBench(state, ints(), msgpackInts, msgpackDecodeInts); }
void BM_MsgpackDecodeInts(benchmark::State& state) { decodeBench(state, ints(), msgpackInts, msgpackDecodeInts); }

#endif

// A hostile stream: 200 lists nested, each claiming 60,000 items, then 64 KiB of nulls; it reads until the
// input runs out.
void BM_ZbitsDecodeClaimedLists(benchmark::State& state) {
  Serializer w;
  w.begin();
  for (int depth = 0; depth < 200; ++depth) {
    w.addByte(7);  // a list
    w.addInt(60'000);
  }
  for (int i = 0; i < 65'536; ++i) w.addByte(0);  // null
  const Bytes bytes = w.end();
  for (auto _ : state) {
    Serializer s;
    s.setInput(bytes, 0);
    try {
      benchmark::DoNotOptimize(s.getDynamic());
      state.SkipWithError("the stream was read whole");
      return;
    } catch (const zbits::Error&) {
    }
  }
}
BENCHMARK(BM_ZbitsDecodeClaimedLists)->Unit(benchmark::kMicrosecond);

// Registered in pairs, so the table reads zbits then msgpack for each case.
#ifdef MOBRA_HAVE_MSGPACK
#define MOBRA_PAIR(name) \
  BENCHMARK(BM_Zbits##name);  \
  BENCHMARK(BM_Msgpack##name)
#else
#define MOBRA_PAIR(name) BENCHMARK(BM_Zbits##name)
#endif
MOBRA_PAIR(EncodeLevel);
MOBRA_PAIR(DecodeLevel);
MOBRA_PAIR(EncodeInts);
MOBRA_PAIR(DecodeInts);

}  // namespace
