/*
 * Follows the connection alert from creation to dismissal: it appears directly on the
 * application's stage, adds fixed advice below the caller's message, and leaves the stage when its
 * OK button receives a click.
 */
#include <gtest/gtest.h>

#include "platform/app/Application.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/text/TextField.hpp"
#include "ui/ConnectionAlert.hpp"

TEST(ConnectionAlertTest, ShowsOverTheStageAndOkCloses) {
  // Has to exist before the alert, which is given no parent and is expected on this application's
  // stage.
  platform::app::Application app(platform::app::Application::headlessConfig());
  auto alert = ui::ConnectionAlert::create("Game art did not load correctly");
  EXPECT_EQ(alert->get_parent(), app.stage());
  EXPECT_EQ(alert->title->get_text(), "Connection Error.");
  EXPECT_EQ(alert->body->get_text(),
            "Game art did not load correctly\nPlease check your connection and reload the page.");
  alert->okButton->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  EXPECT_EQ(alert->get_parent(), nullptr);
}
