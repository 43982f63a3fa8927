// The autocomplete lists as the user's settings hold them: what a drop-down offers, what saving an act
// adds, and what the list editor writes. Every result is read back through a fresh QSettings.
#include "TestEnvironment.h"
#include "editor/HistoryLists.h"
#include "platform/SettingsStore.h"

#include <QSettings>
#include <QTest>

using Values = QMap<int, QString>;

namespace {

// Settings group of the list most of these tests fill and read; a different key appears only where
// a test needs a second list beside it.
const QString Column = QStringLiteral("Reason");

// Each call opens a new QSettings on the same user-scope native store, the one whose contents the
// tests compare with what HistoryLists wrote; initTestCase checks that its file lies under the
// test root.
QSettings userStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kovrel"),
                     QStringLiteral("Zelkavo"));
}

// Puts values under the list's key as another program (or an older version) may have left them.
void storeRaw(const Values& values)
{
    // Removing the whole group first drops keys an earlier row left behind, so an empty map leaves
    // the list absent altogether, which the "no list" and "first entry of a new list" rows rely
    // on.
    QSettings s = userStore();
    s.remove(Column);
    s.beginGroup(Column);
    // Keys are written as decimal text: {0: "а", 3: "г"} gives "Reason/0" and "Reason/3" with
    // nothing at 1 or 2, which is how the rows with gaps are built.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        s.setValue(QString::number(it.key()), it.value());
}

// Every value under the list's key, by name.
QMap<QString, QString> readRaw()
{
    QMap<QString, QString> result;
    QSettings s = userStore();
    s.beginGroup(Column);
    // childKeys gives only the direct values of the group; an absent group yields an empty map,
    // which the rows that expect an empty list compare against.
    for (const QString& key : s.childKeys())
        result.insert(key, s.value(key).toString());
    return result;
}

// Expected storage for a list written without gaps: entry i goes under key "i", so {"x", " y "}
// becomes {"0": "x", "1": " y "}, in the same string-keyed form readRaw returns.
QMap<QString, QString> asStored(const QStringList& entries)
{
    QMap<QString, QString> result;
    for (int i = 0; i < entries.size(); ++i)
        result.insert(QString::number(i), entries.at(i));
    return result;
}

// Expected storage when nothing should change: the same keys and values storeRaw wrote, gaps
// included.
QMap<QString, QString> asStored(const Values& values)
{
    QMap<QString, QString> result;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        result.insert(QString::number(it.key()), it.value());
    return result;
}

// Builds prefix plus index from 0, so ("п", 3) gives "п0", "п1", "п2"; used to fill a list up to
// or past its ten places.
QStringList numbered(const QString& prefix, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(prefix + QString::number(i));
    return list;
}

// Puts each entry at the position equal to its index, making a stored list with no gaps for
// storeRaw.
Values positions(const QStringList& entries)
{
    Values values;
    for (int i = 0; i < entries.size(); ++i)
        values.insert(i, entries.at(i));
    return values;
}

} // namespace

// Each slot with a _data partner runs once per row, and init wipes the settings before every run,
// so no row sees another row's lists.
class TestHistoryLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { TestEnvironment::clearSettings(); }

    void blankText_data();
    void blankText();
    void loadHistory_data();
    void loadHistory();
    void addMode_data();
    void addMode();
    void rewriteMode_data();
    void rewriteMode();
    void addedTextReachesLaterWindows();
    void documentKind_data();
    void documentKind();
    void documentListKeepsKindsOnly_data();
    void documentListKeepsKindsOnly();
};

void TestHistoryLists::initTestCase()
{
    // setUp returns the folder the test settings are redirected to; the check below compares the
    // store's file path with it.
    const QString root = TestEnvironment::setUp();
    // The lists must land in the redirected folder, never in the developer's own settings.
    QVERIFY2(userStore().fileName().startsWith(root), qPrintable(userStore().fileName()));
}

void TestHistoryLists::blankText_data()
{
    // Each row gives the input, whether it counts as blank, and the text after trimming.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<QString>("trimmed");

    QTest::newRow("empty") << QString() << true << QString();
    QTest::newRow("spaces") << QStringLiteral("   ") << true << QString();
    QTest::newRow("line breaks and tab") << QStringLiteral("\r\n\t") << true << QString();
    // Characters below the space, here U+0001 and U+001F, count as blank just as whitespace does.
    QTest::newRow("control character") << QStringLiteral("\x01 \x1f") << true << QString();
    // A no-break space alone is blank too, so the check is not limited to ASCII whitespace.
    QTest::newRow("no-break space") << QStringLiteral("\u00a0") << true << QString();
    QTest::newRow("word") << QStringLiteral("Трезв") << false << QStringLiteral("Трезв");
    QTest::newRow("word in spaces") << QStringLiteral(" \tпо требованию  \r\n") << false
                                    << QStringLiteral("по требованию");
    // Only outer spaces go; the two spaces between the letters survive.
    QTest::newRow("inner spaces kept") << QStringLiteral("  a  b  ") << false << QStringLiteral("a  b");
}

