// Which labels a direct printing run prints: the layout tab's one label,
// the marked records in turn as they were at OK, serial numbers from run to
// run, and the record drawer following the label printing.
#include "PrintingRoadTest.h"

#include "TRDocumentDrawer.h"

#include <QProgressBar>
#include <QTableView>

namespace {

TEST_F(PrintingRoadTest, TheLayoutTabQueuesOneLabelWithNoReference)
{
    addRecords(3, {1, 2, 3});
    const QImage expected = expectedLabel();
    printWithCopies("1");
    ASSERT_TRUE(runDone());
    ASSERT_EQ(printer->labels().size(), 1u);
    EXPECT_TRUE(labelShows(printer->labels()[0], expected, false));
    ASSERT_NE(recorder.last("LabelStarted"), nullptr);
    EXPECT_EQ(recorder.last("LabelStarted")->info.value("Reference").toString(), "");
    EXPECT_FALSE(sheets().sheet()->isVisible());
}

TEST_F(PrintingRoadTest, MarkedRecordsArePreparedInTurnAndTheCurrentRecordStays)
{
    addRecords(5, {2, 4});
    label->setCurrentRecordIndex(4);
    window->tabView()->setCurrentIndex(1);
    QStringList preparing;
    openSheet();
    auto* bar = sheets().processingWindow()->findChild<QProgressBar*>();
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&] { preparing << sheets().processingText()->text(); });
    confirm("1");
    ASSERT_TRUE(runDone());
    EXPECT_EQ(preparing, (QStringList{"Preparing label 2 of 5", "Preparing label 4 of 5"}));
    EXPECT_FALSE(sheets().processingWindow()->isVisible());
    EXPECT_EQ(label->currentRecordIndex(), 4);
    QStringList references;
    for (const auto& e : recorder.events)
        if (e.name == "LabelStarted")
            references << e.info.value("Reference").toString();
    EXPECT_EQ(references, (QStringList{label->labelData()[1].value(TRDocument::kRecordUUIDKey).toString(),
                                       label->labelData()[3].value(TRDocument::kRecordUUIDKey).toString()}));
    ASSERT_EQ(printer->labels().size(), 2u);
    label->setCurrentRecordIndex(3);
    EXPECT_TRUE(labelShows(printer->labels()[1], expectedLabel(), false));
}

// The run starts with the first label, and the record drawer shows each
// label's record as it starts: the records still being prepared must not
// follow it.
TEST_F(PrintingRoadTest, RecordsShownAsTheyPrintLeaveThePreparingInTurn)
{
    addRecords(3, {1, 2, 3});
    window->tabView()->setCurrentIndex(1);
    printer->setBusyAfterLabel(2);
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(TRPrintingLabelStartedNotification, [&](const fnd::Notification& n) {
        const QList<QVariantMap> data = label->labelData();
        for (int i = 0; i < data.size(); ++i)
            if (data[i].value(TRDocument::kRecordUUIDKey) == n.userInfo.value("Reference"))
                label->setCurrentRecordIndex(i);
    });
    QStringList preparing;
    openSheet();
    auto* bar = sheets().processingWindow()->findChild<QProgressBar*>();
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&] {
        preparing << sheets().processingText()->text();
        spinUntil([] { return false; }, 30); // copies of the first record go out meanwhile
    });
    confirm("20");
    ASSERT_TRUE(runDone());
    fnd::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(preparing, (QStringList{"Preparing label 1 of 3", "Preparing label 2 of 3", "Preparing label 3 of 3"}));
    QMap<QString, int> started;
    for (const auto& e : recorder.events)
        if (e.name == "LabelStarted")
            ++started[e.info.value("Reference").toString()];
    EXPECT_EQ(started.size(), 3);
    for (auto it = started.cbegin(); it != started.cend(); ++it)
        EXPECT_EQ(it.value(), 20) << qPrintable(it.key());
    EXPECT_EQ(printer->labels().size(), 60u);
}

