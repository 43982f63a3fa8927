// Qt's own texts in Russian: which catalogue files are loaded from where, and what the user then reads on
// the real message boxes, the folder chooser, the print and page set-up dialogs and an edit field's menu.
#include "ModalRunner.h"
#include "TestEnvironment.h"
#include "platform/gui/QtFileDialogs.h"
#include "platform/gui/QtMessageBoxes.h"
#include "platform/gui/QtTranslations.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

namespace {

// A list of texts written as literals.
QStringList L(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

// Takes every catalogue installTranslations put into the application out again.
void dropTranslations()
{
    for (QTranslator* translator : qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

QString qtFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QString qtCatalogue(const QString& name)
{
    return QDir(qtFolder()).filePath(name + QStringLiteral("_ru.qm"));
}

// A button's text as the user reads it, without the mark of its keyboard shortcut.
QString shown(const QString& text)
{
    QString plain = text;
    return plain.remove(QLatin1Char('&'));
}

// The texts of the buttons of the message box that call brings up, read while it is up, in the box's order.
QStringList buttonsOfTheBox(const std::function<void()>& call)
{
    QStringList texts;
    QObject guard;
    whenModal<QMessageBox>(&guard, [&texts](QMessageBox& box) {
        for (QAbstractButton* b : box.buttons())
            texts << shown(b->text());
        box.reject();
    });
    QTimer::singleShot(30000, &guard, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            closeStuck(*d);
    });
    call();
    return texts;
}

} // namespace

class TestQtTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestEnvironment::setUp();
        quietOffscreenPlatform();
        QVERIFY2(QFile::exists(qtCatalogue(QStringLiteral("qtbase"))),
                 "Qt's Russian catalogues are missing (scripts/install-deps.sh installs qt6-translations-l10n)");
    }
    void cleanup() { dropTranslations(); }

    // The "translations" folder beside the program first, then Qt's own.
    void foldersInOrder()
    {
        const QStringList folders = QtTranslations::folders();
        QCOMPARE(folders.size(), 2);
        QCOMPARE(QDir::cleanPath(folders.at(0)),
                 QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/translations")));
        QCOMPARE(folders.at(1), qtFolder());
    }

    // Each catalogue from the first folder that holds it, under either of its names.
    void catalogueFromTheFirstFolderHoldingIt_data()
    {
        QTest::addColumn<QStringList>("besideProgram"); // catalogue files put into the folder searched first
        QTest::addColumn<QStringList>("expected"); // "beside:" or "qt:" + file name, in loading order
        QTest::newRow("only Qt's folder") << QStringList() << L({ "qt:qtbase_ru.qm", "qt:qtserialport_ru.qm" });
        QTest::newRow("the program's own copy wins")
            << L({ "qtbase_ru.qm" }) << L({ "beside:qtbase_ru.qm", "qt:qtserialport_ru.qm" });
        // A deployed Windows build merges Qt's modules into one file named "qt".
        QTest::newRow("one merged catalogue beside the program")
            << L({ "qt_ru.qm" }) << L({ "beside:qt_ru.qm", "qt:qtserialport_ru.qm" });
        QTest::newRow("everything beside the program")
            << L({ "qtbase_ru.qm", "qtserialport_ru.qm" }) << L({ "beside:qtbase_ru.qm", "beside:qtserialport_ru.qm" });
    }
    void catalogueFromTheFirstFolderHoldingIt()
    {
        QFETCH(QStringList, besideProgram);
        QFETCH(QStringList, expected);
        QTemporaryDir beside;
        for (const QString& file : besideProgram) {
            // A merged catalogue is a catalogue file like any other: Qt's base one stands in for it.
            const QString source = file.startsWith(QLatin1String("qt_")) ? qtCatalogue(QStringLiteral("qtbase"))
                                                                         : QDir(qtFolder()).filePath(file);
            QVERIFY(QFile::copy(source, QDir(beside.path()).filePath(file)));
        }
        const QStringList loaded = QtTranslations::installRussian(*qApp, { beside.path(), qtFolder() });
        QStringList where;
        for (const QString& file : loaded) {
            const QString folder = QFileInfo(file).absolutePath();
            where << (folder == QFileInfo(beside.path()).absoluteFilePath() ? QStringLiteral("beside:")
                                                                            : QStringLiteral("qt:"))
                    + QFileInfo(file).fileName();
        }
        QCOMPARE(where, expected);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Да"));
    }

    // Without catalogues nothing is loaded and Qt's texts stay as they are.
    void noCatalogueAnywhere()
    {
        QTemporaryDir empty;
        QVERIFY(QtTranslations::installRussian(*qApp, { empty.path(), QString() }).isEmpty());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
    }

    // The real message box, as the program asks it: every button in Russian.
    void messageBoxButtons_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("question") << int(MessageBoxes::Yes | MessageBoxes::No)
                                  << QStringList{ QStringLiteral("Да"), QStringLiteral("Нет") };
        QTest::newRow("save changes?") << int(MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel)
                                       << QStringList{ QStringLiteral("Да"), QStringLiteral("Нет"),
                                                       QStringLiteral("Отмена") };
        QTest::newRow("error") << int(MessageBoxes::Ok) << QStringList{ QStringLiteral("OK") };
    }
    void messageBoxButtons()
    {
        QFETCH(int, buttons);
        QFETCH(QStringList, expected);
        QVERIFY(!QtTranslations::installRussian(*qApp).isEmpty());
        QtMessageBoxes boxes;
        const QStringList texts = buttonsOfTheBox([&] {
            boxes.question(nullptr, QStringLiteral("Внимание!"), QStringLiteral("Вопрос"),
                           MessageBoxes::Buttons(buttons));
        });
        QStringList sortedTexts = texts;
        QStringList sortedExpected = expected;
        sortedTexts.sort();
        sortedExpected.sort();
        QCOMPARE(sortedTexts, sortedExpected);
    }

    // The folder chooser of the exports, the print and page set-up dialogs, an edit field's context menu.
    void dialogsAndMenus()
    {
        QVERIFY(!QtTranslations::installRussian(*qApp).isEmpty());

        QLineEdit edit(QStringLiteral("Иванов"));
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList items;
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator())
                items << shown(a->text()).section(QLatin1Char('\t'), 0, 0);
        }
        for (const char* item : { "Отменить действие", "Вырезать", "Копировать", "Вставить", "Удалить" })
            QVERIFY2(items.contains(QString::fromUtf8(item)), qPrintable(items.join(QLatin1String(", "))));

        QTemporaryDir root;
        QtFileDialogs dialogs;
        QStringList chooserButtons;
        QObject guard;
        whenModal<QFileDialog>(&guard, [&chooserButtons](QFileDialog& d) {
            for (QAbstractButton* b : d.findChild<QDialogButtonBox*>()->buttons())
                chooserButtons << shown(b->text());
            d.reject();
        });
        dialogs.chooseFolder(nullptr, QStringLiteral("Выбирите папку"), root.path());
        chooserButtons.sort();
        QCOMPARE(chooserButtons, (QStringList{ QStringLiteral("Выбрать"), QStringLiteral("Отмена") }));

        QPrinter printer;
        QPageSetupDialog pageSetup(&printer);
        QCOMPARE(pageSetup.windowTitle(), QStringLiteral("Параметры страницы"));
        QPrintDialog print(&printer);
        QCOMPARE(print.windowTitle(), QStringLiteral("Печать"));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
