#pragma once
// Text files as people hand them over: a byte-order mark (UTF-8, UTF-16 little
// or big end) picks its encoding and is dropped, and so is a second mark right
// after it. UTF-8 text, with a mark or without, is read sequence by sequence:
// what is valid UTF-8 is UTF-8, and each byte that is not is a Windows-1252
// character, so one stray Latin-1 byte costs no more than itself.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Nothing for bytes that are not text: a NUL byte without a UTF-16 mark.
std::optional<QString> decodeTextBytes(const QByteArray& bytes);

// Valid UTF-8 sequences as UTF-8, every other byte as Windows-1252.
QString decodeUtf8OrWindows1252(QByteArrayView bytes);
// Every byte as Windows-1252 (ISO-8859-1 as people write it); the five bytes
// that Windows-1252 leaves out stand for the control characters of Latin-1.
QString decodeWindows1252(QByteArrayView bytes);