TEST_F(PrintingRoadTest, NothingMarkedOrNoPrinterIsReported)
{
    addRecords(2, {});
    window->tabView()->setCurrentIndex(1);
    ASSERT_TRUE(window->performCommand("printDocument:"));
    EXPECT_FALSE(sheets().sheet()->isVisible());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith("There is nothing to print. / In the Advanced tab"));

    window->tabView()->setCurrentIndex(0);
    bus->unplug(printer);
    spinUntil([&] { return app->printers().isEmpty(); }, 2000);
    ASSERT_TRUE(window->performCommand("printDocument:"));
    QTest::mouseClick(sheets().okButton(), Qt::LeftButton);
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(reports[1].startsWith("Cannot print because there is no printer selected. / Please make sure"));
    EXPECT_FALSE(sheets().sheet()->isVisible());
}

// What the marked records looked like at OK, label by label.
std::vector<QImage> labelsOfRecords(const std::shared_ptr<TRDocument>& label, int count,
                                    const std::function<QImage()>& render)
{
    std::vector<QImage> images;
    for (int i = 0; i < count; ++i) {
        label->setCurrentRecordIndex(i);
        images.push_back(render());
    }
    label->setCurrentRecordIndex(0);
    return images;
}

// Texts another program sends while the labels are being prepared (events
// go through between labels) must not reach the labels of the run; they
// land in the label once preparing is over.
TEST_F(PrintingRoadTest, TextsSentThroughTheServiceWhilePreparingLandAfterTheRun)
{
    addRecords(6, {1, 2, 3, 4, 5, 6});
    window->tabView()->setCurrentIndex(1);
    app->addDocument(label);
    const std::vector<QImage> expected = labelsOfRecords(label, 6, [this] { return expectedLabel(); });
    openSheet();
    auto* bar = sheets().processingWindow()->findChild<QProgressBar*>();
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
        EXPECT_EQ(app->labelService(QString("INJECTED %1").arg(value)), "");
    });
    confirm("1");
    ASSERT_TRUE(runDone());
    ASSERT_EQ(printer->labels().size(), 6u);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(labelShows(printer->labels()[i], expected[i], false)) << "label " << i + 1;
    auto* text = dynamic_cast<TRTextItem*>(label->labelItems().front().get());
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(spinUntil([&] { return text->contents().string().contains("INJECTED 6"); }, 2000))
        << qPrintable(text->contents().string());
}

// Records edited, removed or added meanwhile, or another document in the
// window: the run prints the records marked at OK, as they were.
TEST_F(PrintingRoadTest, TheRunPrintsTheRecordsAsConfirmedWhateverHappensMeanwhile)
{
    const std::function<void()> edits[] = {
        [this] {
            QVariantMap edited = label->labelData()[1];
            edited["Name"] = "Edited meanwhile";
            label->replaceLabelDataRecord(edited, 1);
            label->removeLabelDataRecordAtIndex(3);
            label->addLabelDataRecord(QVariantMap{{"Name", "Added meanwhile"}, {TRDocument::kRecordPrintKey, true}});
            label->setCurrentRecordIndex(int(label->labelData().size()) - 1);
        },
        [this] {
            auto other = makeDocument();
            addFieldItem(other);
            openInWindow(other);
        },
    };
    for (const auto& edit : edits) {
        addRecords(4, {1, 2, 3, 4});
        window->tabView()->setCurrentIndex(1);
        const std::vector<QImage> expected = labelsOfRecords(label, 4, [this] { return expectedLabel(); });
        const std::size_t before = printer->labelCount();
        openSheet();
        auto* bar = sheets().processingWindow()->findChild<QProgressBar*>();
        auto connection = QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
            if (value == 1)
                edit();
        });
        confirm("1");
        ASSERT_TRUE(runDone());
        QObject::disconnect(connection);
        ASSERT_EQ(printer->labelCount() - before, 4u);
        const std::vector<usb::SimulatedLabel> printed = printer->labels();
        for (size_t i = 0; i < 4; ++i)
            EXPECT_TRUE(labelShows(printed[printed.size() - 4 + i], expected[i], false)) << "label " << i + 1;
        window->setDocument(nullptr);
        label = std::make_shared<TRDocument>(fnd::Size{1.5f, 1.0f}, fnd::Size{0.1f, 0.1f}, 0);
        openInWindow(label);
        addFieldItem(label);
    }
}

