// The start of TavrelDesigner, in order, once the QApplication exists: the
// settings' names, the registered defaults, the trace switch of the held
// keys, every service the document and the window reach installed in one
// place, the application controller, the launch document; the first pass of
// the event loop then finishes launching, and quitting stops the printers.
#pragma once

#include <QStringList>

class TRApplicationController;

// Organisation "Tavrel Printer", application "TavrelDesigner": where the settings live.
void TRSetApplicationIdentity();

// Installs every hook of the document and the shell; idempotent. Each piece
// that plugs in gets its one line here.
void TRInstallShellServices();

// Runs the whole start and answers the shared controller. paths: the files
// named on the command line. Null when a designer already runs in the session
// and took the files: the program then ends.
TRApplicationController* TRStartApplication(const QStringList& paths);
