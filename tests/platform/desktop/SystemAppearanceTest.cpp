#include "platform/desktop/SystemAppearance.h"

#include <QDBusVariant>

#include <gtest/gtest.h>

using namespace ovra;

TEST(SystemAppearance, DecodesThePortalValuesThroughNestedVariants) {
    const QVariant nested = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(1u)))));
    EXPECT_EQ(SystemAppearance::darkFromColorScheme(nested), true);
    EXPECT_EQ(SystemAppearance::darkFromColorScheme(QVariant(2u)), false);
    EXPECT_EQ(SystemAppearance::darkFromColorScheme(QVariant(0u)), std::nullopt);
    EXPECT_EQ(SystemAppearance::darkFromColorScheme(QVariant()), std::nullopt);
    EXPECT_EQ(SystemAppearance::reduceFromEnableAnimations(QVariant(false)), true);
    EXPECT_EQ(SystemAppearance::reduceFromEnableAnimations(QVariant(true)), false);
    EXPECT_EQ(SystemAppearance::reduceFromEnableAnimations(QVariant(QStringLiteral("no"))), std::nullopt);
    EXPECT_EQ(SystemAppearance::reduceFromAnimationFactor(QVariant(0.0)), true);
    EXPECT_EQ(SystemAppearance::reduceFromAnimationFactor(QVariant(1.0)), false);
}

TEST(SystemAppearance, WithoutABusNothingIsKnown) {
    const SystemAppearance appearance(QDBusConnection(QStringLiteral("ovra-no-bus")));
    EXPECT_EQ(appearance.prefersDark(), std::nullopt);
    EXPECT_EQ(appearance.reduceMotion(), std::nullopt);
}
