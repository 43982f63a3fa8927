// Which field of the act window is saved to which column of Acts, and under which name its autocomplete
// list is kept. The map is carried by the window's designed form (each control's "tag" role and its
// "helpKeyword"), where a renamed, dropped or added property changes silently what is saved; the table
// below holds it.
#include "ActWindowFixture.h"
#include "ModalRunner.h"
#include "TestEnvironment.h"
#include "db/Schema.h"
#include "editor/HistoryLists.h"

#include <QMap>
#include <QSet>

#include <algorithm>

namespace {

// The roles of the "tag" property: a field needed before the act can be saved, one needed before it is
// finished, and the links that open the list editor of a field of each kind.
constexpr int Required = 1;
constexpr int Later = 2;
constexpr int RequiredLink = -1;
constexpr int LaterLink = -2;

struct MappedField
{
    const char* field;
    int role;
    const char* column; // also the name its autocomplete list is kept under
    const char* link; // the label that opens the field's list editor; none for a field without a list
};

const MappedField FieldMap[] = {
    { "NumberEdit", Required, "Number", nullptr },
    { "PatientEdit", Required, "Patient", nullptr },
    { "BirthdayEdit", Required, "Birthday", nullptr },
    { "HomeAddrEdit", Required, "HomeAddress", nullptr },
    { "FromInfoComboBox", Required, "FromInfo", "FromInfoLabel" },
    { "ReasonComboBox", Required, "Reason", "ReasonGroupBoxLink" },
    { "AppearanceComboBox", Required, "Appearance", "AppearanceGroupBoxLink" },
    { "ClaimComboBox", Required, "Claim", "ClaimGroupBoxLink" },
    { "MentalComboBox", Required, "Mental", "MentalGroupBoxLink" },
    { "SchulteComboBox", Required, "Schulte", "SchulteLabel" },
    { "VegetativeReactionComboBox", Required, "VegetativeReaction", "VegetativeReactionGroupBoxLink" },
    { "PupilsComboBox", Required, "Pupils", "PupilsLabel" },
    { "LightReactionComboBox", Required, "LightReaction", "LightReactionLabel" },
    { "ScleraComboBox", Required, "Sclera", "ScleraLabel" },
    { "NystagmComboBox", Required, "Nystagm", "NystagmLabel" },
    { "MotionComboBox", Required, "Motion", "MotionGroupBoxLink" },
    { "SpeechComboBox", Required, "Speech", "SpeechLabel" },
    { "StepComboBox", Required, "Step", "StepLabel" },
    { "StabilityComboBox", Required, "Stability", "StabilityLabel" },
    { "AccuracyComboBox", Required, "Accuracy", "AccuracyLabel" },
    { "TaschenComboBox", Required, "Taschen", "TaschenLabel" },
    { "NervesComboBox", Required, "Nerves", "NervesGroupBoxLink" },
    { "LastDrinkComboBox", Required, "LastDrink", "LastDrinkGroupBoxLink" },
    { "BioResultComboBox", Later, "BioResult", "BioResultGroupBoxLink" },
    { "BioTimeEdit", Later, "BioTime", nullptr },
    { "OtherResultComboBox", Later, "OtherResult", "OtherResultGroupBoxLink" },
};

// The columns of Acts the window fills itself rather than from a field of the map.
const char* const OwnColumns[] = {
    "CreateDate", "EndTime",        "FirstResult", "SecondResult", "DoctorName",
    "DoctorInfo", "DoctorPosition", "Place",       "Result",       "ResultVal",
};

// A control's role and the name it carries, as the messages below show them.
QString described(int role, const QString& name)
{
    return QStringLiteral("role %1, %2").arg(role).arg(name);
}

// Every control of the window whose "tag" is one of roles, by name: its role and its "helpKeyword".
QMap<QString, QString> tagged(QWidget* window, std::initializer_list<int> roles, QStringList* twice)
{
    QMap<QString, QString> found;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const int role = w->property("tag").toInt();
        if (std::find(roles.begin(), roles.end(), role) == roles.end())
            continue;
        if (found.contains(w->objectName()))
            *twice << w->objectName();
        found.insert(w->objectName(), described(role, w->property("helpKeyword").toString()));
    }
    return found;
}