// Spaces and control characters alone make no entry.
void TestHistoryLists::blankText()
{
    QFETCH(QString, text);
    QFETCH(bool, blank);
    QFETCH(QString, trimmed);
    QCOMPARE(HistoryLists::isBlank(text), blank);
    QCOMPARE(HistoryLists::trimmed(text), trimmed);
}

void TestHistoryLists::loadHistory_data()
{
    // stored is what lies in settings before the window opens; entries is what LoadHistory must
    // return for it.
    QTest::addColumn<Values>("stored");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("no list") << Values() << QStringList();
    QTest::newRow("in order") << Values{
        { 0, QStringLiteral("а") }, { 1, QStringLiteral("б") }, { 2, QStringLiteral("в") }
    } << QStringList{ QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в") };
    // Reading walks positions from 0 and ends at the first absent key: 0 and 1 are read, 2 is
    // missing, so the value at 3 is never reached.
    QTest::newRow("missing position stops")
        << Values{ { 0, QStringLiteral("а") }, { 1, QStringLiteral("б") }, { 3, QStringLiteral("г") } }
        << QStringList{ QStringLiteral("а"), QStringLiteral("б") };
    QTest::newRow("first position missing") << Values{ { 1, QStringLiteral("б") } } << QStringList();
    // A blank value, unlike a missing key, does not end the walk: positions 1 to 3 are passed over
    // and 4 is still read.
    QTest::newRow("blank values skipped") << Values{ { 0, QStringLiteral("а") },
                                                     { 1, QStringLiteral("   ") },
                                                     { 2, QString() },
                                                     { 3, QStringLiteral("\t\r\n") },
                                                     { 4, QStringLiteral("д") } }
                                          << QStringList{ QStringLiteral("а"), QStringLiteral("д") };
    // Values come back exactly as stored; no trimming is applied on read.
    QTest::newRow("kept untrimmed") << Values{ { 0, QStringLiteral("  а  ") }, { 1, QStringLiteral("б\t") } }
                                    << QStringList{ QStringLiteral("  а  "), QStringLiteral("б\t") };
    QTest::newRow("commas and quotes") << Values{ { 0, QStringLiteral("зрачки сужены, реакция \"вялая\"; = ") } }
                                       << QStringList{ QStringLiteral("зрачки сужены, реакция \"вялая\"; = ") };
    // Eleven values at positions 0 to 10: only "п0" to "п9" are returned, so at most ten positions
    // are read, and the eleventh stays in storage untouched.
    QTest::newRow("ten read, the eleventh not")
        << positions(numbered(QStringLiteral("п"), 11)) << numbered(QStringLiteral("п"), 10);
}

// What a drop-down offers when an act window opens.
void TestHistoryLists::loadHistory()
{
    QFETCH(Values, stored);
    QFETCH(QStringList, entries);
    storeRaw(stored);

    // A const store: loading has to work through a read-only reference.
    const SettingsStore store;
    QCOMPARE(HistoryLists::LoadHistory(store, Column), entries);
    // Reading never changes what is stored.
    QCOMPARE(readRaw(), asStored(stored));
}

void TestHistoryLists::addMode_data()
{
    // written is what SaveHistoryAdd must return; when it is false the stored values must be
    // exactly what storeRaw left.
    QTest::addColumn<Values>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QStringList>("after"); // values "0", "1", … after saving, when written

    const QString sober = QStringLiteral("Трезв");
    const QString drunk = QStringLiteral("Опьянение");
    // The new text takes position 0 and each old entry moves down one place.
    QTest::newRow("new text goes to the top") << Values{ { 0, sober }, { 1, drunk } } << QStringLiteral("Отказ") << true
                                              << QStringList{ QStringLiteral("Отказ"), sober, drunk };
    QTest::newRow("first entry of a new list") << Values() << sober << true << QStringList{ sober };
    // Nine entries leave one free place: the result holds ten, the new text first.
    QTest::newRow("nine stored: the tenth is taken") << positions(numbered(QStringLiteral("п"), 9)) << sober << true
                                                     << (QStringList{ sober } + numbered(QStringLiteral("п"), 9));
    // With all ten places taken the text is refused rather than pushing the last entry out.
    QTest::newRow("ten stored: not added")
        << positions(numbered(QStringLiteral("п"), 10)) << sober << false << QStringList();
    QTest::newRow("already there") << Values{ { 0, drunk }, { 1, sober } } << sober << false << QStringList();
    // Matching ignores letter case: "тРЕЗВ" equals the stored "Трезв", so nothing is written.
    QTest::newRow("differs only in letter case")
        << Values{ { 0, drunk }, { 1, sober } } << QStringLiteral("тРЕЗВ") << false << QStringList();
    // Matching does not trim: with outer spaces the text counts as new and is stored with its
    // spaces.
    QTest::newRow("differs only in outer spaces: added as typed")
        << Values{ { 0, sober } } << QStringLiteral(" Трезв  ") << true
        << QStringList{ QStringLiteral(" Трезв  "), sober };
    QTest::newRow("blank text") << Values{ { 0, sober } } << QStringLiteral("  \t ") << false << QStringList();
    QTest::newRow("empty text") << Values() << QString() << false << QStringList();
    // Unlike LoadHistory, saving looks past a missing position: the entry at 2 is kept, and the
    // written list closes the gap so the three land at 0, 1 and 2.
    QTest::newRow("missing position passed over") << Values{ { 0, sober }, { 2, drunk } } << QStringLiteral("Отказ")
                                                  << true << QStringList{ QStringLiteral("Отказ"), sober, drunk };
    // The blank value at 1 does not stop the walk; it is dropped from the written list while the
    // entries after it keep their order.
    QTest::newRow("blank entry in the middle: later entries kept")
        << Values{ { 0, sober }, { 1, QStringLiteral("  ") }, { 2, drunk }, { 3, QStringLiteral("Отказ") } }
        << QStringLiteral("Новый") << true
        << QStringList{ QStringLiteral("Новый"), sober, drunk, QStringLiteral("Отказ") };
    // The entry after the blank is still compared, ignoring case, so the text is found and
    // refused.
    QTest::newRow("blank entry in the middle: later entry still matches")
        << Values{ { 0, sober }, { 1, QString() }, { 2, drunk } } << QStringLiteral("ОПЬЯНЕНИЕ") << false
        << QStringList();
    // Ten positions, but position 4 is blank, so only nine count and the text is taken; expected
    // is the text, then "п0" to "п9" without "п4", which sits at index 5 once the text is in
    // front.
    QTest::newRow("ten positions with a blank one: room for one more") <<
        [] {
            Values v = positions(numbered(QStringLiteral("п"), 10));
            v[4] = QStringLiteral(" ");
            return v;
        }() << sober << true <<
        [&] {
            QStringList l = QStringList{ sober } + numbered(QStringLiteral("п"), 10);
            l.removeAt(5);
            return l;
        }();
}

// Saving an act adds each field's text to its list.
void TestHistoryLists::addMode()
{
    QFETCH(Values, stored);
    QFETCH(QString, text);
    QFETCH(bool, written);
    QFETCH(QStringList, after);
    storeRaw(stored);

    SettingsStore store;
    // The return value says whether anything was written; storage is then checked either way.
    QCOMPARE(HistoryLists::SaveHistoryAdd(store, Column, text), written);
    QCOMPARE(readRaw(), written ? asStored(after) : asStored(stored));
}

void TestHistoryLists::rewriteMode_data()
{
    QTest::addColumn<Values>("stored");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("after");

    const QStringList ten = numbered(QStringLiteral("п"), 10);
    // Keys "2" to "9" must be deleted, not merely left past the end of the new list; " y " stays
    // untrimmed.
    QTest::newRow("shorter list deletes the values beyond it")
        << positions(ten) << QStringList{ QStringLiteral("x"), QStringLiteral(" y ") }
        << QStringList{ QStringLiteral("x"), QStringLiteral(" y ") };
    QTest::newRow("empty list deletes all ten") << positions(ten) << QStringList() << QStringList();
    // Stored keys 0 and 5: afterwards only "0" holds "b", so the old key 5 is removed as well.
    QTest::newRow("gaps closed") << Values{ { 0, QStringLiteral("a") }, { 5, QStringLiteral("f") } }
                                 << QStringList{ QStringLiteral("b") } << QStringList{ QStringLiteral("b") };
    // Twelve given, ten stored: "н10" and "н11" are cut.
    QTest::newRow("more than ten: the first ten")
        << Values() << numbered(QStringLiteral("н"), 12) << numbered(QStringLiteral("н"), 10);
    // Rewriting does no clean-up of its own here: the empty line stays at position 1.
    QTest::newRow("blank lines written as given")
        << Values() << QStringList{ QStringLiteral("a"), QString(), QStringLiteral("c") }
        << QStringList{ QStringLiteral("a"), QString(), QStringLiteral("c") };
}

// The list editor's result replaces the stored list.
void TestHistoryLists::rewriteMode()
{
    QFETCH(Values, stored);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, after);
    storeRaw(stored);

    SettingsStore store;
    HistoryLists::SaveHistoryRewrite(store, Column, entries);
    QCOMPARE(readRaw(), asStored(after));
}

