// trvmakehelp GUIDE.md OUT.pdf: lays the user guide, written in Markdown, out
// as the PDF that Help opens. Run at build time, so the guide and the help
// document never part.
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <cstdio>

namespace {

int fail(const QString& path, const QString& reason)
{
    std::fprintf(stderr, "trvmakehelp: %s: %s\n", qPrintable(path), qPrintable(reason));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: trvmakehelp GUIDE.md OUT.pdf\n");
        return 2;
    }
    const QString guidePath = QString::fromLocal8Bit(argv[1]);
    const QString pdfPath = QString::fromLocal8Bit(argv[2]);

    QFile guide(guidePath);
    if (!guide.open(QIODevice::ReadOnly))
        return fail(guidePath, guide.errorString());
    QTextDocument document;
    // The fonts the designer ships, so the guide looks the same wherever it is built.
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    document.setMarkdown(QString::fromUtf8(guide.readAll()));
    if (document.isEmpty())
        return fail(guidePath, QStringLiteral("the guide is empty"));

    // Written whole or not at all: a failed build leaves no half a guide behind.
    QSaveFile out(pdfPath);
    if (!out.open(QIODevice::WriteOnly))
        return fail(pdfPath, out.errorString());
    {
        QPdfWriter writer(&out);
        writer.setTitle(QStringLiteral("TavrelDesigner User Guide"));
        writer.setCreator(QStringLiteral("TavrelDesigner"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                         QPageLayout::Millimeter));
        document.print(&writer);
    }
    if (!out.commit())
        return fail(pdfPath, out.errorString());
    return 0;
}