// The entry a column's autocomplete list holds before the window opens.
QString listed(const QString& column)
{
    return QStringLiteral("из списка ") + column;
}

// "field: what it has", for the messages below.
QString wrongLine(const char* field, const QString& got)
{
    return QStringLiteral("%1: \"%2\"").arg(QLatin1String(field), got);
}

QString joined(const QStringList& lines)
{
    return lines.join(QStringLiteral("; "));
}

// One line for each name missing, not expected or mapped otherwise.
QStringList differences(const QMap<QString, QString>& actual, const QMap<QString, QString>& expected)
{
    QStringList lines;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!actual.contains(it.key()))
            lines << QStringLiteral("%1 missing (expected %2)").arg(it.key(), it.value());
        else if (actual.value(it.key()) != it.value())
            lines << QStringLiteral("%1 has %2 (expected %3)").arg(it.key(), actual.value(it.key()), it.value());
    }
    for (auto it = actual.cbegin(); it != actual.cend(); ++it) {
        if (!expected.contains(it.key()))
            lines << QStringLiteral("%1 has %2 (not expected)").arg(it.key(), it.value());
    }
    return lines;
}

} // namespace

class TestEditFieldMap : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestEnvironment::setUp();
        quietOffscreenPlatform();
    }
    void init() { TestEnvironment::clearSettings(); }

    void tableNamesColumnsOfActs();
    void fieldsCarryTheTable();
    void linksNameTheirFields();
    void savedListedAndLoadedByTheTable();
};

// Every column of the table is a column of Acts, none twice; with the columns the window fills itself they
// are all the columns of Acts.
void TestEditFieldMap::tableNamesColumnsOfActs()
{
    QSet<QString> acts;
    for (const ColumnInfo& c : Schema::actColumns())
        acts.insert(c.name);
    QSet<QString> named;
    for (const MappedField& f : FieldMap) {
        const QString column = QLatin1String(f.column);
        QVERIFY2(acts.contains(column), f.column);
        QVERIFY2(!named.contains(column), f.column);
        named.insert(column);
    }
    for (const char* own : OwnColumns) {
        QVERIFY2(acts.contains(QLatin1String(own)), own);
        QVERIFY2(!named.contains(QLatin1String(own)), own);
        named.insert(QLatin1String(own));
    }
    QCOMPARE(named, acts);
}

// The window's required and later fields are exactly those of the table, each naming its column.
void TestEditFieldMap::fieldsCarryTheTable()
{
    Journal j;
    j.make();
    TEditForm* act = j.newAct();
    QVERIFY(act);

    QMap<QString, QString> expected;
    for (const MappedField& f : FieldMap)
        expected.insert(QLatin1String(f.field), described(f.role, QLatin1String(f.column)));
    QStringList twice;
    const QStringList lines = differences(tagged(act, { Required, Later }, &twice), expected);
    QVERIFY2(twice.isEmpty(), qPrintable(QStringLiteral("named twice: ") + joined(twice)));
    QVERIFY2(lines.isEmpty(), qPrintable(joined(lines)));
    act->close();
}

