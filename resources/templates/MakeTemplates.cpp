// trvmaketemplates LABELS.KVX OUTDIR: writes the built-in templates, one per
// stock of the stock list, each placed by the table below. Every template is
// an XML archive marked as never changed, so that the application may
// replace it with a newer one after an upgrade.
#include "TRAddressItem.h"
#include "TRDocument.h"
#include "TRTextItem.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QTemporaryDir>

#include <plist/plist.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>

namespace {

enum class Content { Address, ReturnAddress, Text };

struct TemplateRow {
    const char* stock; // "Name" in the stock list
    const char* path;  // under Templates/
    Content content;
};

// The rows and the stock list have to pair off exactly, which main checks. The first path is also
// the application's registered default template, so renaming it means changing that setting too.
const TemplateRow kTemplates[] = {
    {"Standard Address", "Address/US.trvTemplate", Content::Address},
    {"Large Address", "Address/Large Address.trvTemplate", Content::Address},
    {"Return Address", "Address/Return Address.trvTemplate", Content::ReturnAddress},
    {"Shipping", "Shipping/Shipping.trvTemplate", Content::Address},
    {"Wide Shipping", "Shipping/Wide Shipping.trvTemplate", Content::Address},
    {"File Folder", "Office/File Folder.trvTemplate", Content::Text},
    {"Name Badge", "Office/Name Badge.trvTemplate", Content::Text},
    {"Diskette", "Media/Diskette.trvTemplate", Content::Text},
    {"Video Spine", "Media/Video Spine.trvTemplate", Content::Text},
    {"Jewelry Tag", "Retail/Jewelry Tag.trvTemplate", Content::Text},
    {"Round Seal", "Retail/Round Seal.trvTemplate", Content::Text},
    {"Postage", "Postage/Postage.trvTemplate", Content::Text},
};

// Takes a number stored either as a real or as an integer, since a property list may hold 2.15 as
// one and 4 as the other. A missing key or another type gives the fallback.
double realOf(plist_t dict, const char* key, double fallback = 0)
{
    plist_t node = plist_dict_get_item(dict, key);
    if (!node)
        return fallback;
    if (plist_get_node_type(node) == PLIST_REAL) {
        double v = 0;
        plist_get_real_val(node, &v);
        return v;
    }
    if (plist_get_node_type(node) == PLIST_UINT) {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return double(v);
    }
    return fallback;
}

bool boolOf(plist_t dict, const char* key)
{
    plist_t node = plist_dict_get_item(dict, key);
    uint8_t v = 0;
    if (node && plist_get_node_type(node) == PLIST_BOOLEAN)
        plist_get_bool_val(node, &v);
    return v != 0;
}

// Gives an empty string for a missing key or a node that is no string. The library hands out a
// copy of the text, which is freed here once Qt has made its own.
QString stringOf(plist_t dict, const char* key)
{
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return {};
    char* text = nullptr;
    plist_get_string_val(node, &text);
    QString s = QString::fromUtf8(text ? text : "");
    free(text);
    return s;
}

// The stock as the label setup sheet makes a label of it.
std::shared_ptr<TRDocument> documentForStock(plist_t stock)
{
    fnd::Size size{float(realOf(stock, "Width")), float(realOf(stock, "Height"))};
    // For a stock that gives no printable area; the same values as the application's registered
    // default margins.
    fnd::Size margins{0.13f, 0.12f};
    if (plist_dict_get_item(stock, "PrintableWidth")) {
        // The printable area counts as centred, so half the difference is the border on each side,
        // in inches. One point, 1/72 inch, is added: width 4 with printable width 3.75 gives 0.125
        // + 0.0139, about 0.139.
        float halfW = float(realOf(stock, "Width") - realOf(stock, "PrintableWidth")) * 0.5f;
        float halfH = float(realOf(stock, "Height") - realOf(stock, "PrintableHeight")) * 0.5f;
        margins = {float(halfW + 1.0 / 72.0), float(halfH + 1.0 / 72.0)};
    }
    int options = boolOf(stock, "Landscape") ? TRLabelOptionLandscape : TRLabelOptionPortrait;
    if (boolOf(stock, "Foldover"))
        options |= TRLabelOptionFoldover;
    if (boolOf(stock, "Flip"))
        options |= TRLabelOptionFlip;
    if (stringOf(stock, "Shape") == QLatin1String("Round"))
        options |= TRLabelOptionRound;
    return std::make_shared<TRDocument>(size, margins, options);
}

// For Text the result must be a TRTextItem, as main casts it to one without a check.
std::shared_ptr<TRLabelItem> itemFor(Content content, fnd::Rect bounds)
{
    switch (content) {
    case Content::Address: return std::make_shared<TRAddressItem>(bounds);
    case Content::ReturnAddress: return std::make_shared<TRReturnAddressItem>(bounds);
    case Content::Text: return std::make_shared<TRTextItem>(bounds);
    }
    return nullptr;
}

// Line height in points, the label's own unit.
double lineHeightInPoints(const QFont& font)
{
    // Measured at 720 dots per inch: at 72 the hinting rounds small sizes up.
    QImage fine(1, 1, QImage::Format_Mono);
    // 28346 dots per metre times 0.0254 is about 720 per inch, ten dots to the point. The height
    // is therefore divided by 10 below: 140 dots are 14 points.
    fine.setDotsPerMeterX(28346);
    fine.setDotsPerMeterY(28346);
    return QFontMetricsF(font, &fine).height() / 10;
}

// A stock whose printable strip is lower than a line of the default size
// (the fold-over tags) gets a smaller size, so its text shows whole.
void fitTextToHeight(TRTextItem& item, float height)
{
    std::optional<QFont> font = item.font();
    if (!font || lineHeightInPoints(*font) <= height)
        return;
    QFont smaller = *font;
    // Goes down by half points, say 12, 11.5, 11, to the first size that fits. Once the size is 4
    // or less it stops, even if the line is still too high.
    while (smaller.pointSizeF() > 4 && lineHeightInPoints(smaller) > height)
        smaller.setPointSizeF(smaller.pointSizeF() - 0.5);
    item.setFont(smaller);
}

// The archive as the application writes a template, marked unchanged.
QByteArray unchangedTemplateData(TRDocument& document, QString& error)
{
    QByteArray data;
    if (!document.dataRepresentationOfType(QStringLiteral("Template"), data, error))
        return {};
    plist_t root = nullptr;
    // The flag is changed in the finished archive: the XML is parsed, one node is altered in
    // place, and the tree that owns it is written out again.
    plist_from_xml(data.constData(), uint32_t(data.size()), &root);
    plist_t top = root ? plist_dict_get_item(root, "$top") : nullptr;
    plist_t flag = top ? plist_dict_get_item(top, "trTemplateModified") : nullptr;
    // A failed parse, a missing $top and a missing flag all end here, since each lookup passes its
    // null on.
    if (!flag) {
        error = QStringLiteral("the template archive has no trTemplateModified flag");
        plist_free(root);
        return {};
    }
    plist_set_bool_val(flag, 0);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    QByteArray out(xml, qsizetype(length));
    free(xml);
    plist_free(root);
    return out;
}

int fail(const QString& message)
{
    std::fprintf(stderr, "trvmaketemplates: %s\n", qPrintable(message));
    return 1;
}

} // namespace

