// The in-memory result set behind the journal: sorting without a new query, locating and bookmarks,
// posting changes to the database, and the notifications views rely on; on an SQLite file and on the
// PostgreSQL server alike.
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/ResultSet.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One act for init() to insert. patient is a QVariant so one act can have a NULL name, and state
// goes into ResultVal.
struct Act
{
    int number;
    QDateTime created;
    QVariant patient;
    int state;
};

// Acts 1 and 2 share the same CreateDate, so ID decides their order.
const QString JournalSql = QStringLiteral("SELECT * FROM Acts\nORDER BY CreateDate, ID");

// Turns a UTF-8 literal into a QString for data rows that hold Cyrillic text.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

// initTestCase_data adds one row per engine, so every slot runs once on each engine. init() builds
// a new database for each slot.
class TestResultSet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDb::addEngines(); }
    void initTestCase();
    void init();
    void cleanup();

    void opensEveryRowInStatementOrder();
    void sortsByOneOrSeveralColumns_data();
    void sortsByOneOrSeveralColumns();
    void sortKeepsCurrentActAndBookmarksFollowOrder();
    void locateById();
    void appendPostsNewRowAndMakesItCurrent();
    void editPostsChangedColumnsOnly();
    void cancelDiscardsAndFailedPostKeepsTheChange();
    void removeDeletesRow();
    void notifiesMovesButNotWhileFrozen();
    void rolledBackPostsLeaveTheDatabaseUnchanged();
    void boundStartDateSelectsFromMidnight();
    void cachedUpdatesWriteOnlyWhenApplied();
    void cachedUpdatesRefuseRowsChangedElsewhere_data();
    void cachedUpdatesRefuseRowsChangedElsewhere();

private:
    QList<int> numbers() const;
    // Destroyed in reverse order by cleanup(): the result set first, then its connection, then the
    // database they use.
    std::unique_ptr<TestDb::Fresh> m_fresh;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<ResultSet> m_set;
};

void TestResultSet::initTestCase()
{
    TestEnvironment::setUp();
}

void TestResultSet::init()
{
    TestDb::fetchGlobalEngine();
    m_fresh = std::make_unique<TestDb::Fresh>();
    QVERIFY(m_fresh->create());
    m_db = std::make_unique<Database>();
    QVERIFY(m_fresh->open(*m_db));
    // IDs are handed out in insertion order, so each act's ID equals its Number. Acts 1 and 2 tie
    // on time, act 3 has no patient, act 4 is the earliest, and the names mix case and Ё to
    // exercise text sorting.
    const Act acts[] = {
        { 1, QDateTime(QDate(2024, 1, 5), QTime(9, 0)), QStringLiteral("Яковлев Пётр"), 0 },
        { 2, QDateTime(QDate(2024, 1, 5), QTime(9, 0)), QStringLiteral("абрамова Анна"), 1 },
        { 3, QDateTime(QDate(2024, 2, 29), QTime(23, 59)), QVariant(), -1 },
        { 4, QDateTime(QDate(2023, 12, 31), QTime(0, 0)), QStringLiteral("Ёлкин Иван"), 2 },
        { 5, QDateTime(QDate(2024, 3, 1), QTime(0, 0)), QStringLiteral("Борисов Борис"), 0 },
    };
    for (const Act& a : acts)
        m_db->exec(QStringLiteral("INSERT INTO Acts (Number, CreateDate, Patient, ResultVal) VALUES (?,?,?,?)"),
                   { a.number, a.created, a.patient, a.state });
    m_set = std::make_unique<ResultSet>(*m_db);
    // The table name tells the set where posted changes are written.
    m_set->open(JournalSql, {}, QStringLiteral("Acts"));
}

void TestResultSet::cleanup()
{
    m_set.reset();
    m_db.reset();
    m_fresh.reset();
}

// Number of each row in the set's current order.
QList<int> TestResultSet::numbers() const
{
    QList<int> result;
    for (int r = 0; r < m_set->rowCount(); ++r)
        result.append(m_set->value(r, QStringLiteral("Number")).toInt());
    return result;
}