// A reason saved with one act is offered at the top of the list in the next act window, and lists of
// other fields are not touched.
void TestHistoryLists::addedTextReachesLaterWindows()
{
    {
        QSettings s = userStore();
        // A value in a different list; the last check shows that saving to Reason leaves it as it
        // was.
        s.setValue(QStringLiteral("Claim/0"), QStringLiteral("нет"));
    }
    storeRaw(Values{ { 0, QStringLiteral("Протокол") } });
    {
        // This store lives only inside the block, so the reads below go through a SettingsStore
        // made after it is gone.
        SettingsStore store;
        // The saved text keeps its outer spaces and goes ahead of "Протокол".
        QVERIFY(HistoryLists::SaveHistoryAdd(store, Column, QStringLiteral("  Направление ГИБДД ")));
    }
    const SettingsStore fresh;
    QCOMPARE(HistoryLists::LoadHistory(fresh, Column),
             (QStringList{ QStringLiteral("  Направление ГИБДД "), QStringLiteral("Протокол") }));
    QCOMPARE(HistoryLists::LoadHistory(fresh, QStringLiteral("Claim")), QStringList{ QStringLiteral("нет") });
}

void TestHistoryLists::documentKind_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kind");
    // The text is also the row's name, so every text in this table must differ from the others.
    const auto row = [](const char* text, const char* kind) {
        QTest::newRow(text) << QString::fromUtf8(text) << QString::fromUtf8(kind);
    };
    row("паспорт 4510 123456", "паспорт");
    row("Водительское удостоверение 77 УА 123456", "Водительское удостоверение");
    // Words such as "серия" and the "№" sign after the kind are cut along with the digits.
    row("паспорт серия 45 10 № 123456", "паспорт");
    row("Паспорт гражданина РФ серии 4510 номер 123456", "Паспорт гражданина РФ");
    row("паспорт №4510123456", "паспорт");
    // Cutting starts before the colon; the issuing details after the number go too.
    row("паспорт: 4510-123456, выдан ОВД Энского р-на 12.03.2010", "паспорт");
    row("паспорт IV-АБ 123456", "паспорт");
    row("военный билет АН 1234567", "военный билет");
    row("удостоверение N123", "удостоверение");
    // A short kind in capitals is kept; only the digits after it are cut.
    row("ВУ 7712 345678", "ВУ");
    row("в/у 77УА123456", "в/у");
    row("загранпаспорт ном. 75 1234567", "загранпаспорт");
    row("паспорт сер. 4510", "паспорт");
    row("справка #12", "справка");
    // A text with no number at all comes back whole.
    row("паспорт", "паспорт");
    row("со слов", "со слов");
    row("личность установлена по паспорту", "личность установлена по паспорту");
    // When the text starts with its number nothing is left and the result is empty; a letter
    // series such as "УА" in front of the digits counts as part of the number.
    row("4510 123456", "");
    row("№ 123456", "");
    row("УА 123456", "");
    // Outer spaces stay when nothing is cut.
    row("  паспорт ", "  паспорт ");
}

