#include "logic/triggers/InView.hpp"

#include "platform/system/Resets.hpp"

namespace logic::triggers {

bool InView::viewInUse = false;

namespace {
const platform::system::ResetRegistration resetOfInView{"logic::triggers::InView", [] { InView::viewInUse = false; }};
}  // namespace

}  // namespace logic::triggers