// Statement order traced: act 4 (2023-12-31), acts 1 and 2 (same time, by ID), act 3 (29 Feb), act
// 5 (1 Mar). The current row starts at 0.
void TestResultSet::opensEveryRowInStatementOrder()
{
    QCOMPARE(m_set->rowCount(), 5);
    QCOMPARE(numbers(), (QList<int>{ 4, 1, 2, 3, 5 }));
    QCOMPARE(m_set->columnCount(), 37);
    QCOMPARE(m_set->columnIndex(QStringLiteral("resultval")), m_set->columnIndex(QStringLiteral("ResultVal")));
    QCOMPARE(m_set->value(0, QStringLiteral("CreateDate")).toDateTime(), QDateTime(QDate(2023, 12, 31), QTime(0, 0)));
    QVERIFY(!m_set->value(3, QStringLiteral("Patient")).isValid()); // NULL
    QCOMPARE(m_set->value(0, QStringLiteral("ResultVal")).toInt(), 2);
    QCOMPARE(m_set->currentRow(), 0);
}

void TestResultSet::sortsByOneOrSeveralColumns_data()
{
    QTest::addColumn<QStringList>("columns"); // a leading '-' sorts that column descending
    QTest::addColumn<QList<int>>("expected");
    // Text sorts alphabetically without regard to case; Ё sits with Е, not after Я; NULL first.
    QTest::newRow("text ascending") << QStringList{ QStringLiteral("Patient") } << QList<int>{ 3, 2, 5, 4, 1 };
    QTest::newRow("text descending") << QStringList{ QStringLiteral("-Patient") } << QList<int>{ 1, 4, 5, 2, 3 };
    // 1 March (5), 29 February (3), then acts 1 and 2, which tie and keep their statement order,
    // then act 4.
    QTest::newRow("date descending, ties in statement order")
        << QStringList{ QStringLiteral("-CreateDate") } << QList<int>{ 5, 3, 1, 2, 4 };
    // ResultVal -1 (3); 0 with Number descending (5, then 1); 1 (2); 2 (4).
    QTest::newRow("state then number descending")
        << QStringList{ QStringLiteral("ResultVal"), QStringLiteral("-Number") } << QList<int>{ 3, 5, 1, 2, 4 };
    QTest::newRow("no keys: statement order") << QStringList{} << QList<int>{ 4, 1, 2, 3, 5 };
}

// Each key pairs a column index with a descending flag. sortKeys() must give back exactly the keys
// passed.
void TestResultSet::sortsByOneOrSeveralColumns()
{
    QFETCH(QStringList, columns);
    QFETCH(QList<int>, expected);
    // Start from another order so the result cannot depend on the previous one.
    m_set->sort({ { m_set->columnIndex(QStringLiteral("Number")), true } });
    QVector<SortKey> keys;
    for (QString c : columns) {
        const bool descending = c.startsWith(QLatin1Char('-'));
        if (descending)
            c.remove(0, 1);
        keys.append({ m_set->columnIndex(c), descending });
    }
    m_set->sort(keys);
    QCOMPARE(numbers(), expected);
    QCOMPARE(m_set->sortKeys(), keys);
}

// Bookmarks taken at rows 0 and 4 in statement order point at acts 4 and 5. They are compared by
// where those acts stand in the current order, not by the rows they were taken at.
void TestResultSet::sortKeepsCurrentActAndBookmarksFollowOrder()
{
    QVERIFY(m_set->locateId(2)); // act number 2
    const Bookmark first = m_set->bookmark(0); // number 4
    const Bookmark last = m_set->bookmark(4); // number 5
    QCOMPARE(m_set->compareBookmarks(first, last), -1);

    // Sorting by Number ascending keeps act 2 current, which now sits at row 1.
    m_set->sort({ { m_set->columnIndex(QStringLiteral("Number")), false } });
    QCOMPARE(m_set->fieldValue(QStringLiteral("Number")).toInt(), 2);
    QCOMPARE(m_set->currentRow(), 1);
    // In number order 4 still comes before 5; reversed, after it.
    QCOMPARE(m_set->compareBookmarks(first, last), -1);
    m_set->sort({ { m_set->columnIndex(QStringLiteral("Number")), true } });
    QCOMPARE(m_set->compareBookmarks(first, last), 1);
    QCOMPARE(m_set->compareBookmarks(first, first), 0);
    // gotoBookmark finds act 4 again wherever the sort has put it.
    QVERIFY(m_set->gotoBookmark(first));
    QCOMPARE(m_set->fieldValue(QStringLiteral("Number")).toInt(), 4);
}