// The labels of a run are numbered from the label's counter, and the next
// run goes on from where this one ended.
TEST_F(PrintingRoadTest, SerialNumbersGoOnFromRunToRun)
{
    auto numbered = std::make_shared<TRTextItem>(fnd::makeRect(10, 40, 120, 20));
    numbered->setContents(TextStorage("No. xxx"));
    numbered->setDocument(label.get());
    label->insertLabelItem(numbered, 0);
    numbered->setIsSerialized(true);
    numbered->setSerializationToken("xxx");
    numbered->setSerializationStart(7);
    numbered->setSerializationDigitCount(3);
    addRecords(3, {1, 2, 3});
    window->tabView()->setCurrentIndex(1);
    printWithCopies("1");
    ASSERT_TRUE(runDone());
    EXPECT_EQ(printer->labels().size(), 3u);
    EXPECT_EQ(numbered->serializationStart(), 10);
    EXPECT_EQ(numbered->contents().string(), "No. xxx");
    EXPECT_TRUE(label->isDocumentEdited());
}

// The record drawer shows the record of the label printing, and after the
// run, however it ended, the record chosen before.
TEST_F(PrintingRoadTest, TheDrawerFollowsTheLabelPrintingThenGoesBack)
{
    addRecords(5, {1, 2, 3, 4, 5});
    window->tabView()->setCurrentIndex(1);
    TRDocumentDrawer drawer(window.get(), {});
    drawer.setLabelDocument(label);
    printer->setBusyAfterLabel(3); // the run outlasts the preparing
    int followed = 0, missed = 0;
    // Observed after the drawer: each label's record is shown by the time it has printed.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(TRPrintingLabelFinishedNotification, [&](const fnd::Notification& n) {
        const int index = drawer.indexOfDataWithReference(n.userInfo.value("Reference").toString());
        (label->currentRecordIndex() == index && drawer.selectedIndex() == index ? followed : missed)++;
    });
    enum Ending { Clean, RetryAfterError, CancelAfterError };
    for (Ending ending : {Clean, RetryAfterError, CancelAfterError}) {
        SCOPED_TRACE(int(ending));
        QList<QVariantMap> data = label->labelData();
        for (QVariantMap& record : data)
            record[TRDocument::kRecordPrintKey] = true;
        label->setLabelData(data);
        label->setCurrentRecordIndex(3);
        presenter.shown.clear();
        followed = missed = 0;
        if (ending != Clean) {
            // The printer counts every label it ever printed.
            const std::string line = "no-labels after " + std::to_string(printer->labelCount() + 2) + " labels\n";
            ASSERT_TRUE(scripted(*printer, line));
        }
        printWithCopies("1");
        if (ending != Clean) {
            ASSERT_TRUE(spinUntil([&] { return !presenter.shown.empty(); }));
            printer->setScript({});
            presenter.shown.back().didEnd(ending == RetryAfterError ? 1 : 0);
        }
        ASSERT_TRUE(runDone());
        spinUntil([] { return false; }, 50);
        EXPECT_EQ(followed, ending == CancelAfterError ? 2 : 5);
        EXPECT_EQ(missed, 0);
        EXPECT_EQ(label->currentRecordIndex(), 3);
        EXPECT_EQ(drawer.selectedIndex(), 3);
        EXPECT_TRUE(drawer.list()->isEnabled());
    }
    fnd::NotificationCenter::defaultCenter().removeObserver(token);
}

} // namespace
