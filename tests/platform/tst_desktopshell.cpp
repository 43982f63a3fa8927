// The production shell on Linux, with the desktop's tools played by scripts that note what they are
// given: the address handed to the file manager and the opener, and what happens when the desktop has no
// file manager or no application for a file.
#include "TestEnvironment.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A list of texts written as literals.
QStringList L(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

// The folder an export writes into, with a comma, blanks and Cyrillic in its name.
const QString AwkwardFolder = QStringLiteral("Выгрузка, март 2024");

void writeScript(const QString& path, const QByteArray& body)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body);
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser));
}

QStringList lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList found = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    found.removeAll(QString());
    return found;
}

} // namespace

class TestDesktopShell : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tools;
    QString tool(const char* name) const { return QDir(m_tools.path()).filePath(QLatin1String(name)); }

    // What each tool was given, one argument a line.
    QStringList fileManagerAsked() const { return lines(tool("dbus-send.log")); }
    QStringList openerAsked() const { return lines(tool("xdg-open.log")); }

    // Whether a file manager answers, and the types the desktop has an application for.
    void desktop(bool fileManager, const QStringList& typesWithApplication)
    {
        QFile::remove(tool("dbus-send.log"));
        QFile::remove(tool("xdg-open.log"));
        QFile answer(tool("file-manager"));
        QVERIFY(answer.open(QIODevice::WriteOnly));
        answer.write(fileManager ? "0" : "1");
        answer.close();
        QFile apps(tool("apps"));
        QVERIFY(apps.open(QIODevice::WriteOnly));
        for (const QString& type : typesWithApplication)
            apps.write(type.toUtf8() + "=viewer.desktop\n");
    }