// Finds an act by ID. A failed locate leaves the current row where it was.
void TestResultSet::locateById()
{
    QVERIFY(m_set->locateId(5));
    QCOMPARE(m_set->fieldValue(QStringLiteral("Number")).toInt(), 5);
    const int row = m_set->currentRow();
    QVERIFY(!m_set->locateId(777));
    QCOMPARE(m_set->currentRow(), row);
}

// While appending, the new row is not counted. After post() it is added at the end, row 5, not at
// its place in the Patient sort, and it takes ID 6 from the database, after IDs 1 to 5.
void TestResultSet::appendPostsNewRowAndMakesItCurrent()
{
    QSignalSpy posted(m_set.get(), &ResultSet::afterPost);
    QSignalSpy inserted(m_set.get(), &ResultSet::rowInserted);
    m_set->sort({ { m_set->columnIndex(QStringLiteral("Patient")), false } });
    m_set->append();
    m_set->setValue(QStringLiteral("Number"), 6);
    m_set->setValue(QStringLiteral("patient"), QStringLiteral("Новиков Н. Н."));
    m_set->setValue(QStringLiteral("CreateDate"), QDateTime(QDate(2024, 3, 2), QTime(14, 30)));
    m_set->setValue(QStringLiteral("ResultVal"), -1);
    QCOMPARE(m_set->rowCount(), 5); // not in the set before it is posted
    m_set->post();

    QCOMPARE(m_set->rowCount(), 6);
    QCOMPARE(m_set->currentRow(), 5);
    QCOMPARE(posted.count(), 1);
    QCOMPARE(inserted.count(), 1);
    const qint64 id = m_set->fieldValue(QStringLiteral("ID")).toLongLong();
    QCOMPARE(id, 6);
    Query q(*m_db);
    q.setSql(QStringLiteral("SELECT * FROM Acts WHERE ID=?"), { id });
    q.open();
    QCOMPARE(q.asString(QStringLiteral("Patient")), QStringLiteral("Новиков Н. Н."));
    QCOMPARE(q.asDateTime(QStringLiteral("CreateDate")), QDateTime(QDate(2024, 3, 2), QTime(14, 30)));
    QCOMPARE(m_set->fieldValue(QStringLiteral("CreateDate")).toDateTime(), QDateTime(QDate(2024, 3, 2), QTime(14, 30)));
    // A re-sort takes the new row in like any other.
    m_set->sort({ { m_set->columnIndex(QStringLiteral("Patient")), false } });
    QCOMPARE(numbers(), (QList<int>{ 3, 2, 5, 4, 6, 1 }));
    QCOMPARE(m_set->fieldValue(QStringLiteral("Number")).toInt(), 6);
}

// The Reason change is made after the set loaded act 3. Because post() writes only Result and
// ResultVal, Reason keeps the other writer's text, and only act 3 gets a Result.
void TestResultSet::editPostsChangedColumnsOnly()
{
    QVERIFY(m_set->locateId(3));
    // Another workstation changed a column this window does not touch.
    m_db->exec(QStringLiteral("UPDATE Acts SET Reason=? WHERE ID=3"), { QStringLiteral("Протокол") });
    m_set->edit();
    m_set->setValue(QStringLiteral("Result"), QStringLiteral("Трезв"));
    m_set->setValue(QStringLiteral("ResultVal"), 0);
    QCOMPARE(m_set->fieldValue(QStringLiteral("ResultVal")).toInt(), 0);
    m_set->post();
    QCOMPARE(m_set->state(), ResultSet::State::Browse);
    QCOMPARE(m_set->fieldValue(QStringLiteral("Result")).toString(), QStringLiteral("Трезв"));

    Query q(*m_db);
    q.setSql(QStringLiteral("SELECT * FROM Acts WHERE ID=3"));
    q.open();
    QCOMPARE(q.asString(QStringLiteral("Result")), QStringLiteral("Трезв"));
    QCOMPARE(q.asInteger(QStringLiteral("ResultVal")), 0);
    QCOMPARE(q.asString(QStringLiteral("Reason")), QStringLiteral("Протокол"));
    q.setSql(QStringLiteral("SELECT count(*) AS N FROM Acts WHERE Result IS NOT NULL"));
    q.open();
    QCOMPARE(q.asInteger(QStringLiteral("N")), 1);
}

