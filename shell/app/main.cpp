// TavrelDesigner: the label designer.
#include "TRStartup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList paths = QCoreApplication::arguments().mid(1);
    TRStartApplication(paths);
    return app.exec();
}
