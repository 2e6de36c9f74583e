/*
 * Checks how TRDocument writes itself to label and template files and reads them back, both
 * directly through writeWithBackupToFile and readFromFile and by way of the save sheet. A typical
 * test builds sampleDocument, writes it into the fixture's temporary folder, reads it into a
 * second document that starts with other values, and compares the two. FakeSaveSheet holds back
 * the end of the sheet until the test calls pending, and Posts records notifications in order of
 * arrival, so both have to be set up before the document call they watch. Where a read or write
 * must fail, the tests look at the error text, at what the document or old file still holds, and
 * at the notifications.
 */
#include "DocumentTestSupport.h"
#include "ImportedRecords.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "NotificationCenter.h"
#include "TRDocument.h"
#include "TRLabelItem.h"
#include "TRNotifications.h"
#include "ServiceScope.h"
#include "TRPrintInfo.h"
#include "TRAddressItem.h"
#include "TRBarcodeItem.h"
#include "TRFrameItem.h"
#include "TRImage.h"
#include "TRImageItem.h"
#include "TRTextItem.h"

#include <QImage>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace {

// Plays the part of the user's sheet. The document fills in its proposals through the setters, a
// test may then overwrite the file name as a user would, and the document takes the name from here
// once the sheet ends.
class FakeSaveSheet : public TRSaveSheet {
public:
    void setOperationType(int operation) override { _operation = operation; }
    void setFileType(const QString& type) override { _type = type; }
    void setFileName(const QString& name) override { _name = name; }
    int operationType() const override { return _operation; }
    QString fileType() const override { return _type; }
    QString fileName() const override { return _name; }
    // Keeps the callback instead of running it, so the save call returns with the sheet still
    // open. The test ends the sheet itself: pending(0) cancels and pending(1) confirms.
    void beginSheet(TRDocument&, std::function<void(int)> didEnd) override { pending = std::move(didEnd); }
    void closeSheet() override { ++closed; }

    // Stays set after it has been called. A test that wants to know whether another sheet began
    // must first reset it to nullptr.
    std::function<void(int)> pending;
    int closed = 0;
    int _operation = -1;
    QString _type, _name;
};

// Collects the document notifications posted while it lives.
struct Posts {
    // The callback captures this, so a Posts has to stay where it was built; a copy or move would
    // leave the observers pushing into the old object.
    Posts()
    {
        // The observers name no sender, so posts from every document are collected. Tests with two
        // documents tell them apart by sender and by position in seen.
        auto& center = fnd::NotificationCenter::defaultCenter();
        for (const QString& name : {TRLabelDocumentSavedNotification, TRLabelDocumentOpenedNotification, TRErrorNotification})
            observers.emplace_back(center, center.addObserver(name, [this](const fnd::Notification& n) { seen.push_back(n); }));
    }
    std::vector<fnd::Notification> seen;
    // Declared after seen so that it is destroyed first: no observer is left to push into a vector
    // that is already gone.
    std::vector<fnd::ScopedObserver> observers;
};

class DocumentFilesTest : public DocumentTest {
protected:
    QString path(const QString& name) const { return files.filePath(name); }

    // The size is given in inches and the landscape option swaps the sides: 2 by 4 inches at 72
    // points an inch is 144 by 288, which becomes 288 by 144 points. No file name is set, so the
    // document starts untitled.
    std::unique_ptr<TRDocument> sampleDocument()
    {
        auto doc = std::make_unique<TRDocument>(fnd::makeSize(2, 4), fnd::makeSize(0.1f, 0.05f), TRLabelOptionLandscape | TRLabelOptionRound);
        auto a = std::make_shared<TRLabelItem>(fnd::makeRect(1.5f, 2.25f, 100, 40));
        // 0.1f and 33.3f have no exact binary form, so an archive that rounded its numbers would
        // show up when the bounds are compared.
        auto b = std::make_shared<TRLabelItem>(fnd::makeRect(0.1f, 60, 33.3f, 12));
        b->setScaleMethod(TRScaleMethodPercent);
        b->setScaleFactor(0.75f);
        doc->insertLabelItem(a, 0);
        doc->insertLabelItem(b, 1);
        // The records already carry their UUID and print keys, with both print values present. The
        // quotes and angle brackets in the second name would reveal missing escaping.
        doc->setLabelData({{{"Name", "Ann Smith"}, {"__TRLABELDATAUUID", "A-1"}, {"__TRLABELDATAPRINT", true}},
                           {{"Name", "Bo \"Lee\" <x>"}, {"__TRLABELDATAUUID", "B-2"}, {"__TRLABELDATAPRINT", false}}});
        auto info = std::make_shared<TRPrintInfo>();
        info->setPaperSize(fnd::makeSize(288, 144));
        info->setOrientation(TRPrintInfo::Landscape);
        // Four different margins, so that two sides swapped on the way through the archive would
        // not go unnoticed.
        info->setMargins(1, 2, 3, 4);
        doc->setPrintInfo(info);
        return doc;
    }