// cancel() restores the loaded value.
void TestResultSet::cancelDiscardsAndFailedPostKeepsTheChange()
{
    QVERIFY(m_set->locateId(1));
    m_set->edit();
    m_set->setValue(QStringLiteral("Patient"), QStringLiteral("Другой"));
    m_set->cancel();
    QCOMPARE(m_set->fieldValue(QStringLiteral("Patient")).toString(), QStringLiteral("Яковлев Пётр"));

    // The row went away underneath: the post is refused and nothing else is overwritten.
    m_db->exec(QStringLiteral("DELETE FROM Acts WHERE ID=1"));
    m_set->edit();
    m_set->setValue(QStringLiteral("Patient"), QStringLiteral("Другой"));
    QVERIFY_THROWS_EXCEPTION(DbError, m_set->post());
    QCOMPARE(m_set->state(), ResultSet::State::Edit);
    QCOMPARE(m_set->fieldValue(QStringLiteral("Patient")).toString(), QStringLiteral("Другой"));
    m_set->cancel();
    Query q(*m_db);
    q.setSql(QStringLiteral("SELECT count(*) AS N FROM Acts WHERE Patient=?"), { QStringLiteral("Другой") });
    q.open();
    QCOMPARE(q.asInteger(QStringLiteral("N")), 0);

    // After cancel() the set is back in Browse, and setting a value without edit() or append()
    // throws.
    QVERIFY_THROWS_EXCEPTION(DbError, m_set->setValue(QStringLiteral("Patient"), QStringLiteral("x")));
}

// Removing act 2 deletes it from the database and the set. The act that followed it, act 3,
// becomes current.
void TestResultSet::removeDeletesRow()
{
    QVERIFY(m_set->locateId(2));
    QSignalSpy removed(m_set.get(), &ResultSet::rowRemoved);
    m_set->remove();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(numbers(), (QList<int>{ 4, 1, 3, 5 }));
    QCOMPARE(m_set->fieldValue(QStringLiteral("Number")).toInt(), 3);
    QCOMPARE(m_set->findId(2), -1);
    Query q(*m_db);
    q.setSql(QStringLiteral("SELECT count(*) AS N FROM Acts"));
    q.open();
    QCOMPARE(q.asInteger(QStringLiteral("N")), 4);
}

// last() goes to row 4 and prior() to row 3. Each move emits the new row index as the first signal
// argument.
void TestResultSet::notifiesMovesButNotWhileFrozen()
{
    QSignalSpy moved(m_set.get(), &ResultSet::currentRowChanged);
    m_set->last();
    m_set->prior();
    QCOMPARE(moved.count(), 2);
    QCOMPARE(moved.last().first().toInt(), 3);

    // A report walks the rows with the views frozen and comes back: no notification at all.
    moved.clear();
    m_set->disableControls();
    // Walks past the last row, then returns to row 3, where the set stood when frozen.
    for (m_set->first(); !m_set->eof(); m_set->next()) { }
    QVERIFY(m_set->eof());
    m_set->setCurrentRow(3);
    m_set->enableControls();
    QCOMPARE(moved.count(), 0);

    // Frozen, moved and left elsewhere: one notification when unfrozen.
    m_set->disableControls();
    m_set->disableControls();
    m_set->first();
    m_set->enableControls();
    QCOMPARE(moved.count(), 0);
    m_set->enableControls();
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.last().first().toInt(), 0);
}

// Posts run inside the connection's open transaction, so the rollback undoes both the insert and
// the edit. A new set reads the database and sees 5 rows and act 4's original name.
void TestResultSet::rolledBackPostsLeaveTheDatabaseUnchanged()
{
    m_db->beginTransaction();
    m_set->append();
    m_set->setValue(QStringLiteral("Number"), 99);
    m_set->post();
    QVERIFY(m_set->locateId(4));
    m_set->edit();
    m_set->setValue(QStringLiteral("Patient"), QStringLiteral("Изменён"));
    m_set->post();
    m_db->rollback();

    ResultSet fresh(*m_db);
    fresh.open(JournalSql, {}, QStringLiteral("Acts"));
    QCOMPARE(fresh.rowCount(), 5);
    QVERIFY(fresh.locateId(4));
    QCOMPARE(fresh.fieldValue(QStringLiteral("Patient")).toString(), QStringLiteral("Ёлкин Иван"));
}