// How "Сведения на основании" is cut before it joins its list.
void TestHistoryLists::documentKind()
{
    QFETCH(QString, text);
    QFETCH(QString, kind);
    QCOMPARE(HistoryLists::documentKind(text), kind);
}

void TestHistoryLists::documentListKeepsKindsOnly_data()
{
    // Both this list and Column are filled from stored; offered and after describe this list only.
    QTest::addColumn<Values>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("offered"); // what a drop-down offers before the save
    QTest::addColumn<QStringList>("after"); // values "0", "1", … after the save

    QTest::newRow("number cut off") << Values{ { 0, QStringLiteral("справка") } }
                                    << QStringLiteral("паспорт 4510 123456") << QStringList{ QStringLiteral("справка") }
                                    << QStringList{ QStringLiteral("паспорт"), QStringLiteral("справка") };
    // The cut kind "паспорт" matches the stored "Паспорт" ignoring case, so the list keeps the
    // stored spelling and gains nothing.
    QTest::newRow("the kind already there")
        << Values{ { 0, QStringLiteral("Паспорт") } } << QStringLiteral("паспорт 4510 123456")
        << QStringList{ QStringLiteral("Паспорт") } << QStringList{ QStringLiteral("Паспорт") };
    // The text cuts down to nothing, so this list gains nothing, while the same text still goes
    // whole into Column.
    QTest::newRow("nothing left of the text")
        << Values{ { 0, QStringLiteral("справка") } } << QStringLiteral("4510 123456")
        << QStringList{ QStringLiteral("справка") } << QStringList{ QStringLiteral("справка") };
    // Both passport entries cut to "паспорт", so the second is a repeat and goes; "4512 333333"
    // cuts to nothing and goes; the last becomes "в/у"; the new text then goes on top.
    QTest::newRow("old entries with numbers cut, repeats and empty ones dropped")
        << Values{ { 0, QStringLiteral("паспорт 4510 111111") },
                   { 1, QStringLiteral("паспорт 4511 222222") },
                   { 2, QStringLiteral("4512 333333") },
                   { 3, QStringLiteral("в/у 77 УА 444444") } }
        << QStringLiteral("со слов") << QStringList{ QStringLiteral("паспорт"), QStringLiteral("в/у") }
        << QStringList{ QStringLiteral("со слов"), QStringLiteral("паспорт"), QStringLiteral("в/у") };
    // Even with no text to add, saving rewrites the stored list with its entries cut.
    QTest::newRow("old entries cut though nothing is added")
        << Values{ { 0, QStringLiteral("паспорт 4510 111111") }, { 1, QStringLiteral("справка") } } << QString()
        << QStringList{ QStringLiteral("паспорт"), QStringLiteral("справка") }
        << QStringList{ QStringLiteral("паспорт"), QStringLiteral("справка") };
}

