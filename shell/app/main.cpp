// TavrelDesigner: the label designer.
#include "LocalizedStrings.h"
#include "TRStartup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    fnd::loadStringsTables();
    QStringList paths = QCoreApplication::arguments().mid(1);
    TRStartApplication(paths);
    return app.exec();
}
