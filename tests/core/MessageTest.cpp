/*
 * Pins the numeric values of several message ids, so renumbering them in Message.h fails this
 * test.
 */
#include <gtest/gtest.h>

#include "core/Message.h"

TEST(Message, IdsKeepTheirWireValues) {
    using namespace tork::msg;
    EXPECT_EQ(1, QUIT);
    EXPECT_EQ(7, MOUSE_WHEEL);
    EXPECT_EQ(10, PHYSICS_POST_STEP);
    EXPECT_EQ(11, WINDOW_RESIZED);
    EXPECT_EQ(12, RELOAD_SCRIPTS);
    EXPECT_EQ(13, EDITOR_UI_OFF);
    EXPECT_EQ(14, MOUSE_DISPATCH);
}
