/*
 * Tests JournalPeriod's two entry points. startDate turns a viewing-period code and today's date
 * into the journal's first day, or a null date for no limit. statement turns the same pair into
 * SQL text plus a list of bound parameters. The last test runs that statement on a database filled
 * through JournalTestData. initTestCase_data adds one global row per engine, so the whole class
 * runs once for each. init selects that row's engine before every test function.
 */
#include "JournalTestData.h"
#include "TestEnvironment.h"
#include "app/JournalPeriod.h"
#include "db/Database.h"
#include "db/ResultSet.h"

#include <QTest>

class JournalPeriodTest : public QObject
{
    Q_OBJECT
private slots:
    // The period statements run on an SQLite file and on the PostgreSQL server.
    void initTestCase_data() { TestDb::addEngines(); }
    void initTestCase() { TestEnvironment::setUp(); }
    void init() { TestDb::fetchGlobalEngine(); }

    // The journal's first day for each viewing period, on the days where month arithmetic goes wrong.
    void startDate_data()
    {
        // code is the viewing-period code, today stands in for the clock's date, and expected is
        // the first day shown, where a null QDate means no lower bound.
        QTest::addColumn<int>("code");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("expected");

        // Code 0, an unknown code (7) and a negative code all give a null date, which
        // statementText shows becomes a statement with no WHERE clause.
        QTest::newRow("all acts") << 0 << QDate(2023, 3, 31) << QDate();
        QTest::newRow("unknown code 7: all acts") << 7 << QDate(2023, 3, 31) << QDate();
        QTest::newRow("negative code: all acts") << -1 << QDate(2023, 3, 31) << QDate();
        QTest::newRow("since new year, on 1 January") << 1 << QDate(2024, 1, 1) << QDate(2024, 1, 1);
        QTest::newRow("since new year, in summer") << 1 << QDate(2024, 7, 15) << QDate(2024, 1, 1);
        // There is no 31 February, so one month back from 31 March lands on the last day of
        // February: 28 in 2023, 29 in the leap year 2024.
        QTest::newRow("month back from 31 March") << 2 << QDate(2023, 3, 31) << QDate(2023, 2, 28);
        QTest::newRow("month back from 31 March, leap year") << 2 << QDate(2024, 3, 31) << QDate(2024, 2, 29);
        // Going back across the new year changes the year as well: 15 January 2024 gives 15
        // December 2023.
        QTest::newRow("month back from 15 January") << 2 << QDate(2024, 1, 15) << QDate(2023, 12, 15);
        QTest::newRow("month back from 30 April") << 2 << QDate(2023, 4, 30) << QDate(2023, 3, 30);
        // Code 3 goes back three months: 31 May gives 28 February. From 28 February the day is
        // kept, which gives 28 November of the year before.
        QTest::newRow("3 months back from 31 May") << 3 << QDate(2023, 5, 31) << QDate(2023, 2, 28);
        QTest::newRow("3 months back from 28 February") << 3 << QDate(2023, 2, 28) << QDate(2022, 11, 28);
        // Code 4 goes back six months: 31 August gives the end of February (28 or 29), and 31
        // March gives 30 September because September has 30 days.
        QTest::newRow("6 months back from 31 August") << 4 << QDate(2023, 8, 31) << QDate(2023, 2, 28);
        QTest::newRow("6 months back from 31 August, leap year") << 4 << QDate(2024, 8, 31) << QDate(2024, 2, 29);
        QTest::newRow("6 months back from 31 March") << 4 << QDate(2024, 3, 31) << QDate(2023, 9, 30);
        // Code 5 goes back one year: 29 February 2024 has no match in 2023, so it becomes 28
        // February.
        QTest::newRow("year back from 29 February") << 5 << QDate(2024, 2, 29) << QDate(2023, 2, 28);
        QTest::newRow("year back from 10 June") << 5 << QDate(2024, 6, 10) << QDate(2023, 6, 10);
    }

    void startDate()
    {
        QFETCH(int, code);
        QFETCH(QDate, today);
        QFETCH(QDate, expected);
        QCOMPARE(JournalPeriod::startDate(code, today), expected);
    }

    // The start date is bound, not spliced into the text: the statement reads the same in every locale.
    void statementText()
    {
        // With code 0 the statement has no WHERE clause and no parameters, and it keeps the
        // journal order of CreateDate, then ID.
        const auto all = JournalPeriod::statement(0, QDate(2024, 3, 31));
        QCOMPARE(all.sql, QStringLiteral("SELECT * FROM Acts\nORDER BY CreateDate, ID"));
        QVERIFY(all.params.isEmpty());

        // Code 2 from 31 March 2024 binds 29 February 2024 as a QDate value for the single
        // placeholder.
        const auto month = JournalPeriod::statement(2, QDate(2024, 3, 31));
        QCOMPARE(month.sql, QStringLiteral("SELECT * FROM Acts WHERE CreateDate>=?\nORDER BY CreateDate, ID"));
        QCOMPARE(month.params, QVariantList{ QVariant(QDate(2024, 2, 29)) });

        // Equality covers both the text and the parameters. From 1 April the text is the same but
        // the bound date is 1 March, so the statements differ. Code 3 gives 31 December 2023,
        // which also differs.
        QVERIFY(JournalPeriod::statement(2, QDate(2024, 3, 31)) == month);
        QVERIFY(JournalPeriod::statement(2, QDate(2024, 4, 1)) != month);
        QVERIFY(JournalPeriod::statement(3, QDate(2024, 3, 31)) != month);
    }

    // The start day counts from midnight: its acts are in, the evening before is out.
    void statementSelectsFromMidnight()
    {
        JournalTestData data;
        // This act at 23:59 on 28 February falls one minute before the bound start day of 29
        // February and must be left out. The act at exactly midnight is the first one kept.
        data.addAct(1, QDateTime(QDate(2024, 2, 28), QTime(23, 59)), 0, QStringLiteral("Накануне"));
        const qint64 first = data.addAct(2, QDateTime(QDate(2024, 2, 29), QTime(0, 0)), 0, QStringLiteral("Полночь"));
        const qint64 last = data.addAct(3, QDateTime(QDate(2024, 3, 31), QTime(9, 15)), 1, QStringLiteral("Сегодня"));

        const auto st = JournalPeriod::statement(2, QDate(2024, 3, 31));
        ResultSet set(data.db());
        set.open(st.sql, st.params);
        // Two rows come back, in CreateDate order: the midnight act, then today's act.
        QCOMPARE(set.rowCount(), 2);
        QCOMPARE(set.value(0, QStringLiteral("ID")).toLongLong(), first);
        QCOMPARE(set.value(1, QStringLiteral("ID")).toLongLong(), last);

        // Code 0 has no date bound, so the evening-before act comes back too, which makes three
        // rows.
        const auto all = JournalPeriod::statement(0, QDate(2024, 3, 31));
        set.open(all.sql, all.params);
        QCOMPARE(set.rowCount(), 3);
    }
};

QTEST_GUILESS_MAIN(JournalPeriodTest)
#include "tst_journalperiod.moc"
