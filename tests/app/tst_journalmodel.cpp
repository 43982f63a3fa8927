/*
 * Checks the model that turns an opened ResultSet of acts into journal grid cells. It covers
 * titles and fields, the colours and words for each state, displayed text and alignment, and the
 * model contract while the set is sorted, edited and closed. It also covers ticked rows kept as
 * bookmarks, the sort markers in the header, and the click rule that changes them. Each case
 * builds its own JournalTestData database, wraps it in a ResultSet and a JournalModel, and opens
 * the set only after the model exists, so the model follows the set from the start.
 */
#include "JournalTestData.h"
#include "TestEnvironment.h"
#include "app/JournalModel.h"
#include "app/JournalPeriod.h"
#include "app/JournalSort.h"
#include "db/Database.h"
#include "db/ResultSet.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

// Lets SortMarkers travel through QTest data columns, which QFETCH needs in clickSortMarker.
Q_DECLARE_METATYPE(SortMarkers)

namespace {

// Acts default to noon, so a test that gives only a day still gets a fixed time.
QDateTime at(int y, int m, int d, int h = 12, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

void openAll(ResultSet& set)
{
    // Uses the journal's own statement for period code 0, dated 31 March 2024. Every case below
    // counts on it returning all the acts it added in March 2024.
    const auto st = JournalPeriod::statement(0, QDate(2024, 3, 31));
    set.open(st.sql, st.params, QStringLiteral("Acts"));
}

} // namespace

class JournalModelTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TestEnvironment::setUp(); }

    void titlesAndFields()
    {
        JournalTestData data;
        ResultSet set(data.db());
        JournalModel model(set);
        // Nine columns: the eight titled journal columns plus the indicator, whose title is empty.
        QCOMPARE(model.columnCount(), 9);
        const QStringList titles = { QStringLiteral("Номер"),
                                     QStringLiteral("Дата и время"),
                                     QStringLiteral("Освидетельствуемый"),
                                     QStringLiteral("Дата рождения"),
                                     QStringLiteral("Основания для освидетельствования"),
                                     QStringLiteral("Заключение"),
                                     QStringLiteral("Состояние"),
                                     QStringLiteral("Мед. работник") };
        QCOMPARE(model.headerData(JournalModel::IndicatorColumn, Qt::Horizontal).toString(), QString());
        // Titles are looked up through modelColumn, so the check does not depend on where the
        // indicator sits.
        for (int c = 0; c < titles.size(); ++c)
            QCOMPARE(model.headerData(JournalModel::modelColumn(c), Qt::Horizontal).toString(), titles.at(c));
        // The grid spells the birthday column its own way; it still finds the Acts column.
        QCOMPARE(Journal::columns().at(Journal::BirthdayColumn).field, QStringLiteral("BirthDay"));
        openAll(set);
        // A negative result would mean the grid's birthday column matched no column of the open
        // set.
        QVERIFY(model.resultSetColumn(Journal::BirthdayColumn) >= 0);
    }

    // Every cell of a row takes the look of the act's state; the indicator keeps its own.
    void rowLook_data()
    {
        QTest::addColumn<int>("resultVal");
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QString>("word");
        // Postponed (-1) colours only the background, and the three decided states colour only the
        // text. An unknown code such as 5 gets no colour and no word. A default QColor stands for
        // "no colour", which is what value<QColor>() yields for an unset role.
        QTest::newRow("postponed") << -1 << QColor() << QColor(255, 253, 150) << QString();
        QTest::newRow("sober") << 0 << QColor(0, 128, 0) << QColor() << QStringLiteral("Трезв");
        QTest::newRow("intoxicated") << 1 << QColor(255, 0, 0) << QColor() << QStringLiteral("Опьянение");
        QTest::newRow("refusal") << 2 << QColor(0, 0, 255) << QColor() << QStringLiteral("Отказ");
        QTest::newRow("unknown code") << 5 << QColor() << QColor() << QString();
    }

    void rowLook()
    {
        QFETCH(int, resultVal);
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        QFETCH(QString, word);

        JournalTestData data;
        data.addAct(7, at(2024, 3, 2, 10, 30), resultVal, QStringLiteral("Иванов"));
        ResultSet set(data.db());
        JournalModel model(set);
        openAll(set);
        QCOMPARE(model.rowCount(), 1);
        // Every journal column must carry the row's colours, not just the state column.
        for (int c = 0; c < Journal::ColumnCount; ++c) {
            const QModelIndex cell = model.index(0, JournalModel::modelColumn(c));
            QCOMPARE(cell.data(Qt::ForegroundRole).value<QColor>(), foreground);
            QCOMPARE(cell.data(Qt::BackgroundRole).value<QColor>(), background);
        }
        QCOMPARE(model.index(0, JournalModel::modelColumn(Journal::ResultValColumn)).data().toString(), word);
        // The indicator answers no background at all, whatever the act's state.
        QVERIFY(!model.index(0, JournalModel::IndicatorColumn).data(Qt::BackgroundRole).isValid());
    }

    void displayedText()
    {
        JournalTestData data;
        JournalTestData::Act act;
        act.number = 15;
        act.created = at(2024, 3, 2, 7, 5);
        act.resultVal = 1;
        act.patient = QStringLiteral("Сидоров Пётр Ильич");
        // Birthday is free text, so the cell must show it exactly as stored.
        act.birthday = QStringLiteral("1980 г.р.");
        // The line break must come back unchanged in the cell.
        act.fromInfo = QStringLiteral("паспорт\nсерия 1234");
        act.result = QStringLiteral("Установлено состояние опьянения");
        act.doctor = QStringLiteral("Петрова А. В.");
        data.addAct(act);
        ResultSet set(data.db());
        JournalModel model(set);
        openAll(set);

        const auto text
            = [&](int column) { return model.index(0, JournalModel::modelColumn(column)).data().toString(); };
        QCOMPARE(text(Journal::NumberColumn), QStringLiteral("15"));
        // The locale's short date, then hours and minutes with two digits each.
        const QString expectedDate = QLocale().toString(QDate(2024, 3, 2), QLocale().dateFormat(QLocale::ShortFormat))
            + QStringLiteral(" 07:05");
        QCOMPARE(text(Journal::CreateDateColumn), expectedDate);
        QCOMPARE(text(Journal::CreateDateColumn), QStringLiteral("02.03.2024 07:05")); // the tests' Russian locale
        // The grid's own formatter must give the same text as the model cell.
        QCOMPARE(Journal::DateTimeText().text(at(2024, 3, 2, 7, 5)), expectedDate);
        QCOMPARE(text(Journal::PatientColumn), act.patient);
        QCOMPARE(text(Journal::BirthdayColumn), act.birthday);
        QCOMPARE(text(Journal::FromInfoColumn), act.fromInfo);
        QCOMPARE(text(Journal::ResultColumn), act.result);
        QCOMPARE(text(Journal::ResultValColumn), QStringLiteral("Опьянение"));
        QCOMPARE(text(Journal::DoctorNameColumn), act.doctor);

        const auto alignment = [&](int column) {
            return Qt::Alignment(model.index(0, JournalModel::modelColumn(column)).data(Qt::TextAlignmentRole).toInt());
        };
        QVERIFY(alignment(Journal::NumberColumn) & Qt::AlignRight);
        QVERIFY(alignment(Journal::ResultValColumn) & Qt::AlignLeft);
        // Cells are read-only. Only the indicator is changed, through its check box.
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
    }

    // The model follows the set through opening, sorting, posting and closing without breaking its contract.
    void modelContract()
    {
        JournalTestData data;
        // i % 3 - 1 cycles the states -1, 0, 1, -1, 0 over acts 1 to 5, dated 1 to 5 March.
        for (int i = 0; i < 5; ++i)
            data.addAct(i + 1, at(2024, 3, 1 + i), i % 3 - 1, QStringLiteral("Пациент %1").arg(i));
        ResultSet set(data.db());
        JournalModel model(set);
        // From here on the tester checks every signal the model emits and fails the test on any
        // broken rule.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        openAll(set);
        QCOMPARE(model.rowCount(), 5);
        // With true, "Пациент 4" comes first among "Пациент 0" to "Пациент 4", so true here means
        // descending.
        set.sort({ { set.columnIndex(QStringLiteral("Patient")), true } });
        QCOMPARE(model.index(0, JournalModel::modelColumn(Journal::PatientColumn)).data().toString(),
                 QStringLiteral("Пациент 4"));
        // The posted row appears at the end, row 5, not in its sorted place.
        set.append();
        set.setValue(QStringLiteral("Number"), 6);
        set.setValue(QStringLiteral("Patient"), QStringLiteral("Новый"));
        set.setValue(QStringLiteral("CreateDate"), at(2024, 3, 30));
        set.setValue(QStringLiteral("ResultVal"), -1);
        set.post();
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.index(5, JournalModel::modelColumn(Journal::PatientColumn)).data().toString(),
                 QStringLiteral("Новый"));
        // Row 0 is now "Пациент 4", which is sober (4 % 3 - 1 = 0). The edit makes it a refusal
        // (2), and the cell must follow.
        set.locateId(set.value(0, QStringLiteral("ID")).toLongLong());
        set.edit();
        set.setValue(QStringLiteral("ResultVal"), 2);
        set.post();
        QCOMPARE(model.index(0, JournalModel::modelColumn(Journal::ResultValColumn)).data().toString(),
                 QStringLiteral("Отказ"));
        set.close();
        // Closing must empty the model rather than leave stale rows.
        QCOMPARE(model.rowCount(), 0);
    }

    // Ticked rows are bookmarks: they stay on their acts when rows are added, come back in the order
    // shown, and go when the set is reopened or sorted.
    void checkBoxSelection()
    {
        JournalTestData data;
        for (int i = 0; i < 4; ++i)
            data.addAct(i + 1, at(2024, 3, 1 + i), 0, QStringLiteral("Пациент %1").arg(i));
        ResultSet set(data.db());
        JournalModel model(set);
        openAll(set);
        // The spy starts after opening, so it counts only tick changes.
        QSignalSpy changed(&model, &JournalModel::selectionChanged);

        const QModelIndex third = model.index(2, JournalModel::IndicatorColumn);
        const QModelIndex first = model.index(0, JournalModel::IndicatorColumn);
        QVERIFY(model.flags(third) & Qt::ItemIsUserCheckable);
        QVERIFY(model.setData(third, Qt::Checked, Qt::CheckStateRole));
        QVERIFY(model.setData(first, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(third.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model.index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(model.selectedCount(), 2);
        // Each tick sends exactly one selectionChanged.
        QCOMPARE(changed.count(), 2);
        // Bookmarks come back in row order, first before third, even though the third row was
        // ticked first.
        QCOMPARE(model.selectedBookmarks(), (QVector<Bookmark>{ set.bookmark(0), set.bookmark(2) }));

        // The new row lands at index 4, so the ticks on rows 0 and 2 stay put and row 4 stays
        // unticked.
        set.append();
        set.setValue(QStringLiteral("Patient"), QStringLiteral("Новый"));
        set.post();
        QCOMPARE(model.selectedCount(), 2);
        QVERIFY(model.isSelected(0) && model.isSelected(2) && !model.isSelected(4));

        QVERIFY(model.setData(first, Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(model.selectedBookmarks(), QVector<Bookmark>{ set.bookmark(2) });

        // Sorting clears every tick. Reopening the set with openAll clears a tick set just before
        // it, too.
        set.sort({ { set.columnIndex(QStringLiteral("Number")), true } });
        QCOMPARE(model.selectedCount(), 0);
        model.setSelected(1, true);
        openAll(set);
        QCOMPARE(model.selectedCount(), 0);
    }

    void sortMarkersInHeader()
    {
        JournalTestData data;
        ResultSet set(data.db());
        JournalModel model(set);
        const int date = JournalModel::modelColumn(Journal::CreateDateColumn);
        const int number = JournalModel::modelColumn(Journal::NumberColumn);
        // The journal's own order until someone clicks a title.
        QCOMPARE(model.headerData(date, Qt::Horizontal, JournalModel::SortMarkerRole).toInt(), 2);
        QCOMPARE(model.headerData(date, Qt::Horizontal, JournalModel::SortPlaceRole).toInt(), 1);
        // Setting markers replaces the default outright, so the date column drops to marker 0.
        model.setSortMarkers({ { Journal::PatientColumn, false }, { Journal::NumberColumn, true } });
        QCOMPARE(model.headerData(date, Qt::Horizontal, JournalModel::SortMarkerRole).toInt(), 0);
        QCOMPARE(model.headerData(number, Qt::Horizontal, JournalModel::SortMarkerRole).toInt(), 1);
        // Places count from 1 in list order: Number is second in the list, so it reports place 2.
        QCOMPARE(model.headerData(number, Qt::Horizontal, JournalModel::SortPlaceRole).toInt(), 2);
    }

    void clickSortMarker_data()
    {
        QTest::addColumn<SortMarkers>("before");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descendingFirst");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<SortMarkers>("after");
        // Each marker is a journal column and a flag. Number and date start at true on a first
        // click, text columns at false. A plain click leaves that one column alone in the list,
        // flipping its flag if it was already listed. With Ctrl, an unlisted column is appended
        // with its first flag, a column still at its first flag is flipped, and a flipped one is
        // removed, even when it is the last marker.
        const int d = Journal::CreateDateColumn, p = Journal::PatientColumn, n = Journal::NumberColumn;
        QTest::newRow("text column, first click")
            << SortMarkers{ { d, false } } << p << false << false << SortMarkers{ { p, false } };
        QTest::newRow("text column, second click")
            << SortMarkers{ { p, false } } << p << false << false << SortMarkers{ { p, true } };
        QTest::newRow("text column, third click")
            << SortMarkers{ { p, true } } << p << false << false << SortMarkers{ { p, false } };
        QTest::newRow("number column, first click")
            << SortMarkers{ { p, false } } << n << true << false << SortMarkers{ { n, true } };
        QTest::newRow("date column clicked while sorted ascending")
            << SortMarkers{ { d, false } } << d << true << false << SortMarkers{ { d, true } };
        QTest::newRow("plain click drops the other columns")
            << SortMarkers{ { p, false }, { n, true } } << n << true << false << SortMarkers{ { n, false } };
        QTest::newRow("ctrl adds") << SortMarkers{ { p, false } } << n << true << true
                                   << SortMarkers{ { p, false }, { n, true } };
        QTest::newRow("ctrl again reverses") << SortMarkers{ { p, false }, { n, true } } << n << true << true
                                             << SortMarkers{ { p, false }, { n, false } };
        QTest::newRow("ctrl a third time removes")
            << SortMarkers{ { p, false }, { n, false } } << n << true << true << SortMarkers{ { p, false } };
        QTest::newRow("ctrl on the only column reverses it")
            << SortMarkers{ { p, false } } << p << false << true << SortMarkers{ { p, true } };
        QTest::newRow("ctrl removes the last column")
            << SortMarkers{ { p, true } } << p << false << true << SortMarkers{};
    }

    void clickSortMarker()
    {
        QFETCH(SortMarkers, before);
        QFETCH(int, column);
        QFETCH(bool, descendingFirst);
        QFETCH(bool, ctrl);
        QFETCH(SortMarkers, after);
        // The :: reaches the free function, which this slot of the same name would otherwise hide.
        QCOMPARE(::clickSortMarker(before, column, descendingFirst, ctrl), after);
    }
};

QTEST_MAIN(JournalModelTest)
#include "tst_journalmodel.moc"