private slots:
    void initTestCase()
    {
#ifdef Q_OS_WIN
        QSKIP("the freedesktop file manager and opener are asked on Linux only");
#endif
        TestEnvironment::setUp();
        const QByteArray dir = QFile::encodeName(m_tools.path());
        writeScript(tool("dbus-send"),
                    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + dir
                        + "/dbus-send.log'; done\n"
                          "exit $(cat '"
                        + dir + "/file-manager')\n");
        writeScript(tool("xdg-mime"),
                    "[ \"$1 $2\" = 'query default' ] || exit 2\n"
                    "grep \"^$3=\" '"
                        + dir
                        + "/apps' | cut -d= -f2\n"
                          "exit 0\n");
        writeScript(tool("xdg-open"),
                    "printf '%s\\n' \"$1\" >> '" + dir
                        + "/xdg-open.log.part'\n"
                          "mv '"
                        + dir + "/xdg-open.log.part' '" + dir + "/xdg-open.log'\n");
        qputenv("PATH", dir + ':' + qgetenv("PATH"));
    }

    // Every character that could split or spoil the address is encoded, and the address leads back to the
    // same file.
    void localUrl_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("encodedName");
        QTest::newRow("plain") << QStringLiteral("act-15.pdf") << QByteArray("act-15.pdf");
        QTest::newRow("blanks and Cyrillic")
            << QStringLiteral("Акт 15.pdf") << QByteArray("%D0%90%D0%BA%D1%82%2015.pdf");
        QTest::newRow("comma") << QStringLiteral("a,b.pdf") << QByteArray("a%2Cb.pdf");
        QTest::newRow("signs a URL would read")
            << QStringLiteral("№1 #2 ?3 %4.pdf") << QByteArray("%E2%84%961%20%232%20%3F3%20%254.pdf");
    }
    void localUrl()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, encodedName);
        QTemporaryDir root;
        const QString folder = QDir(root.path()).filePath(AwkwardFolder);
        const QString path = QDir(folder).filePath(name);
        const QByteArray url = DesktopShell::localUrl(path);

        QVERIFY2(url.startsWith("file:///"), url.constData());
        QVERIFY2(url.endsWith("/" + encodedName), url.constData());
        QVERIFY2(
            url.contains("/%D0%92%D1%8B%D0%B3%D1%80%D1%83%D0%B7%D0%BA%D0%B0%2C%20%D0%BC%D0%B0%D1%80%D1%82%202024/"),
            url.constData());
        for (const char c : url)
            QVERIFY2(c > ' ' && c < 127 && c != ',', url.constData());
        QCOMPARE(QUrl::fromEncoded(url, QUrl::StrictMode).toLocalFile(), path);
    }

    // The file manager is handed one item, the file's encoded address, and nothing else is started.
    void fileManagerShowsTheFile()
    {
        QTemporaryDir root;
        const QString path = QDir(QDir(root.path()).filePath(AwkwardFolder)).filePath(QStringLiteral("Акт 15.pdf"));
        desktop(true, {});
        DesktopShell shell;
        QVERIFY(shell.showInFolder(path));
        const QStringList asked = fileManagerAsked();
        QCOMPARE(asked, DesktopShell::showItemsArguments(path));
        const QString items = asked.value(5);
        QVERIFY2(items.startsWith(QLatin1String("array:string:")), qPrintable(items));
        // dbus-send splits an array at its commas: the address must come through as one item.
        QCOMPARE(items.mid(13).split(QLatin1Char(',')),
                 QStringList{ QString::fromLatin1(DesktopShell::localUrl(path)) });
        QVERIFY(openerAsked().isEmpty());
    }

    // Without a file manager on the bus the folder is opened by the desktop's application for folders, and
    // without one of those, nothing is started and the caller hears of it.
    void folderOpenedWhenNoFileManagerAnswers_data()
    {
        QTest::addColumn<bool>("folderApplication");
        QTest::newRow("an application for folders") << true;
        QTest::newRow("nothing for folders") << false;
    }
    void folderOpenedWhenNoFileManagerAnswers()
    {
        QFETCH(bool, folderApplication);
        QTemporaryDir root;
        const QString folder = QDir(root.path()).filePath(AwkwardFolder);
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("Акт 15.pdf"));
        desktop(false, folderApplication ? QStringList{ QStringLiteral("inode/directory") } : QStringList());
        DesktopShell shell;
        QCOMPARE(shell.showInFolder(path), folderApplication);
        QCOMPARE(fileManagerAsked().size(), 7);
        if (folderApplication) {
            QTRY_COMPARE(openerAsked(), QStringList{ QString::fromLatin1(DesktopShell::localUrl(folder)) });
            QCOMPARE(QUrl::fromEncoded(openerAsked().value(0).toLatin1()).toLocalFile(), folder);
        } else {
            QVERIFY(openerAsked().isEmpty());
        }
    }

    // A file opens in the application the desktop has for its type; with none, nothing is started.
    void fileOpenedByItsApplication_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<bool>("opened");
        QTest::newRow("a PDF viewer") << QStringLiteral("Акт 15.pdf") << L({ "application/pdf" }) << true;
        QTest::newRow("no PDF viewer") << QStringLiteral("Акт 15.pdf") << L({ "text/html" }) << false;
        QTest::newRow("a spreadsheet") << QStringLiteral("Журнал от 14.03.2024.xls")
                                       << L({ "application/vnd.ms-excel" }) << true;
    }
    void fileOpenedByItsApplication()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, types);
        QFETCH(bool, opened);
        QTemporaryDir root;
        const QString folder = QDir(root.path()).filePath(AwkwardFolder);
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(name);
        QFile written(path);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.close();
        desktop(true, types);
        DesktopShell shell;
        QCOMPARE(shell.openFile(path), opened);
        QVERIFY(fileManagerAsked().isEmpty());
        if (opened) {
            QTRY_COMPARE(openerAsked(), QStringList{ QString::fromLatin1(DesktopShell::localUrl(path)) });
        } else {
            QVERIFY(openerAsked().isEmpty());
        }
    }
};

QTEST_MAIN(TestDesktopShell)
#include "tst_desktopshell.moc"
