// TavrelDesigner: the label designer.
#include "TRStartup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Files to open; options the toolkit did not take are not files.
    QStringList paths;
    for (const QString& argument : QCoreApplication::arguments().mid(1))
        if (!argument.startsWith(QLatin1Char('-')))
            paths << argument;
    if (!TRStartApplication(paths))
        return 0;
    return app.exec();
}
