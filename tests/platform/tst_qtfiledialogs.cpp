// The production file dialogs: the QFileDialog each question builds (name, mode, options, caption, start,
// filter, suffix, the file offered) and how the user's answer, or cancel, comes back.
#include "ModalRunner.h"
#include "TestEnvironment.h"
#include "platform/Folders.h"
#include "platform/gui/QtFileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Plays answer on the file dialog that call brings up and gives call's result. A dialog that is not up
// at once fails the test; one the answer leaves open (or a question it raises) is closed after 30
// seconds, so the test fails instead of hanging.
std::optional<QString> whileAsked(const std::function<std::optional<QString>()>& call,
                                  const std::function<void(QFileDialog&)>& answer)
{
    QObject guard; // drops the pending calls once the dialog is gone
    whenModal<QFileDialog>(&guard, answer);
    QTimer::singleShot(30000, &guard, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                closeStuck(*d);
        }
    });
    return call();
}

// As a user types into the dialog's name field.
void type(QFileDialog& dialog, const QString& text)
{
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(text);
}

} // namespace

class TestQtFileDialogs : public QObject
{
    Q_OBJECT

    enum Answer {
        Confirm, // the dialog's own button, with the dialog's own checks
        ConfirmPastChecks, // accepted with what is typed, whatever the dialog would say of it
        TypeWithoutSuffixAndConfirm,
        Cancel
    };

private slots:
    void initTestCase()
    {
        TestEnvironment::setUp();
        quietOffscreenPlatform();
    }

    void folderChooser_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("typed"); // under the temporary folder
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a folder confirmed") << int(Confirm) << QStringLiteral("Выгрузка") << true;
        // The answer comes back as it is; the caller decides what to do with a folder that is not there.
        QTest::newRow("a folder that is not there, accepted")
            << int(ConfirmPastChecks) << QStringLiteral("нет такой папки") << true;
        QTest::newRow("cancelled") << int(Cancel) << QStringLiteral("Выгрузка") << false;
    }
    void folderChooser()
    {
        QFETCH(int, answer);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QTemporaryDir root;
        const QString start = QDir(root.path()).filePath(QStringLiteral("Прошлая"));
        const QString chosen = QDir(root.path()).filePath(typed);
        QVERIFY(QDir().mkpath(start));
        QVERIFY(QDir().mkpath(QDir(root.path()).filePath(QStringLiteral("Выгрузка"))));
        QWidget parent;
        const QString caption = QStringLiteral("Выбирите папку для сохранения файла 'Акт 15.pdf'");

        QtFileDialogs dialogs;
        bool seen = false;
        const std::optional<QString> result
            = whileAsked([&] { return dialogs.chooseFolder(&parent, caption, start); },
                         [&](QFileDialog& d) {
                             seen = true;
                             QCOMPARE(d.objectName(), QStringLiteral("ExportFolderDialog"));
                             QVERIFY(d.parentWidget() == &parent);
                             QVERIFY(d.isModal());
                             QCOMPARE(d.windowTitle(), caption);
                             QCOMPARE(d.fileMode(), QFileDialog::Directory);
                             QVERIFY(d.testOption(QFileDialog::ShowDirsOnly));
                             QCOMPARE(d.acceptMode(), QFileDialog::AcceptOpen);
                             QCOMPARE(d.directory().absolutePath(), QDir(start).absolutePath());
                             type(d, chosen);
                             switch (answer) {
                             case Confirm:
                                 static_cast<QDialog&>(d).accept(); // QFileDialog::accept, with its checks
                                 break;
                             case ConfirmPastChecks:
                                 static_cast<QDialog&>(d).done(QDialog::Accepted); // past QFileDialog::accept
                                 break;
                             default:
                                 d.reject();
                             }
                         });
        QVERIFY(seen);
        QCOMPARE(result.has_value(), accepted);
        if (accepted)
            QCOMPARE(QDir::cleanPath(*result), QDir::cleanPath(chosen));
    }

    void saveDialog_data()
    {
        QTest::addColumn<bool>("inFolder");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("written"); // the file name given back, in the start folder; none when empty
        const QString offered = QStringLiteral("Журнал от 14.03.2024.pdf");
        QTest::newRow("the name offered") << true << false << int(Confirm) << offered;
        // Replacing is asked by the caller, not by the dialog.
        QTest::newRow("an existing file, not asked about") << true << true << int(Confirm) << offered;
        QTest::newRow("a name typed without its suffix")
            << true << false << int(TypeWithoutSuffixAndConfirm) << QStringLiteral("Журнал.pdf");
        QTest::newRow("cancelled") << true << false << int(Cancel) << QString();
        QTest::newRow("no start folder: the name alone offered") << false << false << int(Cancel) << QString();
    }
    void saveDialog()
    {
        QFETCH(bool, inFolder);
        QFETCH(bool, fileExists);
        QFETCH(int, answer);
        QFETCH(QString, written);
        QTemporaryDir root;
        const QString folder = inFolder ? root.path() : QString();
        const QString fileName = QStringLiteral("Журнал от 14.03.2024.pdf");
        const QString filter = QStringLiteral("Документ PDF (*.pdf)");
        if (fileExists) {
            QFile old(QDir(root.path()).filePath(fileName));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        QWidget parent;

        QtFileDialogs dialogs;
        bool seen = false;
        const std::optional<QString> result = whileAsked(
            [&] {
                return dialogs.saveFileName(&parent, QStringLiteral("Сохранить журнал"), folder, fileName, filter,
                                            QStringLiteral("pdf"));
            },
            [&](QFileDialog& d) {
                seen = true;
                QCOMPARE(d.objectName(), QStringLiteral("ExportSaveDialog"));
                QVERIFY(d.parentWidget() == &parent);
                QVERIFY(d.isModal());
                QCOMPARE(d.windowTitle(), QStringLiteral("Сохранить журнал"));
                QCOMPARE(d.acceptMode(), QFileDialog::AcceptSave);
                QCOMPARE(d.fileMode(), QFileDialog::AnyFile);
                QVERIFY(d.testOption(QFileDialog::DontConfirmOverwrite));
                QCOMPARE(d.nameFilters(), QStringList{ filter });
                QCOMPARE(d.defaultSuffix(), QStringLiteral("pdf"));
                const QString offered = d.selectedFiles().value(0);
                QCOMPARE(QFileInfo(offered).fileName(), fileName);
                if (inFolder) {
                    QCOMPARE(d.directory().absolutePath(), QDir(folder).absolutePath());
                    QCOMPARE(QDir::cleanPath(offered), QDir::cleanPath(QDir(folder).filePath(fileName)));
                }
                switch (answer) {
                case Confirm:
                    static_cast<QDialog&>(d).accept(); // QFileDialog::accept, with its checks
                    break;
                case TypeWithoutSuffixAndConfirm:
                    type(d, QStringLiteral("Журнал"));
                    static_cast<QDialog&>(d).accept(); // QFileDialog::accept, with its checks
                    break;
                default:
                    d.reject();
                }
            });
        QVERIFY(seen);
        QCOMPARE(result.has_value(), !written.isEmpty());
        if (result)
            QCOMPARE(QDir::cleanPath(*result), QDir::cleanPath(QDir(root.path()).filePath(written)));
        // The dialog itself writes nothing.
        QCOMPARE(QFileInfo::exists(QDir(root.path()).filePath(fileName)), fileExists);
    }
};

QTEST_MAIN(TestQtFileDialogs)
#include "tst_qtfiledialogs.moc"
