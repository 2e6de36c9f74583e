// Shared pieces of the import and record tests: private settings, a label
// with field tokens behind a stand-in document controller, the error reports
// posted meanwhile, what a people list shows, and stand-in contact agents.
#pragma once

#include "NotificationCenter.h"
#include "TRDocument.h"
#include "TRNotifications.h"
#include "TRShellHooks.h"
#include "TRTextItem.h"
#include "UserDefaults.h"

#include <QFile>
#include <QListWidget>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

class TestDocumentController : public TRDocumentController {
public:
    std::shared_ptr<TRDocument> currentDocument() const override { return document; }
    void newDocument() override {}
    void openDocument() override {}
    bool openDocumentWithContentsOfFile(const QString&) override { return false; }
    bool shouldCloseDocument() override { return true; }
    void terminateApplication() override {}
    std::shared_ptr<TRDocument> document;
};

// Clicks the tick box of a row as the user does.
inline void clickTickBox(QTableView* view, int row)
{
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(view->model()->index(row, 0));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
}

// What a people list shows: the names column of its table, the rows of its
// group list.
inline QStringList shownNames(const QTableView* people)
{
    QStringList names;
    for (int row = 0; row < people->model()->rowCount(); ++row)
        names << people->model()->index(row, 1).data().toString();
    return names;
}

inline QStringList listedNames(const QListWidget* list)
{
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names << list->item(row)->text();
    return names;
}

// A stand-in contact agent at path, the shell script's body, made the one
// the importer runs.
inline QString useStandInAgent(const QString& path, const QByteArray& body)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TRV_CONTACT_AGENT", path.toUtf8());
    return path;
}

struct PostedError {
    QString message;
    QString details;
};

class ImportTest : public ::testing::Test {
protected:
    // The defaults are written out while their folder is still there.
    ~ImportTest() override
    {
        fnd::UserDefaults::standard().synchronize();
        TRDocumentController::setShared(nullptr);
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        fnd::UserDefaults::setStandardSettingsPath(dir.filePath("defaults.ini"));
        fnd::UserDefaults::standard().setString("TRTextItemDefaultFont", "DejaVu Sans");
        documents.document = std::make_shared<TRDocument>(fnd::Size{3, 2}, fnd::Size{0, 0}, 0);
        TRDocumentController::setShared(&documents);
        errorObserver = fnd::ScopedObserver(
            fnd::NotificationCenter::defaultCenter(),
            fnd::NotificationCenter::defaultCenter().addObserver(TRErrorNotification, [this](const fnd::Notification& n) {
                errors.push_back({n.object.toString(), n.userInfo.value("Details").toString()});
            }));
    }

    TRDocument& doc() { return *documents.document; }

    // A text item holding the text, tokens and all.
    void addText(const QString& text)
    {
        auto item = std::make_shared<TRTextItem>(fnd::makeRect(0, 0, 100, 40));
        doc().insertLabelItem(item, int(doc().labelItems().size()));
        item->setContents(text);
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    TestDocumentController documents;
    fnd::ScopedObserver errorObserver;
    std::vector<PostedError> errors;
    QWidget parent;
};
