#pragma once
// Text files as people hand them over: a byte-order mark (UTF-8, UTF-16 little
// or big end) picks its encoding and is dropped; otherwise the bytes are UTF-8
// when they are valid UTF-8, else Latin-1, which reads every byte.

#include <QByteArray>
#include <QString>

#include <optional>

// Nothing for bytes that are not text: a NUL byte without a UTF-16 mark.
std::optional<QString> decodeTextBytes(const QByteArray& bytes);
