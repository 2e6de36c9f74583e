// The fixture of the direct printing road tests: the document window driven
// with real clicks through the printing sheet, the preparing window, the
// progress sheet and its alerts, on the application's printer list over a
// simulated M2, with a 1.5 x 1 inch label holding one field.
#pragma once

#include "../app/AppTestSupport.h"
#include "../window/WindowTestSupport.h"
#include "PrintingTestSupport.h"
#include "TRNotifications.h"
#include "TRPrintQueue.h"
#include "TRPrintView.h"
#include "TRPrintingRoads.h"
#include "TRPrintingWindowController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

class PrintingRoadTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        sheets(); // its observers come before a test's own
        bus->setTimeoutCap(200);
        usb::setBusOverride(bus);
        printer = bus->makePrinter("M2");
        bus->plug(printer);
        TRInstallPrintQueues();
        app = std::make_unique<TRApplicationController>(std::make_unique<ScriptedPanels>());
        app->rebuildPrinterList();
        TRAlertPresenter::setShared(&presenter);
        TRInstallPrintingCommands(*window);
        errors = fnd::NotificationCenter::defaultCenter().addObserver(TRErrorNotification, [this](const fnd::Notification& n) {
            reports << n.object.toString() + " / " + n.userInfo.value("Details").toString();
        });
        // A label 1.5 x 1 inch: 264 dots across the M2's head, unturned.
        label = std::make_shared<TRDocument>(fnd::Size{1.5f, 1.0f}, fnd::Size{0.1f, 0.1f}, 0);
        openInWindow(label);
        addFieldItem(label);
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(errors);
        sheets().closeSheet();
        sheets().closeProcessingWindow();
        sheets().closeProgressWindow();
        window->setDocument(nullptr);
        label.reset();
        WindowTest::TearDown();
        app.reset();
        setPrintQueueFactory({});
        usb::setBusOverride(nullptr);
    }
    static TRPrintingWindowController& sheets() { return TRPrintingWindowController::sharedController(); }

    // A second document window on a label of its own, with the Print command.
    struct OtherWindow {
        explicit OtherWindow(PrintingRoadTest& test)
        {
            label->addWindowController(window);
            window->setDocument(label);
            test.addFieldItem(label);
            TRInstallPrintingCommands(*window);
            window->show();
        }
        // Closed for good: it takes the windows hung on it down with it.
        void close()
        {
            window->setDocument(nullptr);
            label.reset();
            window.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::shared_ptr<TRWindowController> window = std::make_shared<TRWindowController>();
        std::shared_ptr<TRDocument> label = std::make_shared<TRDocument>(fnd::Size{1.5f, 1.0f}, fnd::Size{0.1f, 0.1f}, 0);
    };

    void addRecords(int count, std::initializer_list<int> marked)
    {
        QList<QVariantMap> records;
        for (int i = 0; i < count; ++i)
            records << QVariantMap{{"Name", QString("Person %1").arg(i + 1)}};
        label->addLabelDataRecords(records);
        QList<QVariantMap> data = label->labelData();
        for (int i = 0; i < data.size(); ++i)
            data[i][TRDocument::kRecordPrintKey] = std::find(marked.begin(), marked.end(), i + 1) != marked.end();
        label->setLabelData(data);
    }
    // Print, then the sheet's OK with the copies typed.
    void printWithCopies(const QString& copies)
    {
        openSheet();
        confirm(copies);
    }
    void openSheet()
    {
        ASSERT_TRUE(window->performCommand("printDocument:"));
        ASSERT_TRUE(sheets().sheet()->isVisible());
    }
    void confirm(const QString& copies)
    {
        sheets().copiesField()->selectAll();
        QTest::keyClicks(sheets().copiesField(), copies);
        QTest::mouseClick(sheets().okButton(), Qt::LeftButton);
    }
    bool runDone()
    {
        return spinUntil([&] { return !sheets().progressWindow()->isVisible() && recorder.last("Finished") && !printer->isOpen(); });
    }
    // The label as the road renders it for the current record.
    QImage expectedLabel()
    {
        auto view = label->openAndInitializePrintView(false, 203 / 72.0f, 203, false);
        QImage image = TRRenderLabelImage(*view, label->options());
        label->closePrintView(std::move(view));
        return image;
    }

    std::shared_ptr<usb::SimulatedBus> bus = std::make_shared<usb::SimulatedBus>();
    std::shared_ptr<usb::SimulatedPrinter> printer;
    std::unique_ptr<TRApplicationController> app;
    std::shared_ptr<TRDocument> label;
    RecordingPresenter presenter;
    PrintingRecorder recorder;
    QStringList reports;
    fnd::ObserverToken errors = 0;
};