// The bound date reaches act 3 at 23:59 on 29 February and act 5 on 1 March. It is compared from
// midnight of that day, so it yields 2 rows, act 3 first.
void TestResultSet::boundStartDateSelectsFromMidnight()
{
    ResultSet set(*m_db);
    set.open(QStringLiteral("SELECT * FROM Acts WHERE CreateDate>=?\nORDER BY CreateDate, ID"), { QDate(2024, 2, 29) });
    QCOMPARE(set.rowCount(), 2);
    QCOMPARE(set.value(0, QStringLiteral("Number")).toInt(), 3);
}

// With cached updates the changes stay in memory, another connection writes meanwhile, and applyUpdates()
// writes them inside the caller's transaction; a new row's provisional ID becomes the database's.
void TestResultSet::cachedUpdatesWriteOnlyWhenApplied()
{
    // The set is closed before cached updates are switched on and reopened afterwards.
    m_set->close();
    m_set->setCachedUpdates(true);
    m_set->open(JournalSql, {}, QStringLiteral("Acts"));
    // Returns a marker text when no act has that number, so a removed act can be told apart from a
    // NULL patient.
    const auto patientOf = [this](int number) {
        QSqlQuery q = m_db->run(QStringLiteral("SELECT Patient FROM Acts WHERE Number=?"), { number });
        return q.next() ? q.value(0) : QVariant(QStringLiteral("(no act)"));
    };
    const auto count = [this] {
        QSqlQuery q = m_db->run(QStringLiteral("SELECT COUNT(*) FROM Acts"));
        return q.next() ? q.value(0).toInt() : -1;
    };

    // Queues, in memory only, an edit of act 1, removal of act 2, and a new act 6 that gets a
    // provisional ID below -1 and is edited again. Act 7 is appended and then removed before
    // anything is written, so it never reaches the database.
    QVERIFY(m_set->locateId(1));
    m_set->edit();
    m_set->setValue(QStringLiteral("Patient"), QStringLiteral("Новый"));
    m_set->post();
    QVERIFY(m_set->locateId(2));
    m_set->remove();
    m_set->append();
    m_set->setValue(QStringLiteral("Number"), 6);
    m_set->setValue(QStringLiteral("Patient"), QStringLiteral("Шестой"));
    m_set->post();
    const qint64 provisional = m_set->fieldValue(QStringLiteral("ID")).toLongLong();
    QVERIFY(provisional < -1);
    m_set->edit();
    m_set->setValue(QStringLiteral("Patient"), QStringLiteral("Шестой Ш."));
    m_set->post();
    m_set->append();
    m_set->setValue(QStringLiteral("Number"), 7);
    m_set->post();
    m_set->remove(); // never written
    QCOMPARE(numbers(), (QList<int>{ 4, 1, 3, 5, 6 }));
    QVERIFY(m_set->hasPendingUpdates());

    // Nothing written yet, and nothing held: another connection writes at once.
    QCOMPARE(count(), 5);
    QCOMPARE(patientOf(1).toString(), QStringLiteral("Яковлев Пётр"));
    Database other(QStringLiteral("other-connection"));
    QVERIFY(m_fresh->open(other));
    QCOMPARE(other.exec(QStringLiteral("UPDATE Acts SET ResultVal=2 WHERE Number=5")), 1);

    // applyUpdates() writes inside the caller's write transaction and returns a map from
    // provisional to database ID for each new row written; only act 6 qualifies. After commit,
    // acceptUpdates() clears the pending state and swaps in the real ID. The count stays 5 (5,
    // minus 1, plus 1).
    m_db->beginWriteTransaction();
    const QHash<qint64, qint64> ids = m_set->applyUpdates();
    m_db->commit();
    m_set->acceptUpdates(ids);
    QVERIFY(!m_set->hasPendingUpdates());
    QCOMPARE(ids.size(), 1);
    QSqlQuery q = m_db->run(QStringLiteral("SELECT ID FROM Acts WHERE Number=6"));
    QVERIFY(q.next());
    QCOMPARE(ids.value(provisional), q.value(0).toLongLong());
    QCOMPARE(m_set->findId(q.value(0).toLongLong()), 4);
    QCOMPARE(count(), 5);
    QCOMPARE(patientOf(1).toString(), QStringLiteral("Новый"));
    QCOMPARE(patientOf(2).toString(), QStringLiteral("(no act)"));
    QCOMPARE(patientOf(6).toString(), QStringLiteral("Шестой Ш."));
    QCOMPARE(patientOf(7).toString(), QStringLiteral("(no act)"));
}

