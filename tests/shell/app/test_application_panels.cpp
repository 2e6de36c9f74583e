// The standard question before an edited label goes, on its real widgets.
#include "TRApplicationPanels.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the answer on the question once it shows.
void whenQuestionShows(std::function<void(QMessageBox&)> answer)
{
    // askToSaveChanges() blocks until it is answered, so the answer has to be queued before the
    // call and runs from inside it. The box may not be up at the first look: it is looked for up
    // to 100 times, 10 ms apart, about a second.
    QTimer::singleShot(0, [answer] {
        for (int i = 0; i < 100; ++i) {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                answer(*box);
                return;
            }
            QTest::qWait(10);
        }
        ADD_FAILURE() << "no question showed";
    });
}

QPushButton* buttonTitled(QMessageBox& box, const QString& title)
{
    // The whole title must match; no match gives null, which the caller checks before clicking.
    for (QAbstractButton* button : box.buttons())
        if (button->text() == title)
            return qobject_cast<QPushButton*>(button);
    return nullptr;
}

TEST(ApplicationPanels, TheSaveQuestionOffersSaveDontSaveAndCancel)
{
    auto panels = TRApplicationPanels::makeStandard();
    using Answer = TRApplicationPanels::SaveAnswer;
    struct Row {
        const char* press; // a button's title, or "Escape"
        Answer expected;
    } rows[] = {{"Save", Answer::Save}, {"Don't Save", Answer::DontSave}, {"Cancel", Answer::Cancel}, {"Escape", Answer::Cancel}};
    for (const Row& row : rows) {
        QString text;
        // Capturing by reference is enough, since the answer runs while askToSaveChanges() waits,
        // and both text and row outlive that call.
        whenQuestionShows([&](QMessageBox& box) {
            text = box.text();
            EXPECT_EQ(box.textFormat(), Qt::PlainText);
            EXPECT_EQ(box.buttons().size(), 3);
            if (QString(row.press) == "Escape") {
                QTest::keyClick(&box, Qt::Key_Escape);
                return;
            }
            QPushButton* button = buttonTitled(box, row.press);
            ASSERT_TRUE(button) << row.press;
            QTest::mouseClick(button, Qt::LeftButton);
        });
        // The name carries tags and a percent sign to show that both reach the box unchanged, the
        // tags as plain characters and the percent sign not taken as a placeholder.
        EXPECT_EQ(panels->askToSaveChanges(nullptr, QStringLiteral("<b>Badge</b> 100%")), row.expected) << row.press;
        EXPECT_EQ(text, "Do you want to save the changes you made in the document \"<b>Badge</b> 100%\"?");
    }
}

} // namespace
