#pragma once
// The fixture of tests that build titled widgets: the default skin, and the test font cached under the
// bitmap font's name so that titles in capital letters get glyphs.
#include <gtest/gtest.h>

#include "widgets/BitmapLabel.hpp"
#include "widgets/BitmapLabelTestSupport.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/Style.hpp"

namespace testsupport {

class WidgetKitTest : public testing::Test {
 protected:
  void SetUp() override {
    com::corvix::components::Style::setStyle("zembrix");
    labeltest::cacheFont(com::corvix::components::Style::BITMAP_FONT);
  }
  void TearDown() override {
    ui::BitmapLabel::fontCache.clear();
    com::corvix::components::Component::needsDraw.clear();
  }
};

}  // namespace testsupport