// The stored list of "Сведения на основании" holds no series or number, whatever it held before; the
// list editor's lines are cut alike; other lists keep texts with numbers as they are.
void TestHistoryLists::documentListKeepsKindsOnly()
{
    QFETCH(Values, stored);
    QFETCH(QString, text);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, after);
    // Only this list is cut; Column gets the same values and texts and must keep them whole.
    const QString column = QStringLiteral("FromInfo");
    {
        // Both lists get identical values at the same positions, written in a scope that closes
        // before SettingsStore reads them.
        QSettings s = userStore();
        s.remove(column);
        s.remove(Column);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            s.setValue(column + QLatin1Char('/') + QString::number(it.key()), it.value());
            s.setValue(Column + QLatin1Char('/') + QString::number(it.key()), it.value());
        }
    }
    SettingsStore store;
    // LoadHistory already offers the cut kinds, with repeats and empty results left out.
    QCOMPARE(HistoryLists::LoadHistory(store, column), offered);
    // Return values are not checked here; the effect is read back from storage.
    HistoryLists::SaveHistoryAdd(store, column, text);
    HistoryLists::SaveHistoryAdd(store, Column, text);
    const SettingsStore fresh;
    QCOMPARE(fresh.historyValues(column).values(), after);
    // The same texts in another list stay whole.
    QCOMPARE(fresh.historyValues(Column).values().mid(text.trimmed().isEmpty() ? 0 : 1), stored.values());

    // The list editor's lines are cut too.
    HistoryLists::SaveHistoryRewrite(store, column,
                                     { QStringLiteral("паспорт 4510 123456"), QStringLiteral("ВУ 7712 345678"),
                                       QStringLiteral("Паспорт серия 45 10") });
    // The first two lines cut to "паспорт" and "ВУ"; the third cuts to "Паспорт", a repeat of the
    // first when case is ignored, so two entries remain.
    QCOMPARE(SettingsStore().historyValues(column).values(),
             (QStringList{ QStringLiteral("паспорт"), QStringLiteral("ВУ") }));
}

// A main without a GUI application: these tests open no windows.
QTEST_GUILESS_MAIN(TestHistoryLists)
#include "tst_historylists.moc"
