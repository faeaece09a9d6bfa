#pragma once
// Data-kind switching of the blocks that work on a list arriving along a link: their list input starts as any
// list and takes the kind of the first list linked into it; when its last link goes it falls back.
#include <cstdint>
#include <functional>
#include <string>

#include "logic/Node.hpp"

namespace logic::data::kinds {

constexpr std::int32_t TEXT = 1;
constexpr std::int32_t NUMBER = 2;
constexpr std::int32_t NUMBER_LIST = 3;
constexpr std::int32_t TEXT_LIST = 4;
constexpr std::int32_t ANY_LIST = 5;

// What a link change means for the block's list input (input 0).
struct Change {
  enum class Step { Ignored, FallBack, Same, Take, Refused };
  Step step = Step::Ignored;
  std::int32_t kind = ANY_LIST;  // the kind to take (Take)
};

// Reads a change: links not ending at input 0 are ignored; a removal that leaves at most the one being removed
// falls back; otherwise the link's output kind is the same, taken by an untyped input, or refused (traced)
// by a typed one.
Change read(const Node& block, const LinkPtr& link, std::int32_t change);

// "Text List " or "Number List " before the block's plain name, for those kinds; the plain name otherwise.
std::string kindName(std::int32_t kind, const std::string& plain);

// Takes down each link of `port` that `drop` picks: the block at the link's input end is told (code 2) first.
// `drop` gets the input port at the link's far end.
void dropLinks(const PortPtr& port, const std::function<bool(const Port& input)>& drop);

// Sets the block's name and shows it as its title.
void rename(Node& block, const std::string& name);

}  // namespace logic::data::kinds
