/*
 * Keeps one text per entity and sets, reads, extends or splits it by the input a signal arrives
 * at. evaluate hands the signal to one method per input, and these reach the text through
 * heldText, which starts it from the start text on first use. Setting stores without sending; the
 * other inputs send a result, unless a size limit refuses it. Paths that send nothing close the
 * profile themselves with endProfile.
 */
#include "logic/data/TextBlock.hpp"

#include "base/RunState.hpp"
#include "logic/LiveMode.hpp"
#include "logic/TaggedValue.hpp"
#include "logic/data/DataText.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"

namespace logic::data {

using platform::Dynamic;

REGISTER_NODE("logic.data.TextBlock", TextBlock)

TextBlock::TextBlock(const EntityClassPtr& entityClass, const Dynamic& record)
    : Node(entityClass, record,
           NodeSetup{.name = "Text",
                     .iconName = "label.png",
                     .inputCount = 5,
                     .outputCount = 2,
                     .inputNames = {"set", "get", "char", "+", "split"},
                     .outputNames = {"out", "split"},
                     .passIndices = {false, true, true, true, true},
                     .inputTypes = {tagged::TEXT, tagged::TEXT, tagged::TEXT, tagged::TEXT, tagged::TEXT},
                     .outputTypes = {tagged::TEXT, tagged::TEXT_LIST}}) {
  serializable(record, {"startVal", "tag"});
}

const NodePropertyTable& TextBlock::properties() const {
  static const NodePropertyTable table =
      PropertyTable<TextBlock>(Node::baseProperties())
          .accessor("startVal", &TextBlock::get_startVal, &TextBlock::set_startVal)
          .table();
  return table;
}

const std::string& TextBlock::set_startVal(const std::string& value) {
  // A text that is too long leaves the old start text, and the status shows whichever is kept.
  // Entities that already have a text do not change.
  if (textFits(value.size(), "Text startVal")) _startVal = value;
  setStatus(_startVal);
  return _startVal;
}

void TextBlock::setStatus(const std::string& text) {
  // An empty text or a single space would be invisible as a status, so both are spelled out.
  set_status(text.empty() ? std::string("empty") : text == " " ? std::string("\" \"") : text);
}

// The start text is copied into the record on first access, so a later change of it reaches an
// entity only after a reset or when its record is made anew. The reference is good only while the
// record exists.
std::string& TextBlock::heldText(const EntityPtr& entity) {
  return entryFor(states, entity, *this, [this] { return _startVal; });
}

void TextBlock::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                         const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  if (!entity) {
    TRACE("evaluate called with null entity!");
    endProfile();
    return;
  }
  switch (index) {
    case IN_SET:
      set(entity, num, str, list);
      endProfile();
      return;
    case IN_CHAR:
      sendChar(entity, num, str);
      return;
    case IN_ADD:
      add(entity, num, str);
      return;
    case IN_SPLIT:
      split(entity, num, str);
      return;
    // What the signal carries is ignored; it only asks for the text.
    default:  // "get", and any input past the last
      evaluateOutputs(entity, OUT_TEXT, std::nullopt, heldText(entity), nullptr);
  }
}

void TextBlock::set(const EntityPtr& entity, const SignalNum& num, const SignalStr& str, const SignalList& list) {
  std::optional<std::string> text;
  // A text wins over a list, and a list over a number, when a signal carries several.
  if (str)
    text = *str;
  else if (list)
    text = joinedText(*list, "Text \"set\"");
  else
    text = tagged::textOf(num, std::nullopt);
  // A list that could not be joined or a text that is too long leaves the entity's text as it was.
  if (!text || !textFits(text->size(), "Text \"set\"")) return;
  std::string& held = heldText(entity);
  held = std::move(*text);
  // The block has one status for all entities, so a set shows only when this entity is being
  // watched.
  if (RunState::live && LiveMode::watching(entity)) setStatus(held);
}

void TextBlock::sendChar(const EntityPtr& entity, const SignalNum& num, const SignalStr& str) {
  const std::string& text = heldText(entity);
  SignalNum read = num;
  // A number given as text works too, but only when the signal has no number of its own.
  if (!read && str) read = readDecimal(*str);
  const auto position = truncated(read, "Text \"char\"");
  std::string out;
  // Positions start at 1 and count bytes: 2 in "cat" gives "a". For 0, 4 or no number at all the
  // empty text is sent, so a signal still goes out.
  if (position && *position >= 1 && static_cast<std::uint64_t>(*position) <= text.size())
    out = text.substr(static_cast<std::size_t>(*position - 1), 1);
  evaluateOutputs(entity, OUT_TEXT, std::nullopt, std::move(out), nullptr);
}

void TextBlock::add(const EntityPtr& entity, const SignalNum& num, const SignalStr& str) {
  // The addition is taken before the entity's text: a "+" fed from this block's own output reads the same.
  const std::string addition = tagged::textOf(num, str);
  std::string& held = heldText(entity);
  // When the sum is too long nothing is appended and nothing is sent.
  if (!textFits(held.size() + addition.size(), "Text \"+\"")) {
    endProfile();
    return;
  }
  held += addition;
  if (RunState::live) setStatus(held);
  evaluateOutputs(entity, OUT_TEXT, std::nullopt, held, nullptr);
}

void TextBlock::split(const EntityPtr& entity, const SignalNum& num, const SignalStr& str) {
  const std::string& text = heldText(entity);
  const std::string separator = tagged::textOf(num, str);
  TRACE("split '" + traceable(text) + "' on '" + traceable(separator) + "'");
  const SignalList items = Dynamic::list().asList();
  // With an empty separator "abc" gives three items and an empty text gives none.
  if (separator.empty()) {
    // Whole characters: an invalid byte is a character of its own.
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t from = at;
      // decode moves `at` past the character it reads, which is what carries the loop forward.
      platform::system::Utf8::decode(text, at);
      items->emplace_back(text.substr(from, at - from));
    }
  } else {
    std::size_t from = 0;
    // Searching resumes behind each separator, so neighbouring ones give an empty piece: "a,,b" on
    // "," gives "a", "" and "b".
    for (std::size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size()) {
      // Were the limit 4, three separators would give 4 pieces and pass; at the fourth, 3 pieces
      // are stored and 3 + 1 reaches the limit, so the whole split is refused and nothing is sent.
      if (items->size() + 1 >= Dynamic::kMaxLength) {  // the piece after the last separator follows
        TRACE("ERROR: " + toString() + " split: more than " + std::to_string(Dynamic::kMaxLength) +
              " pieces, refused");
        endProfile();
        return;
      }
      items->emplace_back(text.substr(from, at - from));
    }
    // Added even when empty: "a," ends in an empty piece, and a text without the separator comes
    // out whole as one item.
    items->emplace_back(text.substr(from));
  }
  evaluateOutputs(entity, OUT_SPLIT, std::nullopt, std::nullopt, items);
}

void TextBlock::reset(bool flag) {
  dropResettable(states);
  // The status goes back to the start text, which entities without a record will begin with.
  if (RunState::live) setStatus(_startVal);
  Node::reset(flag);
}

void TextBlock::resetEntity(const EntityPtr& entity) {
  // Only an existing record is rewritten; an entity without one gets the start text from heldText
  // anyway.
  if (auto it = states.find(entity); it != states.end()) it->second = _startVal;
}

void TextBlock::onDespawn(const EntityPtr& entity) { states.erase(entity); }

}  // namespace logic::data
