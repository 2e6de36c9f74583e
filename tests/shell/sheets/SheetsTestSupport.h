// Private settings for each sheet test, and clicks on a sheet's controls by
// their object names.
#pragma once

#include "UserDefaults.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

class SheetTest : public ::testing::Test {
public:
    // The defaults go out while their folder is still there.
    ~SheetTest() override { fnd::UserDefaults::standard().synchronize(); }
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        fnd::UserDefaults::setStandardSettingsPath(dir_.filePath("defaults.ini"));
    }
    static fnd::UserDefaults& defaults() { return fnd::UserDefaults::standard(); }

    template <class T>
    static T* child(QWidget* root, const char* name)
    {
        T* found = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void click(QWidget* root, const char* name)
    {
        if (auto* button = child<QAbstractButton>(root, name))
            // Near the left edge: a check box or radio button takes clicks on its mark and title only.
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(qMin(8, button->width() / 2), button->height() / 2));
    }

    QTemporaryDir dir_;
};
