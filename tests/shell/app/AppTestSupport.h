// A private world for the application controller: its own settings file and
// template folder, a simulated USB bus the test scripts, and panels that
// answer from a script instead of blocking.
#pragma once

#include "BusChoice.h"
#include "SimulatedBus.h"
#include "TRAlert.h"
#include "TRApplicationController.h"
#include "TRApplicationPanels.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

struct ScriptedPanels : TRApplicationPanels {
    struct Script {
        std::deque<std::optional<QString>> openAnswers;
        std::deque<SaveAnswer> saveAnswers;
        QStringList questions; // display names asked about
        QList<QUrl> opened;
        QStringList openFolders; // where each open panel started
    };
    std::shared_ptr<Script> script = std::make_shared<Script>();

    std::optional<QString> runOpenPanel(QWidget*, const QStringList&, const QString& folder) override
    {
        script->openFolders << folder;
        if (script->openAnswers.empty())
            return std::nullopt;
        auto answer = script->openAnswers.front();
        script->openAnswers.pop_front();
        return answer;
    }
    SaveAnswer askToSaveChanges(QWidget*, const QString& displayName) override
    {
        script->questions << displayName;
        if (script->saveAnswers.empty())
            return SaveAnswer::Cancel;
        SaveAnswer answer = script->saveAnswers.front();
        script->saveAnswers.pop_front();
        return answer;
    }
    bool openURL(const QUrl& url) override
    {
        script->opened << url;
        return true;
    }
};

// The alert dialogs on screen now.
inline QList<TRAlertDialog*> visibleAlerts()
{
    QList<TRAlertDialog*> shown;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* alert = qobject_cast<TRAlertDialog*>(widget); alert && alert->isVisible())
            shown << alert;
    return shown;
}

class AppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "app_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    void SetUp() override
    {
        fnd::UserDefaults::setStandardSettingsPath(home.filePath(QStringLiteral("defaults.ini")));
        fnd::UserDefaults::standard().setString(kLabelTemplateFolder, templateFolder());
        fnd::UserDefaults::standard().setString(kLabelDocumentFolder, home.filePath(QStringLiteral("Labels")));
        usb::setBusOverride(bus);
    }

    void TearDown() override
    {
        controller.reset();
        usb::setBusOverride(nullptr);
        // Written now, while the home folder is there: a write at exit would make it again.
        fnd::UserDefaults::standard().synchronize();
    }

    QString templateFolder() const { return home.filePath(QStringLiteral("Templates")); }

    TRApplicationController& start()
    {
        auto panels = std::make_unique<ScriptedPanels>();
        script = panels->script;
        controller = std::make_unique<TRApplicationController>(std::move(panels));
        return *controller;
    }

    std::shared_ptr<usb::SimulatedPrinter> plug(const std::string& model)
    {
        auto printer = bus->makePrinter(model);
        bus->plug(printer);
        return printer;
    }

    // Printer arrivals and removals reach the controller on the event loop.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QTemporaryDir home;
    std::shared_ptr<usb::SimulatedBus> bus = std::make_shared<usb::SimulatedBus>();
    std::shared_ptr<ScriptedPanels::Script> script;
    std::unique_ptr<TRApplicationController> controller;
};
