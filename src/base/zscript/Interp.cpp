// The interpreter's public side: the global table, runs, the trace function and how failures read when caught.
#include "base/zscript/Interp.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <new>

#include "base/zscript/InterpCore.hpp"
#include "base/zscript/Token.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace zscript {

using platform::dynamic::ValueError;

namespace _Interp {
// The names follow the order of the Stop enum, so a Stop value is also the index of its name.
const TypeTable& stopTable() {
  static constexpr std::array<std::string_view, 3> names{"SBreak", "SContinue", "SReturn"};
  static constexpr std::array<int, 3> counts{0, 0, 0};
  static const TypeTable table{names, counts};
  return table;
}
}  // namespace _Interp

// ---------------------------------------------------------------------------------------------------------------
// Frames

Dynamic* RegStack::reserveElsewhere(Dynamic* want, std::size_t count) {
  // A frame lies whole in one chunk. One wanting 3000 registers gets a chunk of 3000, smaller ones
  // share chunks of 1024.
  constexpr std::size_t kChunk = 1024;
  auto make = [](std::size_t size) {
    return Chunk{std::make_unique<Dynamic[]>(size), std::make_unique<Bound[]>(size), size};
  };
  if (chunks_.empty()) chunks_.push_back(make(std::max(kChunk, count)));
  // Null means no frame is open, as at the start or after clear, so the search begins again at
  // chunk 0. It goes on below only when a chunk 0 made earlier is too small.
  if (!want) {
    setChunk(0);
    want = begin_;
    if (want + count <= end_) return want;
  }
  // Open frames lie in chunks up to the current one, so a later chunk that is too small can be
  // replaced. Growing chunks_ moves the Chunk records but not their arrays, so register pointers
  // held by open frames stay valid.
  std::size_t next = chunk + 1;
  if (next == chunks_.size())
    chunks_.push_back(make(std::max(kChunk, count)));
  else if (chunks_[next].size < count)
    chunks_[next] = make(std::max(kChunk, count));
  setChunk(static_cast<std::uint32_t>(next));
  return begin_;
}

// Caches the chunk's bounds. It must follow a replacement of the chunk at this index, or the
// cached pointers would lead into freed arrays. Values and flags run in parallel: the register at
// begin_ + i has its flag at flagsBegin_ + i.
void RegStack::setChunk(std::uint32_t index) {
  chunk = index;
  const Chunk& c = chunks_[index];
  begin_ = c.values.get();
  end_ = begin_ + c.size;
  flagsBegin_ = c.flags.get();
}

