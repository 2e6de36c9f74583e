#include "TextDecoding.h"

#include <QStringDecoder>

namespace {

QString decodeStrictly(QStringConverter::Encoding encoding, QByteArrayView bytes, bool* ok)
{
    // No BOM handling here: the caller dropped the mark, and a second one is text.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    *ok = !decoder.hasError();
    return text;
}

} // namespace

std::optional<QString> decodeTextBytes(const QByteArray& bytes)
{
    const QByteArrayView view(bytes);
    bool ok = true;
    if (view.startsWith("\xFF\xFE"))
        return decodeStrictly(QStringConverter::Utf16LE, view.sliced(2), &ok);
    if (view.startsWith("\xFE\xFF"))
        return decodeStrictly(QStringConverter::Utf16BE, view.sliced(2), &ok);
    // Only UTF-16 text holds NUL bytes; elsewhere they mark a binary file.
    if (view.contains('\0'))
        return std::nullopt;
    if (view.startsWith("\xEF\xBB\xBF"))
        return decodeStrictly(QStringConverter::Utf8, view.sliced(3), &ok);
    QString text = decodeStrictly(QStringConverter::Utf8, view, &ok);
    if (ok)
        return text;
    return QString::fromLatin1(bytes);
}
