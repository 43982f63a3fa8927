// The act window on a journal kept on a PostgreSQL server that restarts, goes away and comes back, or
// refuses a save: an act is never left unsavable, is saved once, and its values reach neither the
// server's log nor the message shown. The server is the test's own, so stopping it disturbs no other test.
#include "ActWindowFixture.h"
#include "TestServer.h"
#include "db/Database.h"

#include <QSet>

class TestServerRestart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestEnvironment::setUp();
        quietOffscreenPlatform();
        QVERIFY(m_server.start());
        // The journals of this test live on its own server.
        qputenv("ZELKAVO_TEST_PG", m_server.connInfo().toUtf8());
    }
    void initTestCase_data()
    {
        QTest::addColumn<int>("engine");
        QTest::newRow("PostgreSQL") << int(TestDb::Engine::Postgres);
    }
    void init()
    {
        TestDb::fetchGlobalEngine();
        TestEnvironment::clearSettings();
    }

    void saveAcrossRestartAndOutage();
    void numberAndJournalAfterRestart();
    void sixtySavesWithRestart();
    void refusedSaveLeavesNoValues();

private:
    TestServer m_server;
};

// One open act window: the server restarts before the first save, which goes through; a second act is
// tried while the server is down (refused in Russian, the window keeps everything) and saved once, with
// its number, when the server is back.
void TestServerRestart::saveAcrossRestartAndOutage()
{
    Journal j(true, 0);
    j.make();
    QPointer<TEditForm> act = j.newAct();
    fillFindings(act, true);
    bothTests(act);
    child<QComboBox>(act, "ResultComboBox")->setCurrentIndex(0);
    QCOMPARE(act->number(), 57);

    QVERIFY(m_server.restart());
    child<QPushButton>(act, "SaveButton")->click();
    QVERIFY2(j.boxes.asked().isEmpty(), qPrintable(j.boxes.asked().value(0).text));
    QTRY_VERIFY(act.isNull());
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts WHERE Number=57")), 1);

    QPointer<TEditForm> second = j.newAct();
    fillFindings(second, true);
    bothTests(second);
    child<QComboBox>(second, "ResultComboBox")->setCurrentIndex(1);
    QCOMPARE(second->number(), 58);

    QVERIFY(m_server.stop());
    for (int attempt = 0; attempt < 2; ++attempt) {
        j.boxes.expect(MessageBoxes::Ok, QStringLiteral("Сервер базы данных не отвечает"));
        child<QPushButton>(second, "SaveButton")->click();
        QCOMPARE(j.boxes.pending(), 0);
        QVERIFY(second);
        QVERIFY(second->isModified());
    }
    for (const auto& box : j.boxes.asked())
        QVERIFY2(!box.text.contains(QLatin1String("BEGIN")) && !box.text.contains(QStringLiteral("Нет соединения")),
                 qPrintable(box.text));
    QVERIFY(m_server.start());

    child<QPushButton>(second, "SaveButton")->click();
    QTRY_VERIFY(second.isNull());
    QCOMPARE(j.boxes.asked().size(), 2);
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), 2);
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts WHERE Number=58 AND ResultVal=1")), 1);
    QCOMPARE(j.setupInt("ActNumber"), 59);
    QCOMPARE(j.form->MainADOQuery().rowCount(), 2);
}

// After a restart the next number is taken and the journal reads its rows again, without a message.
void TestServerRestart::numberAndJournalAfterRestart()
{
    Journal j(true, 0);
    j.make();
    j.addPostponed(40, QStringLiteral("Петров Пётр"));
    QVERIFY(m_server.restart());
    j.form->OpenJournal(true);
    QVERIFY2(j.boxes.asked().isEmpty(), qPrintable(j.boxes.asked().value(0).text));
    QCOMPARE(j.form->MainADOQuery().rowCount(), 1);

    QVERIFY(m_server.restart());
    QPointer<TEditForm> act = j.newAct();
    keyClicks(child<QLineEdit>(act, "PatientEdit"), QStringLiteral("С"));
    QVERIFY2(j.boxes.asked().isEmpty(), qPrintable(j.boxes.asked().value(0).text));
    QCOMPARE(act->number(), 57);
    QCOMPARE(j.setupInt("ActNumber"), 58);
    j.boxes.expect(MessageBoxes::Yes);
    act->close();
}

