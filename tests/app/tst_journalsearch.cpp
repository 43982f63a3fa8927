/*
 * Tests JournalSearch over a ResultSet opened on the whole journal. find takes SearchOptions and a
 * starting row and returns a SearchHit whose row and column are -1 when nothing matches. Five acts
 * are written once in initTestCase, and every find and wrapAround case reads that same set without
 * changing it. cleanupTestCase releases the set before the data it was opened on.
 * sortedAndPostedRows builds its own fifty-act journal because it sorts and appends rows.
 */
#include "JournalTestData.h"
#include "TestEnvironment.h"
#include "app/JournalColumns.h"
#include "app/JournalPeriod.h"
#include "app/JournalSearch.h"
#include "db/Database.h"
#include "db/ResultSet.h"

#include <QTest>

// The two enums must be registered as metatypes to serve as QTest data columns and to be read back
// with QFETCH.
Q_DECLARE_METATYPE(SearchOptions::Match)
Q_DECLARE_METATYPE(SearchOptions::Direction)

class JournalSearchTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestEnvironment::setUp();
        m_data = std::make_unique<JournalTestData>();
        // Fills one JournalTestData::Act field by field. resultVal is the act's state code, and it
        // is shown as a word in the ResultVal column.
        const auto add = [this](int number, const QDateTime& created, int state, const QString& patient,
                                const QString& fromInfo, const QString& doctor) {
            JournalTestData::Act a;
            a.number = number;
            a.created = created;
            a.resultVal = state;
            a.patient = patient;
            a.fromInfo = fromInfo;
            a.doctor = doctor;
            m_data->addAct(a);
        };
        // Rows in journal order: 0..4.
        add(1, QDateTime(QDate(2024, 3, 1), QTime(8, 5)), 0, QStringLiteral("Иванов Иван"),
            QStringLiteral("паспорт 4510"), QStringLiteral("Петров"));
        // Row 1, state 1: its ResultVal text is what the case-insensitive whole-cell search for
        // "опьянение" finds, while the case-sensitive search finds nothing.
        add(2, QDateTime(QDate(2024, 3, 2), QTime(10, 30)), 1, QStringLiteral("Сидоров Пётр"),
            QStringLiteral("водительское удостоверение"), QStringLiteral("Петрова"));
        // Row 2: a lower-case "иванова" is the only patient the case-sensitive search matches.
        // State -1 shows no word, and FromInfo is empty.
        add(3, QDateTime(QDate(2024, 3, 2), QTime(23, 59)), -1, QStringLiteral("иванова Мария"), QString(),
            QStringLiteral("Петров"));
        // Row 3: number 12 separates whole-cell from any-part number matches, state 2 is searched
        // as a stored value, and "паспорт 1234" is the only FromInfo that begins with "паспорт 1".
        add(12, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), 2, QStringLiteral("Кузнецов"),
            QStringLiteral("паспорт 1234"), QStringLiteral("Петрова"));
        // Row 4 repeats row 0's patient and FromInfo, so searches that start after row 0 still
        // have a second match.
        add(21, QDateTime(QDate(2024, 3, 6), QTime(12, 0)), 0, QStringLiteral("Иванов Иван"),
            QStringLiteral("паспорт 4510"), QStringLiteral("Смирнов"));
        m_set = std::make_unique<ResultSet>(m_data->db());
        const auto st = JournalPeriod::statement(0, QDate(2024, 3, 31));
        m_set->open(st.sql, st.params, QStringLiteral("Acts"));
        // The whole-journal statement returns all five acts in CreateDate order, which fixes the
        // row indices 0 to 4 used by every case below.
        QCOMPARE(m_set->rowCount(), 5);
    }

    void cleanupTestCase()
    {
        // The set was opened on m_data's database, so it is released first.
        m_set.reset();
        m_data.reset();
    }

    void find_data()
    {
        using M = SearchOptions::Match;
        using D = SearchOptions::Direction;
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("column");
        QTest::addColumn<SearchOptions::Match>("match");
        QTest::addColumn<SearchOptions::Direction>("direction");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("displayed");
        QTest::addColumn<int>("fromRow");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("foundColumn");

        // A column of -1 searches every column. foundColumn then reports the Journal column where
        // the match was found.
        const int all = -1;
        // The search starts from no row (-1) and goes down, so it begins at row 0, whose "Иванов
        // Иван" contains the pattern when case is ignored.
        QTest::newRow("any part, ignoring case")
            << "иванов" << all << M::AnyPart << D::Down << false << true << -1 << 0 << int(Journal::PatientColumn);
        // When case counts, only row 2's lower-case "иванова" contains "иванов"; rows 0 and 4
        // start with a capital letter.
        QTest::newRow("any part, case counts")
            << "иванов" << all << M::AnyPart << D::Down << true << true << -1 << 2 << int(Journal::PatientColumn);
        // Down starts after the current row: from row 0 the next match is row 2, and row 0 itself
        // is passed over.
        QTest::newRow("down goes on after the current row")
            << "иванов" << all << M::AnyPart << D::Down << false << true << 0 << 2 << int(Journal::PatientColumn);
        // Up from row 4 checks row 3 (Кузнецов), then row 2, which matches.
        QTest::newRow("up from the current row")
            << "иван" << all << M::AnyPart << D::Up << false << true << 4 << 2 << int(Journal::PatientColumn);
        QTest::newRow("up from nowhere starts at the end")
            << "иван" << all << M::AnyPart << D::Up << false << true << -1 << 4 << int(Journal::PatientColumn);
        // All from row 4 wraps past the end and finds Кузнецов at row 3.
        QTest::newRow("all wraps round") << "кузнецов" << all << M::AnyPart << D::All << false << true << 4 << 3
                                         << int(Journal::PatientColumn);
        // Only row 1 matches, so All ends on the current row after one full round and returns it.
        QTest::newRow("all ends on the current row")
            << "сидоров" << all << M::AnyPart << D::All << false << true << 1 << 1 << int(Journal::PatientColumn);
        // A whole-cell match needs the entire text: "Иванов" does not equal "Иванов Иван".
        QTest::newRow("whole cell refuses a part")
            << "Иванов" << all << M::WholeCell << D::Down << false << true << -1 << -1 << -1;
        QTest::newRow("whole cell") << "иванов иван" << all << M::WholeCell << D::Down << false << true << 0 << 4
                                    << int(Journal::PatientColumn);
        // The beginning match looks at the start of each cell: "иванова Мария" begins with
        // "иванова", so "Мария" is not found.
        QTest::newRow("beginning") << "Мария" << all << M::Beginning << D::Down << false << true << -1 << -1 << -1;
        QTest::newRow("beginning of the cell") << "паспорт 1" << all << M::Beginning << D::Down << false << true << -1
                                               << 3 << int(Journal::FromInfoColumn);
        // Restricted to the Patient column, "Петров" is not found, because it appears only among
        // the doctors.
        QTest::newRow("one column only") << "Петров" << int(Journal::PatientColumn) << M::AnyPart << D::Down << false
                                         << true << -1 << -1 << -1;
        // In the doctor column, row 0's "Петров" is not the whole of "Петрова", so the first
        // whole-cell match is row 1.
        QTest::newRow("one column, doctor") << "Петрова" << int(Journal::DoctorNameColumn) << M::WholeCell << D::Down
                                            << false << true << -1 << 1 << int(Journal::DoctorNameColumn);
        // Numbers are compared as their text: "12" matches row 3 as a whole cell.
        QTest::newRow("number, whole") << "12" << int(Journal::NumberColumn) << M::WholeCell << D::Down << false << true
                                       << -1 << 3 << int(Journal::NumberColumn);
        // Starting after row 0, whose number 1 is skipped, the first number containing "1" is 12
        // on row 3.
        QTest::newRow("number, any part") << "1" << int(Journal::NumberColumn) << M::AnyPart << D::Down << false << true
                                          << 0 << 3 << int(Journal::NumberColumn);
        // With displayed text, CreateDate is compared in its shown dd.MM.yyyy hh:mm form, so the
        // full shown minute matches row 1.
        QTest::newRow("shown date and time") << "02.03.2024 10:30" << int(Journal::CreateDateColumn) << M::WholeCell
                                             << D::Down << false << true << -1 << 1 << int(Journal::CreateDateColumn);
        // The shown time "23:59" is part of row 2's date cell, which is found while searching all
        // columns.
        QTest::newRow("shown time") << "23:59" << all << M::AnyPart << D::Down << false << true << -1 << 2
                                    << int(Journal::CreateDateColumn);
        QTest::newRow("shown date, beginning")
            << "05.03" << all << M::Beginning << D::Down << false << true << -1 << 3 << int(Journal::CreateDateColumn);
        QTest::newRow("state word") << "опьянение" << all << M::WholeCell << D::Down << false << true << -1 << 1
                                    << int(Journal::ResultValColumn);
        QTest::newRow("state word, case counts")
            << "опьянение" << all << M::WholeCell << D::Down << true << true << -1 << -1 << -1;
        // Going down from row 0, row 1 shows a different word, row 2 (state -1) shows none and row
        // 3 shows another, so the first cell equal to "Трезв" is row 4, whose state is 0 like row
        // 0.
        QTest::newRow("postponed shows no word") << "Трезв" << int(Journal::ResultValColumn) << M::WholeCell << D::Down
                                                 << false << true << 0 << 4 << int(Journal::ResultValColumn);
        // When displayed text is searched, the raw state code "2" is not what the cell shows, so
        // nothing matches.
        QTest::newRow("state code is not shown text")
            << "2" << int(Journal::ResultValColumn) << M::WholeCell << D::Down << false << true << -1 << -1 << -1;
        // With displayedText false the stored value is compared instead: state 2 is on row 3, and
        // -1 is on row 2 in the next case.
        QTest::newRow("state code as value") << "2" << int(Journal::ResultValColumn) << M::WholeCell << D::Down << false
                                             << false << -1 << 3 << int(Journal::ResultValColumn);
        QTest::newRow("postponed code as value") << "-1" << int(Journal::ResultValColumn) << M::WholeCell << D::Down
                                                 << false << false << -1 << 2 << int(Journal::ResultValColumn);
        // A date alone matches any time on that day. Rows 1 and 2 are both on 2 March, and
        // starting after row 1 gives row 2.
        QTest::newRow("date as value: the whole day")
            << "02.03.2024" << int(Journal::CreateDateColumn) << M::WholeCell << D::Down << false << false << 1 << 2
            << int(Journal::CreateDateColumn);
        // A date with a time matches that minute, so only row 1 (10:30) is found.
        QTest::newRow("date and time as value: that minute")
            << "02.03.2024 10:30" << int(Journal::CreateDateColumn) << M::AnyPart << D::Down << false << false << -1
            << 1 << int(Journal::CreateDateColumn);
        // When stored values are searched, "10:30" does not read as a date, so it matches no
        // CreateDate even as a part.
        QTest::newRow("date as value: a part does not read as a date")
            << "10:30" << int(Journal::CreateDateColumn) << M::AnyPart << D::Down << false << false << -1 << -1 << -1;
        // An empty pattern finds nothing, even with All, which would visit every row.
        QTest::newRow("empty pattern finds nothing")
            << "" << all << M::AnyPart << D::All << false << true << -1 << -1 << -1;
    }

    void find()
    {
        QFETCH(QString, pattern);
        QFETCH(int, column);
        QFETCH(SearchOptions::Match, match);
        QFETCH(SearchOptions::Direction, direction);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, displayed);
        QFETCH(int, fromRow);
        QFETCH(int, row);
        QFETCH(int, foundColumn);

        SearchOptions o;
        o.pattern = pattern;
        o.column = column;
        o.match = match;
        o.direction = direction;
        o.caseSensitive = caseSensitive;
        o.displayedText = displayed;
        // A new JournalSearch is made over the shared set for each case. fromRow is the current
        // row the search starts from.
        const SearchHit hit = JournalSearch(*m_set).find(o, fromRow);
        QCOMPARE(hit.row, row);
        QCOMPARE(hit.column, foundColumn);
    }

    void wrapAround_data()
    {
        using D = SearchOptions::Direction;
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("column");
        QTest::addColumn<SearchOptions::Direction>("direction");
        QTest::addColumn<int>("fromRow");
        QTest::addColumn<int>("row");

        // Rows: 0 Иванов Иван, 1 Сидоров Пётр, 2 иванова Мария, 3 Кузнецов, 4 Иванов Иван (doctor Смирнов).
        const int all = -1;
        const int doctor = Journal::DoctorNameColumn;
        QTest::newRow("down, before the end") << "иванов" << all << D::Down << 0 << 2;
        // Down from the last row wraps to row 0, which is the first match.
        QTest::newRow("down from the last row goes on from the first") << "иванов" << all << D::Down << 4 << 0;
        // From row 3 the search checks row 4, wraps to row 0, then finds Сидоров at row 1.
        QTest::newRow("down past the end to a row above") << "сидоров" << all << D::Down << 3 << 1;
        // No other row matches, so the round ends back on row 3 and returns it.
        QTest::newRow("down, only the current row matches") << "кузнецов" << all << D::Down << 3 << 3;
        QTest::newRow("down from the last row, only it matches") << "смирнов" << all << D::Down << 4 << 4;
        // Starting from no row, down begins at row 0 and reaches Смирнов's act at row 4.
        QTest::newRow("down from nowhere starts at the first row") << "смирнов" << all << D::Down << -1 << 4;
        // From row 4 the doctor column wraps to row 0's "Петров". Any-part matching is the
        // default.
        QTest::newRow("down, one column") << "Петров" << doctor << D::Down << 4 << 0;
        QTest::newRow("down, no row matches") << "Никто" << all << D::Down << 4 << -1;
        QTest::newRow("up, before the beginning") << "иванов" << all << D::Up << 4 << 2;
        // Up from row 0 wraps to the last row.
        QTest::newRow("up from the first row goes on from the last") << "смирнов" << all << D::Up << 0 << 4;
        QTest::newRow("up past the beginning to a row below") << "кузнецов" << all << D::Up << 1 << 3;
        QTest::newRow("up, only the current row matches") << "кузнецов" << all << D::Up << 3 << 3;
        QTest::newRow("up from nowhere starts at the last row") << "сидоров" << all << D::Up << -1 << 1;
        // Up from row 0 wraps to row 4 (Смирнов), then row 3, whose doctor "Петрова" contains the
        // pattern.
        QTest::newRow("up, one column") << "Петрова" << doctor << D::Up << 0 << 3;
        QTest::newRow("up, no row matches") << "Никто" << all << D::Up << 0 << -1;
        QTest::newRow("all from the last row, only it matches") << "смирнов" << all << D::All << 4 << 4;
        QTest::newRow("all, no row matches") << "Никто" << all << D::All << 2 << -1;
    }

    // Every direction goes once round the journal and ends with the current row, so a search finds
    // nothing only when no row matches at all.
    void wrapAround()
    {
        QFETCH(QString, pattern);
        QFETCH(int, column);
        QFETCH(SearchOptions::Direction, direction);
        QFETCH(int, fromRow);
        QFETCH(int, row);

        // Only the pattern, column and direction are set. The cases rely on the defaults matching
        // any part of a cell and ignoring case, because "иванов" finds "Иванов Иван".
        SearchOptions o;
        o.pattern = pattern;
        o.column = column;
        o.direction = direction;
        const SearchHit hit = JournalSearch(*m_set).find(o, fromRow);
        QCOMPARE(hit.row, row);
        // found() must agree with a row of zero or more.
        QCOMPARE(hit.found(), row >= 0);
    }

    // A search works on the rows as currently sorted, and finds acts posted into the set after it opened
    // (their texts are new to the column's pool).
    void sortedAndPostedRows()
    {
        JournalTestData data;
        // There are fifty acts with numbers 1 to 50, and patients cycle through "Пациент 0" to
        // "Пациент 4". "Пациент 3" is first at row 3 (number 4) and last at number 49 (i = 48).
        for (int i = 0; i < 50; ++i)
            data.addAct(i + 1, QDateTime(QDate(2024, 1, 1).addDays(i), QTime(9, 0)), 0,
                        QStringLiteral("Пациент %1").arg(i % 5));
        ResultSet set(data.db());
        const auto st = JournalPeriod::statement(0, QDate(2024, 3, 31));
        set.open(st.sql, st.params, QStringLiteral("Acts"));

        SearchOptions o;
        o.pattern = QStringLiteral("Пациент 3");
        o.match = SearchOptions::Match::WholeCell;
        // One JournalSearch object is reused across the sort and the post, so it must read the
        // set's current rows rather than a copy taken at construction.
        JournalSearch search(set);
        QCOMPARE(search.find(o, -1).row, 3);
        // Sorting on Number with true puts the largest number first, so the first match becomes
        // number 49.
        set.sort({ { set.columnIndex(QStringLiteral("Number")), true } });
        const SearchHit hit = search.find(o, -1);
        QCOMPARE(set.value(hit.row, QStringLiteral("Number")).toInt(), 49);

        o.pattern = QStringLiteral("Новенький");
        // The text is not yet in the set, so nothing is found before the new row is posted.
        QVERIFY(!search.find(o, -1).found());
        set.append();
        set.setValue(QStringLiteral("Patient"), QStringLiteral("Новенький"));
        set.setValue(QStringLiteral("CreateDate"), QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
        set.post();
        // The posted row, the 51st, is found at index 50.
        QCOMPARE(search.find(o, -1).row, 50);
    }

private:
    std::unique_ptr<JournalTestData> m_data;
    std::unique_ptr<ResultSet> m_set;
};

QTEST_GUILESS_MAIN(JournalSearchTest)
#include "tst_journalsearch.moc"