    static void expectSameItems(const TRDocument& a, const TRDocument& b)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. It is still needed
        // here, because the loop indexes b by the size of a.
        ASSERT_EQ(a.labelItems().size(), b.labelItems().size());
        for (size_t i = 0; i < a.labelItems().size(); ++i) {
            const TRLabelItem& x = *a.labelItems()[i];
            const TRLabelItem& y = *b.labelItems()[i];
            EXPECT_EQ(x.className(), y.className());
            // The key has to survive the file as well; a reader that gave each item a fresh key
            // would fail here.
            EXPECT_EQ(x.key(), y.key());
            EXPECT_EQ(x.bounds(), y.bounds());
            EXPECT_EQ(x.scaleMethod(), y.scaleMethod());
            EXPECT_EQ(x.scaleFactor(), y.scaleFactor());
            // Every item read must point to the document that read it, not to the one it was
            // written from.
            EXPECT_EQ(y.document(), &b);
        }
    }

    QTemporaryDir files;
};

TEST_F(DocumentFilesTest, LabelRoundTripsAndTemplateIsXmlWithoutRecords)
{
    auto doc = sampleDocument();
    QString error;
    // The same document goes out twice, as a label with Save and as a template with SaveTo, so
    // differences between the two files come from the type and operation alone.
    ASSERT_TRUE(doc->writeWithBackupToFile(path("a.trvLabel"), "Label", SaveOperationSave, error)) << error.toStdString();
    ASSERT_TRUE(doc->writeWithBackupToFile(path("a.trvTemplate"), "Template", SaveOperationSaveTo, error)) << error.toStdString();

    QFile label(path("a.trvLabel")), templ(path("a.trvTemplate"));
    ASSERT_TRUE(label.open(QIODevice::ReadOnly) && templ.open(QIODevice::ReadOnly));
    QByteArray labelBytes = label.readAll(), templateBytes = templ.readAll();
    EXPECT_TRUE(labelBytes.startsWith("bplist00"));
    EXPECT_TRUE(templateBytes.startsWith("<?xml"));
    // The top-level keys tell the two kinds apart: a template has trTemplateModified and leaves
    // out trLabelData, and a label lacks trTemplateModified.
    EXPECT_TRUE(fnd::KeyedUnarchiver(templateBytes).containsValueForKey("trTemplateModified"));
    EXPECT_FALSE(fnd::KeyedUnarchiver(templateBytes).containsValueForKey("trLabelData"));
    EXPECT_FALSE(fnd::KeyedUnarchiver(labelBytes).containsValueForKey("trTemplateModified"));

    // Starts with another size, no margins and no options, so each match below must have come from
    // the file and not from the constructor.
    TRDocument back(fnd::makeSize(1, 1), fnd::makeSize(0, 0), 0);
    ASSERT_TRUE(back.readFromFile(path("a.trvLabel"), "Label", error)) << error.toStdString();
    EXPECT_EQ(back.documentSizeInPoints(), doc->documentSizeInPoints());
    EXPECT_EQ(back.documentMarginsInPoints(), doc->documentMarginsInPoints());
    EXPECT_EQ(back.options(), doc->options());
    expectSameItems(*doc, back);
    EXPECT_EQ(back.labelData(), doc->labelData());
    // Dereferenced on both sides to compare the settings; the two documents hold separate print
    // info objects.
    EXPECT_EQ(*back.printInfo(), *doc->printInfo());
    EXPECT_EQ(back.fileName(), path("a.trvLabel"));
    // Reading must not count as an edit: there is nothing to undo and the document is clean.
    EXPECT_FALSE(back.undoManager().canUndo());
    EXPECT_FALSE(back.isDocumentEdited());

    TRDocument fromTemplate(fnd::makeSize(1, 1), fnd::makeSize(0, 0), 0);
    // A record that is not in the template, to show that opening one leaves the existing records
    // alone.
    fromTemplate.setLabelData({{{"Kept", "yes"}}});
    ASSERT_TRUE(fromTemplate.readFromFile(path("a.trvTemplate"), "Template", error));
    expectSameItems(*doc, fromTemplate);
    EXPECT_EQ(fromTemplate.labelData().size(), 1u); // no trLabelData: the list stays
    // Opening a template gives an untitled label. The path goes into templateName and not
    // fileName, so a later Save cannot overwrite the template.
    EXPECT_TRUE(fromTemplate.fileName().isEmpty());
    EXPECT_EQ(fromTemplate.fileType(), "Label");
    EXPECT_EQ(fromTemplate.templateName(), path("a.trvTemplate"));
}