// Sixty acts saved one after another through their windows; the server restarts before the 20th save and
// is down for the 40th, which is saved when it is back. Each act is in the journal exactly once.
void TestServerRestart::sixtySavesWithRestart()
{
    Journal j(true, 0);
    j.make();
    constexpr int Acts = 60;
    for (int i = 0; i < Acts; ++i) {
        QPointer<TEditForm> act = j.newAct();
        fillFindings(act, true);
        type(child<QLineEdit>(act, "PatientEdit"), QStringLiteral("Пациент %1").arg(i));
        bothTests(act);
        child<QComboBox>(act, "ResultComboBox")->setCurrentIndex(i % 3);
        QCOMPARE(act->number(), 57 + i);
        if (i == 20)
            QVERIFY(m_server.restart());
        if (i == 40) {
            QVERIFY(m_server.stop());
            j.boxes.expect(MessageBoxes::Ok, QStringLiteral("Сервер базы данных не отвечает"));
            child<QPushButton>(act, "SaveButton")->click();
            QCOMPARE(j.boxes.pending(), 0);
            QVERIFY(act);
            QVERIFY(m_server.start());
        }
        child<QPushButton>(act, "SaveButton")->click();
        QTRY_VERIFY2(act.isNull(), qPrintable(QString::number(i)));
    }
    QCOMPARE(j.boxes.asked().size(), 1);
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), Acts);
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(DISTINCT Number) FROM Acts")), Acts);
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(DISTINCT Patient) FROM Acts")), Acts);
    QCOMPARE(j.count(QStringLiteral("SELECT MIN(Number) FROM Acts")), 57);
    QCOMPARE(j.count(QStringLiteral("SELECT MAX(Number) FROM Acts")), 57 + Acts - 1);
    QCOMPARE(j.form->MainADOQuery().rowCount(), Acts);
}

// A trigger refuses every new act: the refused save names the patient neither in the server's log nor in
// the message shown, though the log holds the refusal and its statement.
void TestServerRestart::refusedSaveLeavesNoValues()
{
    Journal j(true, 0);
    j.make();
    j.db->exec(QStringLiteral("CREATE FUNCTION refuse_acts() RETURNS trigger LANGUAGE plpgsql AS "
                              "$$BEGIN RAISE EXCEPTION 'acts are closed for maintenance'; END$$"));
    j.db->exec(QStringLiteral("CREATE TRIGGER RefuseActs BEFORE INSERT OR UPDATE ON Acts "
                              "FOR EACH ROW EXECUTE FUNCTION refuse_acts()"));
    const QString marker = QStringLiteral("Zmarkerpatient%1").arg(QCoreApplication::applicationPid());
    const QString address = QStringLiteral("Zmarkeraddress%1").arg(QCoreApplication::applicationPid());

    QPointer<TEditForm> act = j.newAct();
    fillFindings(act, true);
    type(child<QLineEdit>(act, "PatientEdit"), marker);
    type(child<QLineEdit>(act, "HomeAddrEdit"), address);
    bothTests(act);
    child<QComboBox>(act, "ResultComboBox")->setCurrentIndex(0);
    j.boxes.expect(MessageBoxes::Ok, QStringLiteral("acts are closed for maintenance"));
    child<QPushButton>(act, "SaveButton")->click();
    QCOMPARE(j.boxes.asked().size(), 1);
    QVERIFY(act);
    const QString shown = j.boxes.asked().at(0).text;
    QVERIFY2(!shown.contains(marker) && !shown.contains(address), qPrintable(shown));

    const QString log = m_server.log();
    QVERIFY2(log.contains(QLatin1String("acts are closed for maintenance")), qPrintable(log.right(2000)));
    QVERIFY2(log.contains(QLatin1String("STATEMENT:")), qPrintable(log.right(2000)));
    QVERIFY2(!log.contains(marker), qPrintable(log.right(2000)));
    QVERIFY2(!log.contains(address), qPrintable(log.right(2000)));
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), 0);
    j.boxes.expect(MessageBoxes::No);
    act->close();
}

QTEST_MAIN(TestServerRestart)
#include "tst_serverrestart.moc"
