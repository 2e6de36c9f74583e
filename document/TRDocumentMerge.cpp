// Field tokens and merge substitution of the document. These are the hooks
// the file code calls around archiving the items; the merge code fills them in.
#include "TRDocument.h"

void TRDocument::unlocalizeFieldNames() {}

void TRDocument::localizeFieldNames() {}

void TRDocument::substituteFieldData(const QVariantMap&, bool) {}
