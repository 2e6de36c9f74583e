/*
 * Checks the settings store on an INI file in a temporary folder, writing through one store and
 * reading back with QSettings or with a second store on the same path. A lookup prefers the
 * written value and then falls back to the registered one. Registered values stay in memory, so
 * each store has to register its own.
 */
#include "UserDefaults.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fnd::UserDefaults;

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The folder belongs to the fixture, so each test starts without a file and its settings
    // vanish afterwards.
    QString path() const { return dir.filePath("defaults.ini"); }
};

TEST_F(UserDefaultsTest, RegisteredValuesAreFallbacksAndNeverWritten)
{
    {
        UserDefaults defaults(path());
        defaults.registerDefaults({{"LabelDefaultOptions", "2"}, {"UseDirectPrinting", "1"}});
        EXPECT_EQ(defaults.integerForKey("LabelDefaultOptions"), 2);
        // A written 0 must win over the registered "1"; a store that took 0 for unset would fall
        // back to it.
        defaults.setInteger("UseDirectPrinting", 0);
        EXPECT_EQ(defaults.integerForKey("UseDirectPrinting"), 0);
        defaults.synchronize();
    }
    QSettings file(path(), QSettings::IniFormat);
    EXPECT_FALSE(file.contains("LabelDefaultOptions"));
    EXPECT_EQ(file.value("UseDirectPrinting").toString(), "0");

    UserDefaults reopened(path());
    reopened.registerDefaults({{"UseDirectPrinting", "1"}});
    EXPECT_EQ(reopened.integerForKey("UseDirectPrinting"), 0);
    reopened.removeObjectForKey("UseDirectPrinting");
    // Removing the written value uncovers the registered one again.
    EXPECT_EQ(reopened.integerForKey("UseDirectPrinting"), 1);
}

TEST_F(UserDefaultsTest, TypedReadsOfTextValues)
{
    UserDefaults defaults(path());
    // The size text has extra spaces inside the braces, which the reader must accept.
    defaults.registerDefaults({{"size", "{ 2.15, 4.0 }"}, {"fontSize", 12.0f}, {"flag", true}, {"yes", "YES"}, {"junk", "abc"}, {"whole", "36.9"}});
    EXPECT_EQ(defaults.sizeForKey("size"), fnd::makeSize(2.15f, 4.0f));
    EXPECT_EQ(defaults.stringForKey("fontSize"), "12");
    EXPECT_EQ(defaults.integerForKey("fontSize"), 12);
    EXPECT_FLOAT_EQ(defaults.floatForKey("fontSize"), 12.0f);
    EXPECT_TRUE(defaults.boolForKey("flag"));
    EXPECT_TRUE(defaults.boolForKey("yes"));
    // Text that does not convert gives the type's empty value: false, 0 or an empty size.
    EXPECT_FALSE(defaults.boolForKey("junk"));
    EXPECT_EQ(defaults.integerForKey("junk"), 0);
    // "36.9" is cut to 36, not rounded to 37.
    EXPECT_EQ(defaults.integerForKey("whole"), 36);
    EXPECT_EQ(defaults.sizeForKey("junk"), fnd::Size{});
    EXPECT_EQ(defaults.stringForKey("missing"), "");
    EXPECT_FALSE(defaults.hasValueForKey("missing"));
}

TEST_F(UserDefaultsTest, WrittenValuesReadBackExactly)
{
    UserDefaults defaults(path());
    defaults.setFloat("f", 0.1f);
    defaults.setSize("s", fnd::makeSize(7.2f, 0.13f));
    // Negative, whole and very small numbers together: 3e-7f would be lost in a text with a fixed
    // few decimals.
    defaults.setRect("r", fnd::makeRect(-1.5f, 2, 3e-7f, 400));
    defaults.setBool("b", false);
    defaults.setObject("camera", QVariantMap{{"DeviceName", "Cam"}, {"InputNumber", 2}});
    defaults.synchronize();

    UserDefaults reopened(path());
    // Compared exactly, so the stored form has to lead back to the same float.
    EXPECT_EQ(reopened.floatForKey("f"), 0.1f);
    EXPECT_EQ(reopened.stringForKey("s"), "{7.2, 0.13}");
    EXPECT_EQ(reopened.sizeForKey("s"), fnd::makeSize(7.2f, 0.13f));
    EXPECT_EQ(reopened.rectForKey("r"), fnd::makeRect(-1.5f, 2, 3e-7f, 400));
    EXPECT_FALSE(reopened.boolForKey("b"));
    EXPECT_EQ(reopened.objectForKey("camera").toMap().value("DeviceName").toString(), "Cam");
}

TEST_F(UserDefaultsTest, StandardStoreFollowsTheGivenPath)
{
    UserDefaults::setStandardSettingsPath(path());
    UserDefaults::standard().setString("PrinterID", "N1234");
    UserDefaults::standard().synchronize();
    EXPECT_EQ(QSettings(path(), QSettings::IniFormat).value("PrinterID").toString(), "N1234");
}

} // namespace
