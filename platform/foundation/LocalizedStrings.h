// Strings tables: every text a user reads is looked up by its English text
// in a named table, the table's name being the Qt translation context:
// "Localizable" (messages, field names), "UndoStrings" (undo action names),
// "GraphicClassNames" (item class names), "Templates" (template names), ...
// A missing entry gives the key itself.
//
// Adding an entry:
//   1. Look the text up where it is used, table and text as string literals:
//          fnd::localizedString("UndoStrings", "Align Left Edges")
//      A key chosen at run time (a class name, a field name) is looked up
//      through a variable; list each such key once, where the keys are kept:
//          QT_TRANSLATE_NOOP("GraphicClassNames", "TRFrameItem")
//   2. Refresh the English table (lupdate is told that localizedString
//      stands for translate):
//          cmake --build build/dev --target update_translations
//      and commit resources/strings/TavrelDesigner_en.ts.
//   3. Only where the English text shown differs from its key (class names),
//      give the entry that text as its translation in that file.
// Never pass a text that came from outside (a file, a record) as the key of
// a format: look up the format, then fill it.
#pragma once

#include <QString>

namespace fnd {

QString localizedString(const char* table, const char* text);
QString localizedString(const char* table, const QString& key);

// Installs the English tables and, over them, those of the user's language
// when there are any, from the "Strings" folder of the application's share
// folder (TRV_SHARE_DIR overrides it). Needs the application object; the
// tables go with it. Answers whether the English tables were found.
bool loadStringsTables();

} // namespace fnd