// Each list editor link names the field whose list it edits, with the link role of that field's kind; every
// drop-down field with a list has one, and nothing else has one.
void TestEditFieldMap::linksNameTheirFields()
{
    Journal j;
    j.make();
    TEditForm* act = j.newAct();
    QVERIFY(act);

    QMap<QString, QString> expected;
    for (const MappedField& f : FieldMap) {
        auto* combo = act->findChild<QComboBox*>(QLatin1String(f.field));
        QCOMPARE(combo && combo->isEditable(), f.link != nullptr);
        if (f.link)
            expected.insert(QLatin1String(f.link),
                            described(f.role == Required ? RequiredLink : LaterLink, QLatin1String(f.field)));
    }
    QStringList twice;
    const QStringList lines = differences(tagged(act, { RequiredLink, LaterLink }, &twice), expected);
    QVERIFY2(twice.isEmpty(), qPrintable(QStringLiteral("named twice: ") + joined(twice)));
    QVERIFY2(lines.isEmpty(), qPrintable(joined(lines)));
    act->close();
}

// What the window does with the table: each list comes from the name of its column, a postponed act writes
// every field to its column and its text to the field's list, and the reopened act shows each column in its
// field again.
void TestEditFieldMap::savedListedAndLoadedByTheTable()
{
    Journal j;
    for (const MappedField& f : FieldMap) {
        if (f.link)
            HistoryLists::SaveHistoryRewrite(j.settings, QLatin1String(f.column), { listed(QLatin1String(f.column)) });
    }
    j.make();
    QPointer<TEditForm> act = j.newAct();
    QVERIFY(act);
    QStringList wrong;
    for (const MappedField& f : FieldMap) {
        if (!f.link)
            continue;
        const QStringList got = entries(child<QComboBox>(act, f.field));
        if (got != QStringList{ listed(QLatin1String(f.column)) })
            wrong << wrongLine(f.field, got.join(QLatin1Char('|')));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("lists: ") + joined(wrong)));

    fillFindings(act, true);
    bothTests(act);
    QMap<QString, QString> shown;
    for (const MappedField& f : FieldMap) {
        const QString text = textOf(child<QWidget>(act, f.field));
        QVERIFY2(!text.isEmpty(), f.field);
        shown.insert(QLatin1String(f.column), text);
    }
    // Every text differs, so a field saved to another field's column shows.
    const QStringList texts = shown.values();
    QCOMPARE(QSet<QString>(texts.cbegin(), texts.cend()).size(), texts.size());
    auto* save = child<QPushButton>(act, "SaveButton");
    QCOMPARE(save->text(), QStringLiteral("Отложить"));
    save->click();
    QTRY_VERIFY(act.isNull());
    QVERIFY(j.boxes.asked().isEmpty());

    const qint64 id = j.form->MainADOQuery().fieldValue(QStringLiteral("ID")).toLongLong();
    const QVariantMap row = actRow(*j.db, id);
    QStringList wrongColumns, wrongLists;
    for (const MappedField& f : FieldMap) {
        const QString column = QLatin1String(f.column);
        if (row.value(column).toString() != shown.value(column))
            wrongColumns << wrongLine(f.column, row.value(column).toString());
        const QStringList list = HistoryLists::LoadHistory(j.settings, column);
        // "Сведения на основании" joins its list as the document's kind alone, without its number.
        const QString added = column == QLatin1String("FromInfo") ? QStringLiteral("паспорт") : shown.value(column);
        const QStringList expected{ added, listed(column) };
        if (f.link && list != expected)
            wrongLists << wrongLine(f.column, list.join(QLatin1Char('|')));
    }
    QVERIFY2(wrongColumns.isEmpty(), qPrintable(QStringLiteral("saved: ") + joined(wrongColumns)));
    QVERIFY2(wrongLists.isEmpty(), qPrintable(QStringLiteral("lists after saving: ") + joined(wrongLists)));

    act = j.reopen(id);
    QVERIFY(act);
    wrong.clear();
    for (const MappedField& f : FieldMap) {
        const QString text = textOf(child<QWidget>(act, f.field));
        if (text != shown.value(QLatin1String(f.column)))
            wrong << wrongLine(f.field, text);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("reopened: ") + joined(wrong)));
    act->close();
}

QTEST_MAIN(TestEditFieldMap)
#include "tst_editfieldmap.moc"