// A label with one item of every class and records reads back as the same
// document: writing it again gives the same bytes.
TEST_F(DocumentFilesTest, EveryItemClassRoundTripsThroughALabel)
{
    // Brings two plain label items and two records; the six items built below go in front of them,
    // which makes eight.
    auto doc = sampleDocument();
    auto text = std::make_shared<TRTextItem>(fnd::makeRect(3, 4, 120, 30));
    text->setContents(QStringLiteral("Dear <<Name>>,\nthanks"));
    auto ret = std::make_shared<TRReturnAddressItem>(fnd::makeRect(5, 40, 90, 20));
    auto barcode = std::make_shared<TRBarcodeItem>(fnd::makeRect(10, 70, 100, 40));
    barcode->setContents(QStringLiteral("TRV-0042"));
    auto address = std::make_shared<TRAddressItem>(fnd::makeRect(130, 10, 140, 60));
    address->setContents(QStringLiteral("Ann Smith\n1 Main St\nSpringfield IL 62704"));
    // A new item's band keeps the barcode's own vertical default until the position is set again;
    // an opened one follows its position. Set it, so that both agree.
    address->setBarcodePosition(TRBarcodePositionAbove);
    address->setBarcodePosition(TRBarcodePositionBelow);
    auto frame = std::make_shared<TRFrameItem>(fnd::makeRect(0, 0, 200, 100));
    frame->setFrameType(1);
    frame->setFrameStyle(3);
    frame->setFrameLineWidth(2.5f);
    frame->setFrameVisible(false, 1);
    auto image = std::make_shared<TRImageItem>(fnd::makeRect(150, 80, 60, 40));
    // One white pixel off centre makes the picture asymmetric. Flipped top to bottom, the pixel at
    // (1, 2) would land at (1, 1), and mirrored left to right at (6, 2), so either would fail the
    // comparison.
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 200));
    picture.setPixelColor(1, 2, Qt::white);
    image->setImage(TRImage::imageWithBitmap(picture));
    image->setBrightness(1.25f);
    image->setContrast(0.5f);
    image->setCaptureMethod(TRCaptureMethodPasteboard);
    // Inserting at 0, 1, 2 and so on keeps the order of the list, with the image at index 5, where
    // it is looked up after reading. The two sample items move to 6 and 7.
    int at = 0;
    for (const std::shared_ptr<TRLabelItem>& item : TRLabelItemList{text, ret, barcode, address, frame, image})
        doc->insertLabelItem(item, at++);

    QString error;
    QByteArray first;
    ASSERT_TRUE(doc->dataRepresentationOfType("Label", first, error)) << error.toStdString();
    TRDocument back(fnd::makeSize(1, 1), fnd::makeSize(0, 0), 0);
    ASSERT_TRUE(back.loadDataRepresentation(first, "Label", error)) << error.toStdString();
    ASSERT_EQ(back.labelItems().size(), doc->labelItems().size());
    for (size_t i = 0; i < doc->labelItems().size(); ++i)
        EXPECT_EQ(back.labelItems()[i]->className(), doc->labelItems()[i]->className());
    EXPECT_EQ(back.labelData(), doc->labelData());
    // The cast gives null for another class, so the ASSERT below checks the type as well as the
    // presence of a picture.
    auto* backImage = dynamic_cast<TRImageItem*>(back.labelItems()[5].get());
    ASSERT_TRUE(backImage && backImage->image());
    // QImage equality also compares the pixel format, and a decoded picture may come back in a
    // different one, so it is converted before the comparison.
    EXPECT_EQ(backImage->image()->bitmap().convertToFormat(QImage::Format_RGB32), picture);

    QByteArray second;
    ASSERT_TRUE(back.dataRepresentationOfType("Label", second, error)) << error.toStdString();
    // The bytes also cover what is not compared above. If the reader dropped an archived setting,
    // such as a line width of 2.5 or a brightness of 1.25, the second archive would differ from
    // the first.
    EXPECT_EQ(second, first);
}

TEST_F(DocumentFilesTest, PlistToolShowsTheContainer)
{
    // Gives an empty string when the tool is not on the search path; the test is then skipped
    // instead of failing on machines without it.
    QString tool = QStandardPaths::findExecutable("plistutil");
    if (tool.isEmpty())
        GTEST_SKIP() << "plistutil is not installed";
    auto doc = sampleDocument();
    QString error;
    ASSERT_TRUE(doc->writeWithBackupToFile(path("b.trvLabel"), "Label", SaveOperationSave, error));
    QProcess p;
    p.start(tool, {"-i", path("b.trvLabel")});
    // Also returns false when the process could not start, so the output is read only after a
    // completed run.
    ASSERT_TRUE(p.waitForFinished(30000));
    QString xml = QString::fromUtf8(p.readAllStandardOutput());
    // These are names stored in the file, so renaming one in the code would stop existing files
    // from being read. An outside tool is used so that a mistake shared by the archiver and
    // unarchiver cannot hide.
    for (const char* needle : {"<key>$archiver</key>", "<string>NSKeyedArchiver</string>", "<key>$top</key>", "<key>trLabelSize</key>",
                               "<key>trLabelMargins</key>", "<key>trLabelOptions</key>", "<key>trLabelItems</key>", "<key>trLabelData</key>",
                               "<key>trLabelPrintInfo</key>", "<key>$objects</key>", "<string>TRLabelItem</string>",
                               "<string>NSPrintInfo</string>", "<key>tItemBounds</key>"})
        EXPECT_TRUE(xml.contains(needle)) << needle;
}