void RegStack::clear() {
  chunks_.clear();
  top = nullptr;
  chunk = 0;
  begin_ = end_ = nullptr;
  flagsBegin_ = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Globals

InterpCore::InterpCore() {
  // Ids are not reused within the process, so a program's coreId does not match a later core that
  // happens to get the same address. The counter is atomic because interpreters may be made on
  // several threads.
  static std::atomic<std::uint64_t> next{1};
  id = next++;
}

// Programs can outlive their core. Clearing their back pointer keeps ~Program from writing to the
// freed list head.
InterpCore::~InterpCore() {
  for (Program* p = programs; p; p = p->next) p->core = nullptr;
}

// Links itself in at the head of the owner's list, with no allocation.
Program::Program(InterpCore& owner) : coreId(owner.id), core(&owner), next(owner.programs) {
  if (next) next->prev = this;
  owner.programs = this;
}

Program::~Program() {
  // Once the core is gone nobody maintains the list, and prev and next may point at programs
  // already destroyed.
  if (!core) return;
  if (prev)
    prev->next = next;
  else
    core->programs = next;
  if (next) next->prev = prev;
}

// The number indexes both symbolNames and globals, which therefore grow together: with three names
// known, a new one gets 3. A number alone does not make a global, as the new entry's present stays
// false until setGlobal.
int InterpCore::symbol(std::string_view name) {
  auto [it, added] = symbols.try_emplace(std::string(name), static_cast<int>(symbolNames.size()));
  if (added) {
    symbolNames.emplace_back(name);
    globals.emplace_back();
  }
  return it->second;
}

const GlobalEntry* InterpCore::global(std::string_view name) const {
  auto it = symbols.find(std::string(name));
  if (it == symbols.end()) return nullptr;
  const GlobalEntry& entry = globals[static_cast<std::size_t>(it->second)];
  // A name that was only numbered, or was removed, counts as absent.
  return entry.present ? &entry : nullptr;
}

// The first write appends the id to globalOrder, and later writes keep its place there.
void InterpCore::setGlobal(int id, Dynamic value) {
  GlobalEntry& entry = globals[static_cast<std::size_t>(id)];
  if (!entry.present) {
    entry.present = true;
    globalOrder.push_back(id);
  }
  entry.value = std::move(value);
  // Recomputed on every write, since the prototype kept from an earlier function would not match
  // the new value.
  entry.script = entry.value.isFunction() ? lonePrototype(entry.value) : nullptr;
}

void InterpCore::unknown(int id) const {
  throw ScriptError(Error::unknownVariable(symbolNames[static_cast<std::size_t>(id)]));
}

// Pushes a frame for the program's first prototype and executes it. Runs may nest, so everything
// the outer run still needs is left alone here: its frames lie below the new one, and the shared
// state is reset only when no run is active.
Dynamic InterpCore::run(const Program& program) {
  const char* here = stackTop();
  const Proto& proto = program.protos.front();
  struct Running {
    InterpCore& core;
    platform::dynamic::MeterScope meter;
    Running(InterpCore& c, const char* stackTop, const Program* program) : core(c), meter(&c.budget) {
      // Clearing declared or depth in a nested run would lose the outer run's shadowed values and
      // its call count.
      if (c.running == 0) {
        c.stackBase = stackTop;
        c.current = program;
        c.declared.clear();
        c.depth = 0;
        c.budget.begin();  // a run started from inside another (a host function) spends the outer run's budget
      }
      ++c.running;
    }
    // Also runs when execute throws, so the count returns to 0 and the next outermost run starts
    // afresh.
    ~Running() {
      if (--core.running == 0) core.current = nullptr;
    }
  } guard(*this, here, &program);
  std::size_t entry = calls.size();
  auto size = static_cast<std::size_t>(proto.frameSize);
  // Saved before reserve, which may switch to another chunk; the call record below keeps both.
  Dynamic* oldTop = stack.top;
  std::uint32_t oldChunk = stack.chunk;
  Dynamic* base = stack.reserve(stack.top, size);
  Bound* flags = stack.flagsOf(base);
  // Above the stack's top no register holds a node; a binding is cleared all the same, as cheap as a check.
  frames::release(base, size);
  // Every slot starts unbound, so a name read before its declaration falls back to the global.
  frames::setFlags(flags, size, kUnbound);
  stack.top = base + size;
  // The sizes of declared and handlers mark where this frame's own entries begin.
  calls.push() = CallInfo{&proto, proto.code.data(), base, flags, nullptr, oldTop, oldChunk, static_cast<std::uint32_t>(size),
                           declared.size(), nullptr, handlers.size(), false};
  return execute(entry);
}

// ---------------------------------------------------------------------------------------------------------------
// Script traces

namespace {
// One interpreter's lines in its current run.
struct TraceRuns {
  std::uint64_t run = 0;
  int lines = 0;
};

// At most kPerRun lines a run of one interpreter and kPerSecond a second of all of them, each cut to kLineBytes.
struct TraceGate {
  static constexpr int kPerRun = 100;
  static constexpr int kPerSecond = 500;
  static constexpr std::size_t kLineBytes = 4096;
  // Far enough in the past that the first line opens a window.
  double windowStart = -1e300;
  int inWindow = 0;
  std::size_t dropped = 0;

  // A run that traces 150 lines gets 100 through and leaves dropped at 50; the next line to pass,
  // from whichever interpreter, writes that count first. A refused line uses up neither cap, and
  // the notice itself is not counted.
  bool pass(TraceRuns& runs, std::uint64_t run) {
    if (runs.run != run) runs = {run, 0};
    const double now = platform::system::Clock::now();
    // Times are in milliseconds. The window is fixed, not sliding: it opens with the first line
    // that comes a second or more after the last opening.
    if (now - windowStart >= 1000) {
      windowStart = now;
      inWindow = 0;
    }
    if (runs.lines >= kPerRun || inWindow >= kPerSecond) {
      ++dropped;
      return false;
    }
    ++runs.lines;
    ++inWindow;
    if (dropped > 0) {
      platform::system::traceAt("zscript", 0, std::to_string(dropped) + " script trace lines dropped: at most " +
                                                  std::to_string(kPerRun) + " a run and " +
                                                  std::to_string(kPerSecond) + " a second are written");
      dropped = 0;
    }
    return true;
  }
};

// Built on first use, so the reset callback below does not depend on the order in which statics
// are initialized.
TraceGate& traceGate() {
  static TraceGate gate;
  return gate;
}
const platform::system::ResetRegistration resetOfTraceGate{"zscript::TraceGate", [] { traceGate() = TraceGate(); }};
}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Public side

ThrownValue::ThrownValue(Dynamic value) : value_(std::move(value)), text_(value_.toText()) {}

void Variables::set(std::string_view name, Dynamic value) { core_->setGlobal(core_->symbol(name), std::move(value)); }

// Only numbers the name: has stays false until a value is set. The handle outlives remove, which
// keeps the number.
Variables::Handle Variables::handle(std::string_view name) { return core_->symbol(name); }

void Variables::set(Handle handle, Dynamic value) { core_->setGlobal(handle, std::move(value)); }

Dynamic Variables::get(std::string_view name) const {
  const GlobalEntry* entry = core_->global(name);
  return entry ? entry->value : Dynamic();
}

bool Variables::has(std::string_view name) const { return core_->global(name) != nullptr; }

// Empties the entry but keeps the symbol, because handles and compiled code refer to it by number.
// A name set again later goes to the end of names().
bool Variables::remove(std::string_view name) {
  auto it = core_->symbols.find(std::string(name));
  if (it == core_->symbols.end()) return false;
  GlobalEntry& entry = core_->globals[static_cast<std::size_t>(it->second)];
  if (!entry.present) return false;
  entry = GlobalEntry();
  auto& order = core_->globalOrder;
  // A present global has exactly one place in the order, so the find succeeds; the check above
  // keeps absent ones from reaching it.
  order.erase(std::find(order.begin(), order.end(), it->second));
  return true;
}

std::vector<std::string> Variables::names() const {
  std::vector<std::string> out;
  out.reserve(core_->globalOrder.size());
  for (int id : core_->globalOrder) out.push_back(core_->symbolNames[static_cast<std::size_t>(id)]);
  return out;
}

Interp::Interp() : Interp(InterpLimits{}) {}

Interp::Interp(InterpLimits limits) : core_(std::make_shared<InterpCore>()), variables_(core_.get()) {
  core_->limits = limits;
  // The literals are ordinary globals, so compiled code looks them up by symbol and names() lists
  // them too.
  variables_.set("null", Dynamic());
  variables_.set("true", true);
  variables_.set("false", false);
  // Capped, so a script tracing in a loop cannot flood the log: lines beyond the caps are counted, and the
  // count is written before the next line that passes.
  auto runs = std::make_shared<TraceRuns>();
  // The function is stored in the core's own globals, so a shared pointer here would form a cycle
  // and the core would never be freed.
  std::weak_ptr<InterpCore> owner = core_;
  variables_.set("trace", Dynamic::function([runs, owner](const std::vector<Dynamic>& args) {
    const auto core = owner.lock();
    // Asked before any text is built, so a refused line costs no conversion of its arguments.
    if (!traceGate().pass(*runs, core ? core->budget.runs() : 0)) return Dynamic();
    Dynamic position = posInfos();
    std::string message = args.empty() ? "null" : values::textOf(args.front());
    // Further arguments are joined with commas, so "a", 1 and 2 give "a, 1, 2". Joining stops once
    // the text is over the limit, as the rest would be cut off anyway.
    if (args.size() > 1) {
      auto rest = platform::dynamic::Dynamic::makeList(args.begin() + 1, args.end());
      for (const Dynamic& extra : *rest) {
        message += ", " + values::textOf(extra);
        if (message.size() > TraceGate::kLineBytes) break;
      }
      // Moved only now, as the loop above still reads the list.
      position.setField("customParams", Dynamic(std::move(rest)));
    }
    platform::system::traceAt(position.field("fileName").asText().c_str(), position.field("lineNumber").asInt(),
                              shortened(message, TraceGate::kLineBytes));
    return Dynamic();
  }));
}

Interp::~Interp() {
  // Frames and declarations may hold values until the core goes; function values outliving it find it gone.
  core_->declared.clear();
  // Call records point into the stack's registers, so they go first.
  core_->calls.clear();
  core_->stack.clear();
}

InterpLimits& Interp::limits() { return core_->limits; }

std::int64_t Interp::stepsUsed() const { return core_->budget.used(); }

Dynamic Interp::execute(const ExprPtr& tree) {
  if (!tree) return Dynamic();
  // Held for the whole run: a host function may execute other trees meanwhile and push this
  // program out of the compile cache.
  std::shared_ptr<Program> program = core_->compile(tree);
  return core_->run(*program);
}

Dynamic Interp::resolve(std::string_view name) const {
  const GlobalEntry* entry = core_->global(name);
  if (!entry) throw ScriptError(Error::unknownVariable(std::string(name)));
  return entry->value;
}

Dynamic Interp::posInfos() { return Dynamic::record({{"fileName", "zscript"}, {"lineNumber", 0}}); }

Dynamic Interp::errorValue(const Error& error) {
  std::vector<Dynamic> args;
  // An invalid character carries its code, the two unterminated kinds carry nothing, and the rest
  // carry their text.
  switch (error.kind) {
    case Error::EInvalidChar: args.emplace_back(error.code); break;
    case Error::EUnterminatedString:
    case Error::EUnterminatedComment: break;
    default: args.emplace_back(error.text); break;
  }
  return Dynamic::enumValue("zscript.Error", std::string(error.name()), error.index(), std::move(args));
}

// A thrown value comes back as it was, so a program catches what it threw. LimitError is a
// ScriptError and would be converted here too, so keeping it from a program's catch is up to the
// caller.
Dynamic Interp::caughtValue(const std::exception& e) {
  if (auto* thrown = dynamic_cast<const ThrownValue*>(&e)) return thrown->value();
  if (auto* script = dynamic_cast<const ScriptError*>(&e)) return errorValue(script->error());
  return Dynamic(e.what());
}

// The "=>" of map literals is not in the table.
const std::vector<std::string>& Interp::binops() {
  static const std::vector<std::string> table{
      "+",  "-",  "*",  "/",  "%",  "&",  "|",  "^",  "<<",  ">>",  ">>>", "==", "!=", ">=", "<=", ">",
      "<",  "||", "&&", "=",  "...", "+=", "-=", "*=", "/=", "%=", "&=",  "|=",  "^=",  "<<=", ">>=", ">>>="};
  return table;
}

}  // namespace zscript