// Checks the stock list against the table, then builds, marks and writes one template per row. The
// first failure ends the run with 1 and leaves the templates written before it in place.
int main(int argc, char** argv)
{
    // Lets the tool run without a display, while a platform already chosen stands. It has to be
    // set before QGuiApplication is constructed, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3)
        return fail(QStringLiteral("usage: trvmaketemplates LABELS.KVX OUTDIR"));
    // Item defaults from a settings file of our own, never the builder's.
    QTemporaryDir settings;
    fnd::UserDefaults::setStandardSettingsPath(settings.filePath(QStringLiteral("defaults.ini")));
    // Written out while the folder is there: a write at exit would make it again.
    struct SyncAtEnd {
        // Declared after the temporary folder, so it is destroyed first, on the early returns
        // below as well.
        ~SyncAtEnd() { fnd::UserDefaults::standard().synchronize(); }
    } syncAtEnd;

    QFile list(QString::fromLocal8Bit(argv[1]));
    if (!list.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(list.fileName()));
    QByteArray bytes = list.readAll();
    plist_t stocks = nullptr;
    plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &stocks);
    if (!stocks || plist_get_node_type(stocks) != PLIST_ARRAY)
        return fail(QStringLiteral("%1 is not a stock list").arg(list.fileName()));

    // The nodes still belong to stocks, which is therefore freed after the last use of this map. A
    // repeated name replaces the earlier entry, so the size counts distinct names.
    std::map<QString, plist_t> byName;
    for (uint32_t i = 0; i < plist_array_get_size(stocks); ++i) {
        plist_t stock = plist_array_get_item(stocks, i);
        byName[stringOf(stock, "Name")] = stock;
    }
    // Catches a stock that has no row: with 13 stocks the lookups below would find all 12 rows and
    // not notice the extra one.
    if (byName.size() != std::size(kTemplates))
        return fail(QStringLiteral("the stock list has %1 stocks, the template table %2").arg(byName.size()).arg(std::size(kTemplates)));

    const QString out = QString::fromLocal8Bit(argv[2]);
    for (const TemplateRow& row : kTemplates) {
        auto found = byName.find(QString::fromUtf8(row.stock));
        if (found == byName.end())
            return fail(QStringLiteral("no stock \"%1\" in the stock list").arg(row.stock));
        std::shared_ptr<TRDocument> document = documentForStock(found->second);
        fnd::Rect usable = document->documentUsableBounds();
        // The item fills the usable area, taking its size but starting at 0, 0 instead of the
        // area's own origin.
        auto item = itemFor(row.content, fnd::makeRect(0, 0, usable.size.width, usable.size.height));
        if (row.content == Content::Text)
            fitTextToHeight(static_cast<TRTextItem&>(*item), usable.size.height);
        document->insertLabelItem(item, 0);
        QString error;
        QByteArray data = unchangedTemplateData(*document, error);
        if (data.isEmpty())
            return fail(QStringLiteral("%1: %2").arg(row.path, error));
        QString path = out + QLatin1Char('/') + QString::fromUtf8(row.path);
        QDir().mkpath(QFileInfo(path).path());
        QSaveFile file(path);
        // The file appears under its name at commit, so a failed open or write leaves an earlier
        // template as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
            return fail(QStringLiteral("cannot write %1").arg(path));
    }
    plist_free(stocks);
    return 0;
}
