// Our own writer of binary property lists ("bplist00"). libplist's writer
// looks for equal nodes with a fixed-size hash table and slows down with the
// square of the node count, which a label with thousands of merge records
// reaches; this one is linear. It writes what libplist's reader reads.
#pragma once

#include <QByteArray>

namespace fnd {

// root: a libplist node (plist_t). Empty on a node it cannot write.
QByteArray writeBinaryPropertyList(void* root);

} // namespace fnd
