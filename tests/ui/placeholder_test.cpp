/*
 * Checks that the UI tests run on Qt's windowless offscreen platform.
 */
#include <QApplication>
#include <gtest/gtest.h>

TEST(UiStartup, ApplicationIsOffscreen) { EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen")); }
