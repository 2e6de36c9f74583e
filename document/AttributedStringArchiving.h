// Styled text in the standard keyed-archive shapes: NSMutableAttributedString
// (NSString, NSAttributes, NSAttributeInfo) with NSFont (NSName, NSSize),
// NSParagraphStyle (NSAlignment) and NSColor attributes.
#pragma once

#include "ArchiveValue.h"
#include "TextStorage.h"

#include <QColor>
#include <QFont>

#include <memory>

namespace fnd {
class ArchiveRegistry;
}

// Registers the shapes on a registry (the shared one by default). Safe to call again.
void registerTextArchiveClasses(fnd::ArchiveRegistry* registry = nullptr);

class ArchivedFont : public fnd::Archivable {
public:
    explicit ArchivedFont(QFont f) : font(std::move(f)) {}
    QString className() const override { return QStringLiteral("NSFont"); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    QFont font;
};

class ArchivedParagraphStyle : public fnd::Archivable {
public:
    explicit ArchivedParagraphStyle(int a) : alignment(a) {}
    QString className() const override { return QStringLiteral("NSParagraphStyle"); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    int alignment = 0;
};

class ArchivedColor : public fnd::Archivable {
public:
    explicit ArchivedColor(QColor c) : color(c) {}
    QString className() const override { return QStringLiteral("NSColor"); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    QColor color;
};

class ArchivedAttributedString : public fnd::Archivable {
public:
    ArchivedAttributedString() = default;
    explicit ArchivedAttributedString(const TextStorage& t) : text(t) {}
    QString className() const override { return QStringLiteral("NSMutableAttributedString"); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    TextStorage text;
};

// The font's name as the archive stores it ("Family-Bold"), and back.
QString archivedFontName(const QFont& font);
QFont fontFromArchivedName(const QString& name, double size);
