// The settings window's window-free rules: list items read as numbers, stored port names matched against
// the listed ones, and the act templates found beside the program.
#include "TestEnvironment.h"
#include "device/SerialLine.h"
#include "setup/SetupRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Texts of the tables below (the build takes no implicit conversions from char strings).
[[maybe_unused]] QString S(const char* text)
{
    // Turns a source text into a QString as UTF-8, so Cyrillic row data such as "Нет" or "Акт.fr3"
    // reaches the code under test letter for letter.
    return QString::fromUtf8(text);
}
// Builds a QStringList the same way, one entry per text in the order given, so the index
// expectations in the port rows line up with the written list.
[[maybe_unused]] QStringList L(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* t : texts)
        list << QString::fromUtf8(t);
    return list;
}

} // namespace

class TestSetupRules : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first row of any test, so every test sees the same prepared
    // environment.
    void initTestCase() { TestEnvironment::setUp(); }

    void itemNumber_data();
    void itemNumber();
    void findPortName_data();
    void findPortName();
    void portNames_data();
    void portNames();
    void reportNames();
};

void TestSetupRules::itemNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fallback");
    QTest::addColumn<int>("number");
    // The rows pin itemNumber's rule: a text that reads as a number gives that number ("4" gives 4
    // even with fallback 1), and any other text gives the fallback, so "Нет" with 0 gives 0 and an
    // empty selection with 1 gives 1.
    QTest::newRow("minutes") << S("15") << 0 << 15;
    QTest::newRow("Нет") << S("Нет") << 0 << 0;
    QTest::newRow("copies") << S("4") << 1 << 4;
    QTest::newRow("nothing selected") << S("") << 1 << 1;
}

void TestSetupRules::itemNumber()
{
    QFETCH(QString, text);
    QFETCH(int, fallback);
    QFETCH(int, number);
    QCOMPARE(SetupRules::itemNumber(text, fallback), number);
}

void TestSetupRules::findPortName_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    // Indexes are positions in this list: COM1 is 0, COM3 is 1, /dev/ttyUSB0 is 2, and -1 means
    // nothing matched.
    const QStringList ports = L({ "COM1", "COM3", "/dev/ttyUSB0" });
    QTest::newRow("exact") << ports << S("COM3") << 1;
    // Outer blanks and letter case are ignored: "  com3 " trims and folds to match "COM3" at index
    // 1.
    QTest::newRow("case and blanks") << ports << S("  com3 ") << 1;
    QTest::newRow("device path in other case") << ports << S("/DEV/TTYUSB0") << 2;
    QTest::newRow("unknown") << ports << S("COM4") << -1;
    QTest::newRow("empty stored") << ports << S("") << -1;
    // When two entries match, the later one is returned: "COM2" at 0 and "com2 " at 1 both match,
    // and the answer is 1.
    QTest::newRow("last equal entry wins") << L({ "COM2", "com2 ", "COM5" }) << S("COM2") << 1;
    // Trimming touches only the ends, so "COM 3" keeps its inner blank, differs from "COM3" and
    // gives -1.
    QTest::newRow("inner blank counts") << ports << S("COM 3") << -1;
}

void TestSetupRules::findPortName()
{
    QFETCH(QStringList, listed);
    QFETCH(QString, stored);
    QFETCH(int, index);
    QCOMPARE(SetupRules::findPortName(listed, stored), index);
}

// A listed port is stored by the name the breath tests open again: /dev/ttyS<n> is "COM<n+1>".
void TestSetupRules::portNames_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("name");
    // Only /dev/ttyS followed by digits alone is renamed, to COM and the number plus one: ttyS0
    // becomes COM1 and ttyS15 becomes COM16.
    QTest::newRow("first serial port") << S("/dev/ttyS0") << S("COM1");
    QTest::newRow("sixteenth serial port") << S("/dev/ttyS15") << S("COM16");
    QTest::newRow("USB adapter") << S("/dev/ttyUSB0") << S("/dev/ttyUSB0");
    QTest::newRow("ACM device") << S("/dev/ttyACM1") << S("/dev/ttyACM1");
    QTest::newRow("no number") << S("/dev/ttyS") << S("/dev/ttyS");
    QTest::newRow("not a number") << S("/dev/ttyS1a") << S("/dev/ttyS1a");
}

void TestSetupRules::portNames()
{
    QFETCH(QString, location);
    QFETCH(QString, name);
    QCOMPARE(serialPortName(location, PortNaming::Unix), name);
    // The stored name must lead back to the same location: COM16 maps to /dev/ttyS15, and a name
    // stored unchanged maps to itself.
    QCOMPARE(serialPortLocation(serialPortName(location, PortNaming::Unix), PortNaming::Unix), location);
    QCOMPARE(serialPortName(QStringLiteral("COM7"), PortNaming::Windows), QStringLiteral("COM7"));
}

// Ordinary "*.fr3" files only: no hidden file, no folder, no other extension.
void TestSetupRules::reportNames()
{
    QTemporaryDir dir;
    // Of these six files only the first three are expected: the dot-leading name, the .frx file
    // and the .fr3.bak file are left out.
    for (const char* name : { "Акт.fr3", "Акт 2.fr3", "ЗАГЛАВНЫЕ.FR3", ".скрытый.fr3", "Jurnal.frx", "Акт.fr3.bak" }) {
        QFile f(QDir(dir.path()).filePath(QString::fromUtf8(name)));
        // Opening for writing makes the empty file; the QFile closes it as the loop body ends.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Папка.fr3")));
    QStringList names = SetupRules::reportNames({ dir.path() });
    names.sort();
    // Names come back without the extension whatever its case, so "ЗАГЛАВНЫЕ.FR3" gives
    // "ЗАГЛАВНЫЕ"; a folder that does not exist gives an empty list.
    QCOMPARE(names, L({ "Акт", "Акт 2", "ЗАГЛАВНЫЕ" }));
    QCOMPARE(SetupRules::reportNames({ QDir(dir.path()).filePath(QStringLiteral("нет такой")) }), QStringList());

    // A clinic's own folder before the shipped one: its names first, a name shipped as well listed once.
    QTemporaryDir own;
    for (const char* name : { "акт.fr3", "Справка.fr3" }) {
        QFile f(QDir(own.path()).filePath(QString::fromUtf8(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The missing middle folder is skipped; "акт" in the own folder and the shipped "Акт" count as
    // one name, so five files give four names, with the own folder's spelling kept.
    names = SetupRules::reportNames({ own.path(), QDir(dir.path()).filePath(QStringLiteral("нет такой")), dir.path() });
    QCOMPARE(names.size(), 4);
    // The first two names are the own folder's and the last two the shipped one's; each half is
    // sorted because order inside one folder is not checked.
    QStringList first = names.mid(0, 2);
    first.sort();
    QStringList rest = names.mid(2);
    rest.sort();
    QCOMPARE(first, L({ "Справка", "акт" }));
    QCOMPARE(rest, L({ "Акт 2", "ЗАГЛАВНЫЕ" }));
}

QTEST_MAIN(TestSetupRules)
#include "tst_setuprules.moc"