// A row changed or removed in the set that another connection changed or deleted meanwhile stops the
// write with Conflict before anything of it is written; a row the set left alone does not.
void TestResultSet::cachedUpdatesRefuseRowsChangedElsewhere_data()
{
    // removeHere chooses whether act 1 is removed or edited in the set. elsewhere is run on a
    // second connection before writing. The last row changes act 2, which the set left alone.
    QTest::addColumn<bool>("removeHere");
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<bool>("conflict");
    QTest::newRow("edited, changed elsewhere") << false << S("UPDATE Acts SET ResultVal=9 WHERE Number=1") << true;
    QTest::newRow("edited, deleted elsewhere") << false << S("DELETE FROM Acts WHERE Number=1") << true;
    QTest::newRow("removed, changed elsewhere") << true << S("UPDATE Acts SET Patient='Другой' WHERE Number=1") << true;
    QTest::newRow("edited, another row changed") << false << S("UPDATE Acts SET ResultVal=9 WHERE Number=2") << false;
}

// The set queues a new act 6, an edit of act 3, and a change to act 1 before the other connection
// runs its statement.
void TestResultSet::cachedUpdatesRefuseRowsChangedElsewhere()
{
    QFETCH(bool, removeHere);
    QFETCH(QString, elsewhere);
    QFETCH(bool, conflict);
    m_set->close();
    m_set->setCachedUpdates(true);
    m_set->open(JournalSql, {}, QStringLiteral("Acts"));
    // A new row and an edit of another act go with the refused one.
    m_set->append();
    m_set->setValue(QStringLiteral("Number"), 6);
    m_set->post();
    QVERIFY(m_set->locateId(3));
    m_set->edit();
    m_set->setValue(QStringLiteral("Patient"), QStringLiteral("Третий"));
    m_set->post();
    QVERIFY(m_set->locateId(1));
    if (removeHere) {
        m_set->remove();
    } else {
        m_set->edit();
        m_set->setValue(QStringLiteral("Patient"), QStringLiteral("Новый"));
        m_set->post();
    }
    Database other(QStringLiteral("other-connection"));
    QVERIFY(m_fresh->open(other));
    other.exec(elsewhere);
    // Lists every act as Number/Patient/ResultVal, so any write between two snapshots shows up as
    // a difference.
    const auto snapshot = [this] {
        QStringList rows;
        QSqlQuery q = m_db->run(QStringLiteral("SELECT Number, Patient, ResultVal FROM Acts ORDER BY Number"));
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString() + QLatin1Char('/')
                    + q.value(2).toString();
        return rows;
    };
    const QStringList before = snapshot();

    // On Conflict the caller rolls back itself. Either way no transaction may be left open.
    m_db->beginWriteTransaction();
    bool refused = false;
    try {
        m_set->acceptUpdates(m_set->applyUpdates());
        m_db->commit();
    } catch (const ResultSet::Conflict&) {
        refused = true;
        m_db->rollback();
    }
    QCOMPARE(refused, conflict);
    QVERIFY(!m_db->inTransaction());
    if (conflict) {
        // Refused: the database is exactly as before, act 6 and the act 3 edit included, and the
        // changes stay pending for another attempt.
        QCOMPARE(snapshot(), before);
        QVERIFY(m_set->hasPendingUpdates());
    } else {
        // Accepted: 5 acts plus the new one, with act 1's new name beside its original ResultVal
        // of 0.
        QCOMPARE(snapshot().size(), 6);
        QVERIFY(snapshot().contains(S("1/Новый/0")));
        QVERIFY(snapshot().contains(S("3/Третий/-1")));
    }
}

QTEST_GUILESS_MAIN(TestResultSet)
#include "tst_resultset.moc"