// Writes a top-level archive with the given keys.
QByteArray forge(const std::function<void(fnd::KeyedArchiver&)>& fill, const fnd::ArchiveRegistry& registry = fnd::ArchiveRegistry::shared())
{
    // The archive holds just the keys that fill writes, which lets a case contain a single fault.
    // The registry must know the class of every item that fill encodes.
    fnd::KeyedArchiver a(registry);
    fill(a);
    return a.encodedData();
}

// Behaves like a plain label item but goes by a class name that the document's reader does not
// accept.
class AlienItem : public TRLabelItem {
public:
    using TRLabelItem::TRLabelItem;
    QString className() const override { return "TRAlienItem"; }
};

TEST_F(DocumentFilesTest, BadFilesFailWithAMessageAndChangeNothing)
{
    TRDocument::registerArchiveClasses(); // the forged items are archived before any document exists
    // Kept apart from the shared registry: the archiver can write the alien item through this one,
    // while the shared one never learns the class.
    fnd::ArchiveRegistry alienRegistry;
    TRLabelItem::registerArchiveClass<AlienItem>("TRAlienItem", {"TRLabelItem"}, alienRegistry);
    struct Case {
        const char* name;
        QByteArray data;
        const char* type;
    };
    // A size alone makes a readable archive, as the end of this test shows. Cases that call good
    // first therefore fail because of the one key they add.
    auto good = [](fnd::KeyedArchiver& a) { a.encodeSize({100, 50}, "trLabelSize"); };
    // Each row gives a name for the trace, the file's bytes and the type passed to the reader. In
    // the "unknown type" row the bytes are good and only the type is wrong. Values such as 200000
    // and -3e38f are finite, so a check for infinity alone would let them through; they need a
    // limit on the range.
    const Case cases[] = {
        {"not an archive", "this is no property list", "Label"},
        {"unknown type", forge(good), "Picture"},
        {"no size", forge([](fnd::KeyedArchiver& a) { a.encodeInt32(2, "trLabelOptions"); }), "Label"},
        {"zero size", forge([](fnd::KeyedArchiver& a) { a.encodeSize({0, 50}, "trLabelSize"); }), "Label"},
        {"negative size", forge([](fnd::KeyedArchiver& a) { a.encodeSize({100, -5}, "trLabelSize"); }), "Label"},
        {"infinite size", forge([](fnd::KeyedArchiver& a) { a.encodeString("{inf, 50}", "trLabelSize"); }), "Label"},
        {"size of the wrong kind", forge([](fnd::KeyedArchiver& a) { a.encodeInt32(7, "trLabelSize"); }), "Label"},
        {"size beyond any label", forge([](fnd::KeyedArchiver& a) { a.encodeSize({200000, 50}, "trLabelSize"); }), "Label"},
        {"margins beyond any label", forge([&](fnd::KeyedArchiver& a) { good(a); a.encodeSize({5, -3e38f}, "trLabelMargins"); }), "Label"},
        {"item beyond any label", forge([&](fnd::KeyedArchiver& a) {
             // 3e38f is still below the largest float, about 3.4e38, so this width too must be
             // caught by a range limit.
             good(a);
             a.encodeArray(TRLabelItemList{std::make_shared<TRLabelItem>(fnd::makeRect(0, 0, 3e38f, 40))}, "trLabelItems");
         }), "Label"},
        {"items not an array", forge([&](fnd::KeyedArchiver& a) { good(a); a.encodeString("x", "trLabelItems"); }), "Label"},
        {"records among the items", forge([&](fnd::KeyedArchiver& a) {
             // The array itself is well formed, but it holds a dictionary where an item is
             // expected, so the elements have to be checked and not just the container.
             good(a);
             a.encodeValue(fnd::ValueArray{fnd::ValueDictionary{{"Name", "x"}}}, "trLabelItems");
         }), "Label"},
        {"class off the allow-list", forge([&](fnd::KeyedArchiver& a) {
             good(a);
             a.encodeArray(TRLabelItemList{std::make_shared<AlienItem>()}, "trLabelItems");
         }, alienRegistry), "Label"},
        {"record with an array", forge([&](fnd::KeyedArchiver& a) {
             // The list and the record are of the right kind; the fault sits one level deeper, in
             // the value of a field.
             good(a);
             a.encodeValue(fnd::ValueArray{fnd::ValueDictionary{{"Name", fnd::ValueArray{}}}}, "trLabelData");
         }), "Label"},
        {"print info of the wrong kind", forge([&](fnd::KeyedArchiver& a) { good(a); a.encodeString("x", "trLabelPrintInfo"); }), "Label"},
    };
    auto doc = sampleDocument();
    // A copy of the list of shared pointers. Comparing with it later proves that the same item
    // objects are still in place, not merely equal ones.
    auto before = doc->labelItems();
    Posts posts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty archive would be refused as well, but for the wrong reason, so forge must have
        // produced something.
        ASSERT_FALSE(c.data.isEmpty());
        // Every case reuses this path. Truncate removes the bytes of the case before, and close
        // flushes the new ones before the document opens the file.
        QFile f(path("bad.trvLabel"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.data);
        f.close();
        QString error;
        EXPECT_FALSE(doc->readFromFile(path("bad.trvLabel"), c.type, error));
        EXPECT_FALSE(error.isEmpty());
        // The message has to fit on one line, whatever text went into it.
        EXPECT_FALSE(error.contains(QLatin1Char(0x0a)));
        EXPECT_EQ(doc->labelItems(), before);
        EXPECT_EQ(doc->documentSizeInPoints(), fnd::makeSize(288, 144));
        EXPECT_EQ(doc->labelData().size(), 2u);
        EXPECT_TRUE(doc->fileName().isEmpty());
    }
    QString error;
    EXPECT_FALSE(doc->readFromFile(path("missing.trvLabel"), "Label", error));
    // Files larger than any archive, and devices that never end, are refused before they fill memory.
    QFile huge(path("huge.trvLabel"));
    // Resizing gives the file sixteen times the permitted length without a buffer of that size in
    // the test.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(fnd::ArchiveLimits{}.maxBytes) * 16));
    huge.close();
    // The huge file can be refused by its size. /dev/zero reports no length and never ends, so
    // there the reading itself has to stop at the limit.
    for (const QString& big : {huge.fileName(), QStringLiteral("/dev/zero")}) {
        // Cleared so that the message of the previous file cannot satisfy the check below.
        error.clear();
        EXPECT_FALSE(doc->readFromFile(big, "Label", error)) << big.toStdString();
        EXPECT_TRUE(error.contains("too large for a label")) << error.toStdString();
    }
    EXPECT_EQ(doc->labelItems(), before);
    EXPECT_TRUE(posts.seen.empty()); // no Opened notification for a failed read

    // The good archive reads: the forged files were refused for their faults only.
    QFile f(path("good.trvLabel"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(forge(good));
    f.close();
    EXPECT_TRUE(doc->readFromFile(path("good.trvLabel"), "Label", error)) << error.toStdString();
    // The two missing keys act differently: without trLabelItems the old items go, while without
    // trLabelData the two old records stay.
    EXPECT_TRUE(doc->labelItems().empty());
    EXPECT_EQ(doc->labelData().size(), 2u);
    // Posts has been listening since before the first bad file, so a count of one covers all the
    // failed reads too.
    ASSERT_EQ(posts.seen.size(), 1u);
    EXPECT_EQ(posts.seen[0].name, TRLabelDocumentOpenedNotification);
    EXPECT_EQ(posts.seen[0].userInfo.value("Type").toString(), "Label");
}

TEST_F(DocumentFilesTest, SavedAndOpenedNotificationsOnSuccessOnly)
{
    auto doc = sampleDocument();
    Posts posts;
    QString error;
    // The folder does not exist, and saving must fail rather than create it.
    EXPECT_FALSE(doc->writeWithBackupToFile(path("no/such/folder/x.trvLabel"), "Label", SaveOperationSave, error));
    EXPECT_FALSE(doc->writeWithBackupToFile(path("x.trvLabel"), "Picture", SaveOperationSave, error));
    EXPECT_EQ(error, "Unknown type");
    EXPECT_TRUE(posts.seen.empty());
    ASSERT_TRUE(doc->writeWithBackupToFile(path("x.trvTemplate"), "Template", SaveOperationSaveTo, error));
    TRDocument opened(fnd::makeSize(1, 1), fnd::makeSize(0, 0), 0);
    ASSERT_TRUE(opened.readFromFile(path("x.trvTemplate"), "Template", error));
    // Two posts in all: the failed writes left none, the template write left Saved, and the read
    // left Opened.
    ASSERT_EQ(posts.seen.size(), 2u);
    EXPECT_EQ(posts.seen[0].name, TRLabelDocumentSavedNotification);
    EXPECT_EQ(posts.seen[0].sender<TRDocument>(), doc.get());
    EXPECT_EQ(posts.seen[0].userInfo.value("Path").toString(), path("x.trvTemplate"));
    EXPECT_EQ(posts.seen[0].userInfo.value("Type").toString(), "Template");
    EXPECT_EQ(posts.seen[1].name, TRLabelDocumentOpenedNotification);
    EXPECT_EQ(posts.seen[1].sender<TRDocument>(), &opened);
    // Type is the kind of file that was read, although the document opened from it counts itself
    // as a label.
    EXPECT_EQ(posts.seen[1].userInfo.value("Type").toString(), "Template");
}

TEST_F(DocumentFilesTest, SavingWhilePreviewingWritesTheEditingTextAndPreviewsAgain)
{
    TRDocument doc(fnd::makeSize(2, 4), fnd::makeSize(0, 0), 0);
    auto probe = std::make_shared<ProbeItem>();
    doc.insertLabelItem(probe, 0);
    // Entering preview makes the first backup of the item.
    doc.beginPreviewMode();
    QByteArray data;
    QString error;
    ASSERT_TRUE(doc.dataRepresentationOfType("Label", data, error));
    EXPECT_EQ(doc.editMode(), TREditModePreview);
    // The write leaves preview, which restores the item once, and then enters it again, which
    // makes the second backup: one restore and two backups. Without the restore, the preview text
    // would end up in the file.
    EXPECT_EQ(probe->restores, 1);
    EXPECT_EQ(probe->backups, 2);
}

TEST_F(DocumentFilesTest, PasteboardArchiveCarriesItemsAlone)
{
    auto doc = sampleDocument();
    QByteArray data = doc->dataFromLabelItems(doc->labelItems());
    ASSERT_TRUE(data.startsWith("bplist00"));
    fnd::KeyedUnarchiver top(data);
    // Exactly one key: the size, records and print info of the source document must not travel
    // with copied items.
    EXPECT_EQ(top.topLevelKeys(), QStringList{"trLabelItems"});

    TRDocument other(fnd::makeSize(1, 1), fnd::makeSize(0, 0), 0);
    TRLabelItemList pasted = other.labelItemsFromData(data);
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(pasted[1]->bounds(), doc->labelItems()[1]->bounds());
    // Pasted items keep the key they had in the source document, and they already belong to the
    // receiving one before anything inserts them.
    EXPECT_EQ(pasted[1]->key(), doc->labelItems()[1]->key());
    EXPECT_EQ(pasted[0]->document(), &other);

    QString error;
    // Bad data gives an empty list and a message. The error pointer is optional; the call above
    // leaves it out.
    EXPECT_TRUE(other.labelItemsFromData("junk", &error).empty());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(DocumentFilesTest, SaveSheetRoutesUntitledSavesAndReportsFailures)
{
    FakeSaveSheet sheet;
    // The sheet is set on the class, so it serves all documents. The scope is declared after the
    // sheet and is therefore destroyed before it.
    trv::test::ServiceScope saveSheet(&TRDocument::setSaveSheet, &sheet);
    auto doc = sampleDocument();
    Posts posts;
    std::vector<bool> results;
    auto callback = [&](TRDocument&, bool saved) { results.push_back(saved); };

    doc->saveDocumentWithDelegate(callback); // untitled: the sheet, for a label
    ASSERT_TRUE(sheet.pending);
    EXPECT_EQ(sheet.operationType(), SaveOperationSave);
    EXPECT_EQ(sheet.fileType(), "Label");
    EXPECT_EQ(sheet.fileName(), doc->displayName());
    // Cancelling still runs the callback, with false, and closes the sheet, but posts no error:
    // the count of one further down belongs to the failed save.
    sheet.pending(0); // cancelled
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(sheet.closed, 1);

    doc->saveDocumentTo();
    EXPECT_EQ(sheet.operationType(), SaveOperationSaveTo);
    EXPECT_EQ(sheet.fileType(), "Template");
    // Must come before pending(1), since the document takes the name when the sheet ends.
    sheet.setFileName(path("no/folder/t.trvTemplate"));
    sheet.pending(1);
    ASSERT_EQ(posts.seen.size(), 1u);
    EXPECT_EQ(posts.seen[0].name, TRErrorNotification);
    EXPECT_EQ(posts.seen[0].object.toString(), "The label cannot be saved.");
    EXPECT_TRUE(posts.seen[0].userInfo.value("Details").toString().startsWith("Please make sure"));
    // A failed SaveTo leaves the document untitled.
    EXPECT_TRUE(doc->fileName().isEmpty());

    // Save As, unlike SaveTo, makes the chosen file the document's own and marks the document
    // clean.
    doc->saveDocumentAs();
    sheet.setFileName(path("s.trvLabel"));
    sheet.pending(1);
    EXPECT_EQ(doc->fileName(), path("s.trvLabel"));
    EXPECT_EQ(doc->fileType(), "Label");
    EXPECT_FALSE(doc->isDocumentEdited());

    // With a file on disk the document saves itself, without the sheet.
    sheet.pending = nullptr;
    doc->saveDocumentWithDelegate(callback);
    EXPECT_FALSE(sheet.pending);
    // Only the two calls that were given the callback add a result, and the second has its answer
    // by the time the call returns.
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
}

TEST_F(DocumentFilesTest, SaveToATemplateLeavesTheDocumentItsOwnFile)
{
    FakeSaveSheet sheet;
    TRDocument::setSaveSheet(&sheet);
    auto doc = sampleDocument();
    doc->saveDocumentAs();
    sheet.setFileName(path("party.trvLabel"));
    sheet.pending(1);
    doc->addLabelDataRecords({{{"Name", "Ann"}}});
    // Marks the document as edited explicitly, so the check after SaveTo has a change that could
    // wrongly be cleared.
    doc->updateChangeCount(ChangeDone);

    doc->saveDocumentTo();
    sheet.setFileName(path("party.trvTemplate"));
    sheet.pending(1);
    EXPECT_TRUE(QFileInfo::exists(path("party.trvTemplate")));
    EXPECT_EQ(doc->fileName(), path("party.trvLabel"));
    EXPECT_EQ(doc->fileType(), "Label");
    EXPECT_TRUE(doc->isDocumentEdited()) << "the label itself is not saved yet";

    // The next Save writes the label, records and all.
    doc->saveDocument();
    TRDocument reopened;
    QString error;
    ASSERT_TRUE(reopened.readFromFile(path("party.trvLabel"), "Label", error)) << error.toStdString();
    // Two sample records and the one added after Save As. The template written in between holds no
    // records, so this count also shows that the label was written again.
    EXPECT_EQ(reopened.labelData().size(), 3);
    EXPECT_FALSE(doc->isDocumentEdited());
    TRDocument::setSaveSheet(nullptr);
}

} // namespace

TEST_F(DocumentFilesTest, AHundredThousandRecordsSaveOpenSaveAndOpenAgain)
{
    auto doc = sampleDocument();
    // Replaces the two sample records, so the count after reading is exactly 100000.
    doc->setLabelData(trv::test::importedRecords(100000));
    QString error;
    ASSERT_TRUE(doc->writeWithBackupToFile(path("big.trvLabel"), "Label", SaveOperationSave, error)) << error.toStdString();
    TRDocument opened;
    ASSERT_TRUE(opened.readFromFile(path("big.trvLabel"), "Label", error)) << error.toStdString();
    ASSERT_EQ(opened.labelData().size(), 100000);
    // EXPECT_TRUE with == instead of EXPECT_EQ, which would print both lists of 100000 records on
    // a mismatch.
    EXPECT_TRUE(opened.labelData() == doc->labelData());
    ASSERT_TRUE(opened.writeWithBackupToFile(path("again.trvLabel"), "Label", SaveOperationSave, error)) << error.toStdString();
    TRDocument again;
    ASSERT_TRUE(again.readFromFile(path("again.trvLabel"), "Label", error)) << error.toStdString();
    // Compared with the first document and not with opened, so a loss in either of the two round
    // trips shows.
    EXPECT_TRUE(again.labelData() == doc->labelData());
    expectSameItems(*doc, again);
}

TEST_F(DocumentFilesTest, RecordsOfAnyShapeOpenAgainOrAreNotSaved)
{
    QVariantMap thousandFields;
    for (int i = 0; i < 1000; ++i)
        thousandFields.insert(QStringLiteral("Field %1").arg(i), QStringLiteral("value %1").arg(i));
    // The shapes stretch different things: two records with 1000 fields each, and a single value
    // of 1048576 characters beside a short one.
    const struct {
        const char* name;
        QList<QVariantMap> records;
    } shapes[] = {
        {"a thousand fields", {thousandFields, thousandFields}},
        {"a field of 1 MB", {{{"Note", QString(1 << 20, QLatin1Char('n'))}, {"City", "Paris"}}}},
    };
    for (const auto& shape : shapes) {
        auto doc = sampleDocument();
        // The prepared records are both stored and used for the comparison, so whatever
        // prepareRecord changes is on both sides.
        QList<QVariantMap> records;
        for (const QVariantMap& r : shape.records)
            records.push_back(TRDocument::prepareRecord(r));
        doc->setLabelData(records);
        QString error;
        ASSERT_TRUE(doc->writeWithBackupToFile(path("shape.trvLabel"), "Label", SaveOperationSave, error)) << shape.name;
        TRDocument opened;
        ASSERT_TRUE(opened.readFromFile(path("shape.trvLabel"), "Label", error)) << shape.name << error.toStdString();
        EXPECT_TRUE(opened.labelData() == records) << shape.name;
    }

    // Past the file limit the save is refused with the reason, and the file saved before stays.
    Posts posts;
    auto doc = sampleDocument();
    QString error;
    ASSERT_TRUE(doc->writeWithBackupToFile(path("kept.trvLabel"), "Label", SaveOperationSave, error));
    // Reading gives the document this file name, so saveDocument below writes straight to it
    // without a sheet.
    ASSERT_TRUE(doc->readFromFile(path("kept.trvLabel"), "Label", error));
    QFile kept(path("kept.trvLabel"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray before = kept.readAll();
    // Closed so that the same object can open the file again later and read it from the start.
    kept.close();
    QList<QVariantMap> huge;
    const qsizetype fieldLength = 4 << 20;
    // The division rounds down, so two extra fields put the text more than one whole field above
    // maxBytes, even at one byte a character. Room for ten fields, for example, gives twelve
    // records. Each record has its own letter, so storing equal strings once would not bring the
    // archive below the limit.
    for (int i = 0; i < int(fnd::ArchiveLimits{}.maxBytes / fieldLength) + 2; ++i)
        huge.push_back(TRDocument::prepareRecord({{"Note", QString(fieldLength, QChar(u'a' + i))}}));
    doc->setLabelData(huge);
    doc->updateChangeCount(ChangeDone);
    // Drops what the earlier saves and reads posted; the count below is for the refused save
    // alone.
    posts.seen.clear();
    doc->saveDocument();
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
    EXPECT_TRUE(doc->isDocumentEdited());
    ASSERT_EQ(posts.seen.size(), 1u);
    EXPECT_EQ(posts.seen[0].name, TRErrorNotification);
    EXPECT_EQ(posts.seen[0].object.toString(), "The label cannot be saved.");
    EXPECT_TRUE(posts.seen[0].userInfo.value("Details").toString().contains("too large")) << posts.seen[0].userInfo.value("Details").toString().toStdString();
    // The sheet's Save As says the same and writes nothing either.
    EXPECT_FALSE(doc->writeWithBackupToFile(path("new.trvLabel"), "Label", SaveOperationSaveAs, error));
    EXPECT_TRUE(error.contains("too large")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path("new.trvLabel")));
}

TEST_F(DocumentFilesTest, ATextTooLongForAnItemOpensCutAndSaysSo)
{
    auto doc = sampleDocument();
    auto text = std::make_shared<TRTextItem>(fnd::makeRect(3, 4, 120, 30));
    // Nine characters over the limit. The whole text goes into the file, and the cut happens when
    // it is read.
    const QString longText = QString(textlayout::kMaximumTextLength, QLatin1Char('w')) + QStringLiteral(" and more");
    text->setContents(longText);
    doc->insertLabelItem(text, 0);
    QString error;
    ASSERT_TRUE(doc->writeWithBackupToFile(path("long.trvLabel"), "Label", SaveOperationSave, error)) << error.toStdString();

    Posts posts;
    TRDocument opened;
    ASSERT_TRUE(opened.readFromFile(path("long.trvLabel"), "Label", error)) << error.toStdString();
    auto back = std::dynamic_pointer_cast<TRTextItem>(opened.labelItems().at(0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->contents().string(), longText.left(textlayout::kMaximumTextLength));
    // The error is queued while reading, and no event loop runs in this test, so it has to be
    // delivered by hand. It therefore comes second, after the Opened notification.
    QCoreApplication::sendPostedEvents(); // told once the label is open
    ASSERT_EQ(posts.seen.size(), 2u);
    EXPECT_EQ(posts.seen[1].name, TRErrorNotification);
    EXPECT_TRUE(posts.seen[1].object.toString().contains("too long"));
    EXPECT_TRUE(posts.seen[1].userInfo.value("Details").toString().contains(QString::number(textlayout::kMaximumTextLength)));

    // Saved again, the cut text opens whole, without a word.
    ASSERT_TRUE(opened.writeWithBackupToFile(path("cut.trvLabel"), "Label", SaveOperationSave, error));
    posts.seen.clear();
    TRDocument again;
    ASSERT_TRUE(again.readFromFile(path("cut.trvLabel"), "Label", error));
    // Delivers anything still queued; otherwise a late error would go unseen and the loop below
    // would pass without proof.
    QCoreApplication::sendPostedEvents();
    for (const auto& n : posts.seen)
        EXPECT_NE(n.name, TRErrorNotification);
    auto whole = std::dynamic_pointer_cast<TRTextItem>(again.labelItems().at(0));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->contents().string(), longText.left(textlayout::kMaximumTextLength));
}
