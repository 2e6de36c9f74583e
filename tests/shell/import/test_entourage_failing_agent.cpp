// The Entourage sheet with a stand-in agent that passes the check and then
// fails: each showing asks a failing agent once, so a hanging one blocks the
// window for one time-out, not two.
#include "ImportTestSupport.h"

#include "TREntourageImportController.h"

#include <QDialog>
#include <QFile>

namespace {

class EntourageFailingAgent : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        TREntourageImportController::setAlert([this](const QString& title, const QString&, const QString&) {
            alerts << title;
        });
    }
    void TearDown() override
    {
        TREntourageImportController::setAlert({});
        qunsetenv("TRV_CONTACT_AGENT");
    }

    // An agent that notes each question in a log, then runs the body.
    void useAgent(const QByteArray& body)
    {
        useStandInAgent(dir.filePath(QStringLiteral("agent%1").arg(++agents)),
                        "echo \"$1\" >> '" + log().toUtf8() + "'\n[ \"$1\" = initCheck ] && { printf OK; exit 0; }\n" + body);
    }
    QString log() const { return dir.filePath(QStringLiteral("questions.log")); }
    // The questions asked since the last call, in order.
    QString questions()
    {
        QFile file(log());
        QStringList asked;
        if (file.open(QIODevice::ReadOnly))
            asked = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QFile::remove(log());
        return asked.join(u',');
    }
    void show()
    {
        TREntourageImportController* importer = TREntourageImportController::checkedController();
        ASSERT_TRUE(importer);
        ASSERT_TRUE(importer->showSheet());
        importer->window()->open();
        QCoreApplication::processEvents();
        importer->window()->done(0);
    }

    QStringList alerts;
    int agents = 0;
};

TEST_F(EntourageFailingAgent, EachShowingAsksOnce)
{
    // Categories fail: the first showing (which loads the window) asks once,
    // and every later showing asks once again.
    useAgent("exit 1");
    show();
    EXPECT_EQ(questions(), "initCheck,searchForCategories");
    show();
    EXPECT_EQ(questions(), "searchForCategories");
    EXPECT_FALSE(TREntourageImportController::checkedController()->categoriesLoaded());

    // Categories answer, contacts fail: the categories are kept, the
    // contacts are asked for once per showing.
    useAgent("[ \"$1\" = searchForCategories ] && { printf '<RECORD_ID>7</RECORD_ID><NAME>Friends</NAME>'; exit 0; }\n"
             "exit 1");
    show();
    EXPECT_EQ(questions(), "searchForCategories,searchForContactsInCategory");
    show();
    EXPECT_EQ(questions(), "searchForContactsInCategory");
    EXPECT_TRUE(TREntourageImportController::checkedController()->categoriesLoaded());
    EXPECT_TRUE(alerts.isEmpty());
}

} // namespace
