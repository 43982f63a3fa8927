// The settings window on real journals, an SQLite file and a PostgreSQL server alike: one opening saved
// whole or not at all, also against another workstation, the "Общие" tab's values as they are loaded and stored, the
// close rule, refused writes, the staff and conclusion tabs, the template preview and the printers of the
// real print system.
#include "ModalRunner.h"
#include "SetupFixture.h"
#include "app/CommandGuard.h"
#include "app/Mainunit.h"
#include "db/DbError.h"
#include "db/ServerConnection.h"
#include "device/SerialLine.h"
#include "editor/ActNumbering.h"
#include "reports/view/PreviewWindow.h"
#include "setup/Medicinfounit.h"
#include "setup/Resultsunit.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QToolButton>

#include <tuple>

namespace {

// Texts of the tables below (the build takes no implicit conversions from char strings).
[[maybe_unused]] QString S(const char* text)
{
    // Converts a UTF-8 literal to QString. The tables and expectations hold Cyrillic text, so
    // every char string in this file goes through here or through QStringLiteral.
    return QString::fromUtf8(text);
}
// Keeps the order given, because QCOMPARE on two QStringLists compares entry by entry. An expected
// list therefore checks both the texts and the order in which a control shows them.
[[maybe_unused]] QStringList L(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* t : texts)
        list << QString::fromUtf8(t);
    return list;
}

// Reads every entry of a combo box, from index 0 up. An empty combo gives an empty list, which
// lets the no-template and no-printer cases compare against an empty expectation.
QStringList items(const QComboBox* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// Fills the worker dialog once it is up and closes it with "Сохранить".
void answerMedic(TMedicInfoForm* dialog, const QString& name, QDate* shownDate = nullptr)
{
    // Queued with a zero delay and the dialog as context, so it must be set up before the click
    // that opens the dialog. The timer then fires from the event loop that runs while the dialog
    // is shown. If the dialog is destroyed first, the call is dropped.
    QTimer::singleShot(0, dialog, [dialog, name, shownDate] {
        // The date is read before anything is typed, so it captures what the dialog offered at the
        // moment it opened.
        if (shownDate)
            *shownDate = dialog->findChild<QDateEdit*>(QStringLiteral("OutDocumentDateDateTimePicker"))->date();
        dialog->findChild<QLineEdit*>(QStringLiteral("NameEdit"))->setText(name);
        dialog->findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
    });
}

// Clears and fills the edit through key events rather than setText. Any validator and any handler
// of user edits then sees the text exactly as a person would type it.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    // Select-all followed by Delete empties the edit the way a user would. A following character
    // then replaces the old text instead of being appended to it.
    QTest::keyClick(edit, Qt::Key_Delete);
    // Each character is sent as its own key event carrying that text, so a validator can refuse
    // single characters. For example, typing "12a3" into the act number leaves "123" in
    // saveStoresTheWindow.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A form that prints the organisation and the act's person.
const QByteArray SampleForm
    = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.15\" ReportOptions.Name=\"Образец\">"
      "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"20\" RightMargin=\"10\" "
      "TopMargin=\"10\" BottomMargin=\"10\">"
      "<TfrxReportTitle Name=\"Title\" Top=\"20\" Height=\"200\">"
      "<TfrxMemoView Name=\"Org\" Left=\"0\" Top=\"0\" Width=\"680\" Height=\"20\" Text=\"[SetupName]\"/>"
      "<TfrxMemoView Name=\"Lic\" Left=\"0\" Top=\"20\" Width=\"680\" Height=\"20\" Text=\"[SetupLicense]\"/>"
      "<TfrxMemoView Name=\"Person\" Left=\"0\" Top=\"40\" Width=\"680\" Height=\"20\" "
      "Text=\"[frxMainDBDataset.&#34;Patient&#34;]\"/>"
      "</TfrxReportTitle></TfrxReportPage></TfrxReport>";

// Walks all pages in order and collects the text of every text item whose object name matches. An
// object that printed nothing gives an empty list, so a comparison against one expected entry also
// proves the object printed exactly once.
QStringList texts(const Reports::PreparedReport& report, const QString& object)
{
    QStringList found;
    for (const Reports::PreparedPage& page : report.pages)
        for (const Reports::PreparedItem& item : page.items)
            if (item.kind == Reports::PreparedItem::Kind::Text && item.objectName == object)
                found << item.text;
    return found;
}

} // namespace

// Each private slot below is a test function. Because initTestCase_data adds rows, QtTest runs
// every one of them once for each database engine row.
class TestSetupForm : public QObject
{
    Q_OBJECT

private slots:
    // Adds the global data rows, one per database engine, so every test runs against each engine
    // that TestDb::addEngines adds.
    void initTestCase_data() { TestDb::addEngines(); }
    // Runs once, before the first test function.
    void initTestCase()
    {
        TestEnvironment::setUp();
        quietOffscreenPlatform();
    }
    // Runs before every test function and every data row, so each fixture is built after the
    // current engine row has been fetched.
    void init() { TestDb::fetchGlobalEngine(); }

    void windowShape();
    void commonTabOrder();
    void closedAtOnceCommitsAndAsksNothing_data();
    void closedAtOnceCommitsAndAsksNothing();
    void incompleteSettingsRollBackSilently_data();
    void incompleteSettingsRollBackSilently();
    void saveStoresTheWindow();
    void blankActNumberKeepsTheStoredOne();
    void emptySetupTableGetsItsRow();
    void organisationFieldsTakeOneLine_data();
    void organisationFieldsTakeOneLine();
    void outOfRangeValuesLoadAndStore_data();
    void outOfRangeValuesLoadAndStore();
    void reportNamesFromTheProgramFolder();
    void storedPortNameMatchedLoosely();
    void closeQuestion_data();
    void closeQuestion();
    void refusedWriteLeavesTheOpeningUsable_data();
    void refusedWriteLeavesTheOpeningUsable();
    void failedOpeningLeavesNoTransaction();
    void otherWorkstationWhileOpen_data();
    void otherWorkstationWhileOpen();
    void changedElsewhereStopsTheSave_data();
    void changedElsewhereStopsTheSave();

    void firstWorkerBecomesDefault();
    void editWorkerOnDataCellsOnly();
    void deleteWorkerMovesTheDefault_data();
    void deleteWorkerMovesTheDefault();
    void makeDefault();
    void checkDefaultMedic_data();
    void checkDefaultMedic();

    void conclusionsAddEditDelete();

    void templatePreviewOnSampleRows();
    void templatePreviewOfAMissingForm();
    void clinicsOwnFormsListedAndPreviewed();
    void templateWithAnUpperCaseExtension();

    void printersFromThePrintSystem();
    void noPrinterInstalled();

    void journalCommands();
};

// Controls and texts of the three tabs as the user sees them.
void TestSetupForm::windowShape()
{
    // make() builds the window without showing it. This test only reads its static shape and never
    // runs it.
    SetupFixture f;
    TSetupForm& form = f.make();
    // The title, the tool window type and modality are checked on the built object, before any
    // call to execute.
    QCOMPARE(form.windowTitle(), QStringLiteral("Параметры программы"));
    QCOMPARE(form.windowType(), Qt::Tool);
    QVERIFY(form.isModal());
    auto* tabs = f.child<QTabWidget>("PageControl");
    QVERIFY(tabs);
    // The three pages must keep these object names and this order, because other tests switch
    // pages by index. For example, index 1 is used to reach the staff grid.
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->widget(0)->objectName(), QStringLiteral("CommonTabSheet"));
    QCOMPARE(tabs->widget(1)->objectName(), QStringLiteral("MedicsTabSheet"));
    QCOMPARE(tabs->widget(2)->objectName(), QStringLiteral("EditTabSheet"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Общие"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Информация о персонале"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Результаты освидетельствования"));

    QCOMPARE(items(f.child<QComboBox>("CopiesComboBox")), L({ "1", "2", "3", "4" }));
    // The trailing blank in "Последние 6 месяцев " is expected exactly as shown. The same holds
    // for "Сохранить и просмотреть " below.
    QCOMPARE(items(f.child<QComboBox>("ViewingPeriodComboBox")),
             L({ "Все", "С начала года", "Последний месяц", "Последние 3 месяца", "Последние 6 месяцев ",
                 "Последний год" }));
    QCOMPARE(items(f.child<QComboBox>("AfterExportComboBox")), L({ "Открыть папку с актом", "Открыть в приложении" }));
    QCOMPARE(items(f.child<QComboBox>("AfterSaveComboBox")),
             L({ "Только сохранить", "Сохранить и распечатать", "Сохранить и просмотреть " }));
    // The first entry means no automatic wait. Index i for i ≥ 1 stands for 14 + i minutes; for
    // example, index 3 gives "17", and the save stores that number (see saveStoresTheWindow).
    QCOMPARE(items(f.child<QComboBox>("AutoFloatComboBox")),
             L({ "Нет", "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25" }));
    // Every combo is non-editable, so the user can only pick from the list. The stored values can
    // then only be ones the list offers, apart from out-of-range values loaded from the database.
    for (const char* name :
         { "PrinterComboBox", "ReportNameComboBox", "CopiesComboBox", "ViewingPeriodComboBox", "AfterExportComboBox",
           "AfterSaveComboBox", "AutoFloatComboBox", "COMPortComboBox", "COMPort2ComboBox" })
        QVERIFY2(!f.child<QComboBox>(name)->isEditable(), name);
    QCOMPARE(f.child<QCheckBox>("PrintPropertyCheckBox")->text(), QStringLiteral("Показывать параметры печати"));
    // The preview button passes either with no text or with an icon, so it is never left blank.
    QVERIFY(f.child<QToolButton>("ReportViewSpeedButton")->text().isEmpty()
            || !f.child<QToolButton>("ReportViewSpeedButton")->icon().isNull());
    QCOMPARE(f.child<QPushButton>("CancelButton")->text(), QStringLiteral("Отменить"));
    QCOMPARE(f.child<QPushButton>("SaveButton")->text(), QStringLiteral("Сохранить"));
    QCOMPARE(f.child<QToolButton>("NewMedicSpeedButton")->toolTip(), QStringLiteral("Добавить врача/фельдшера"));
    QCOMPARE(f.child<QToolButton>("DeleteMedicSpeedButton")->toolTip(), QStringLiteral("Удалить врача/фельдшера"));
    QCOMPARE(f.child<QToolButton>("DefaultMedicSpeedButton")->toolTip(), QStringLiteral("Установить по умолчанию"));
    // Only the add-conclusion button has no tooltip, while the three staff buttons have the texts
    // above.
    QVERIFY(f.child<QToolButton>("NewResultSpeedButton")->toolTip().isEmpty());

    // The grids' titles.
    auto titles = [](QTableView* grid) {
        QStringList t;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            t << grid->model()->headerData(c, Qt::Horizontal).toString();
        return t;
    };
    // Titles are read from the model's horizontal header data, independent of how the view draws
    // or sizes them.
    QCOMPARE(
        titles(f.child<QTableView>("MedicsDBGridEh")),
        L({ "Фамилия, имя, очество", "Должность", "Специальность", "Организация, выдавшая документ", "Дата выдачи" }));
    QCOMPARE(titles(f.child<QTableView>("ResultsDBGridEh")), L({ "Медицинское заключение", "Состояние" }));
}

// Tab walks the "Общие" tab in its fixed order; Enter in the edits moves on like Tab.
void TestSetupForm::commonTabOrder()
{
    SetupFixture f;
    f.addMedic(QStringLiteral("Петров"));
    QStringList order;
    QStringList afterEnter;
    // f.run shows the window modally and runs the lambda inside its event loop. The lambda must
    // close the window itself, which reject() does here.
    f.run([&] {
        QWidget* w = f.child<QLineEdit>("NameEdit");
        // Keyboard focus only goes to an active window. Without the wait, focusWidget() could be
        // null and the loop below would stop at once.
        f.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        w->setFocus();
        // The 15 steps match the 15 controls listed in the expectation, so each appears once. The
        // loop also stops early if focus leaves the application.
        for (int i = 0; i < 15 && QApplication::focusWidget(); ++i) {
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Enter must move focus exactly as Tab does. NameEdit goes to PlaceEdit, LicenseEdit to
        // PrinterComboBox, and ActNumberEdit to COMPort2ComboBox, the Tab successors recorded
        // above.
        for (const char* name : { "NameEdit", "LicenseEdit", "ActNumberEdit" }) {
            f.child<QWidget>(name)->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            afterEnter << QApplication::focusWidget()->objectName();
        }
        f.form->reject();
    });
    QCOMPARE(order,
             L({ "NameEdit", "PlaceEdit", "AddressEdit", "LicenseEdit", "PrinterComboBox", "ReportNameComboBox",
                 "CopiesComboBox", "PrintPropertyCheckBox", "ViewingPeriodComboBox", "AfterExportComboBox",
                 "AfterSaveComboBox", "AutoFloatComboBox", "COMPortComboBox", "ActNumberEdit", "COMPort2ComboBox" }));
    QCOMPARE(afterEnter, L({ "PlaceEdit", "PrinterComboBox", "COMPort2ComboBox" }));
}

// Opening and closing at once, whichever way, asks nothing and holds no transaction on the program's
// connection: a row written on it while the window was open stays.
void TestSetupForm::closedAtOnceCommitsAndAsksNothing_data()
{
    // Three ways out of an unchanged window: Escape, the cancel button, and close() as the title
    // bar's close box would.
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << QStringLiteral("esc");
    QTest::newRow("Отменить") << QStringLiteral("cancel");
    QTest::newRow("close box") << QStringLiteral("close");
}

void TestSetupForm::closedAtOnceCommitsAndAsksNothing()
{
    QFETCH(QString, how);
    SetupFixture f;
    f.fillOrganisation();
    f.addMedic(QStringLiteral("Петров"));
    f.addResult(QStringLiteral("Трезв"), 0);
    bool inTransaction = false;
    // run() returns whether the opening ended in a save. All three rows expect false.
    const bool saved = f.run([&] {
        // Sampled while the window is open, to show the opening itself started no transaction on
        // the program's connection.
        inTransaction = f.db.inTransaction();
        // This row is written on the same connection while the window is open. If the close rolled
        // back a transaction, the row would disappear and the count of 1 below would fail.
        f.db.exec(QStringLiteral("INSERT INTO Acts (Number, Patient) VALUES (1, 'проба')"));
        // With no edit yet, the save button is disabled even though the organisation and both
        // lists are complete.
        QVERIFY(!f.child<QPushButton>("SaveButton")->isEnabled());
        if (how == QLatin1String("esc"))
            QTest::keyClick(f.form.get(), Qt::Key_Escape);
        else if (how == QLatin1String("cancel"))
            QVERIFY(f.click("CancelButton"));
        else
            f.form->close();
    });
    QVERIFY(!saved);
    QVERIFY(!inTransaction);
    QVERIFY(!f.db.inTransaction());
    QVERIFY(!f.form->isVisible());
    // The only allowed message is the one shown at the opening when the system lists no printers.
    // Otherwise closing asks nothing at all.
    QCOMPARE(f.boxes.asked().size(), f.systemPrinters.names().isEmpty() ? 1 : 0);
    QCOMPARE(f.count(QStringLiteral("Acts")), 1);
    // After the close, the staff model is no longer active, so nothing keeps reading the table.
    QVERIFY(!f.form->medics().isActive());
}

// A change while a directory is empty leaves "Сохранить" disabled; closing drops the opening silently. The
// window holds no transaction: a row written on the connection meanwhile is not the window's to drop.
void TestSetupForm::incompleteSettingsRollBackSilently_data()
{
    QTest::addColumn<bool>("withMedic");
    QTest::addColumn<bool>("withResult");
    QTest::addColumn<bool>("withOrganisation");
    // Each row leaves out exactly one of the three things the save needs: a worker, a conclusion,
    // or the organisation fields.
    QTest::newRow("no worker") << false << true << true;
    QTest::newRow("no conclusion") << true << false << true;
    QTest::newRow("organisation blank") << true << true << false;
}

void TestSetupForm::incompleteSettingsRollBackSilently()
{
    QFETCH(bool, withMedic);
    QFETCH(bool, withResult);
    QFETCH(bool, withOrganisation);
    SetupFixture f;
    if (withOrganisation)
        f.fillOrganisation();
    if (withMedic)
        f.addMedic(QStringLiteral("Петров"));
    if (withResult)
        f.addResult(QStringLiteral("Трезв"), 0);
    f.run([&] {
        f.db.exec(QStringLiteral("INSERT INTO Acts (Number, Patient) VALUES (1, 'проба')"));
        // The edit marks the window changed, yet the save stays disabled because one requirement
        // is missing.
        typeInto(f.child<QLineEdit>("PlaceEdit"), QStringLiteral("Приёмное"));
        QVERIFY(f.form->changed());
        QVERIFY(!f.child<QPushButton>("SaveButton")->isEnabled());
        // Escape closes the window without a question, even though changed() is true.
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
    });
    QVERIFY(!f.form->isVisible());
    QVERIFY(!f.db.inTransaction());
    QCOMPARE(f.boxes.pending(), 0);
    QCOMPARE(f.count(QStringLiteral("Acts")), 1);
    // The typed subdivision never reached the Setup row.
    QVERIFY(f.setupValue(QStringLiteral("Place")).toString() != QStringLiteral("Приёмное"));
}

// "Сохранить" stores every control of the "Общие" tab in its stored form and reports the save.
void TestSetupForm::saveStoresTheWindow()
{
    SetupFixture f;
    // A single template file beside the program, so the template list holds only this name and the
    // save stores it without extension.
    f.writeFile(QStringLiteral("Акт.fr3"));
    const qint64 medic = f.addMedic(QStringLiteral("Петров"));
    f.addResult(QStringLiteral("Трезв"), 0);
    // Mirrors the window's port list: the ports the system lists, or "COM1" alone when it lists
    // none.
    const QStringList ports = [] {
        QStringList p = systemSerialPortNames();
        return p.isEmpty() ? QStringList{ QStringLiteral("COM1") } : p;
    }();
    // The default worker is set in the settings row, so the save must write back the same ID.
    f.setup(QStringLiteral("DefaultMedic=?"), { medic });
    const bool saved = f.run([&] {
        QVERIFY(!f.child<QPushButton>("SaveButton")->isEnabled());
        typeInto(f.child<QLineEdit>("NameEdit"), QStringLiteral("ГБУЗ «Д'Артаньян»"));
        typeInto(f.child<QLineEdit>("PlaceEdit"), QStringLiteral("Приёмное"));
        typeInto(f.child<QLineEdit>("AddressEdit"), QStringLiteral(" ул. Щорса, 5 "));
        // Still disabled after three organisation fields. The licence is still blank, and the
        // button enables only once all four fields hold text.
        QVERIFY(!f.child<QPushButton>("SaveButton")->isEnabled());
        typeInto(f.child<QLineEdit>("LicenseEdit"), QStringLiteral("ЛО-77"));
        // The validator drops the letter, so the edit shows and stores 123.
        typeInto(f.child<QLineEdit>("ActNumberEdit"), QStringLiteral("12a3"));
        QCOMPARE(f.child<QLineEdit>("ActNumberEdit")->text(), QStringLiteral("123"));
        // Combos map to stored values differently. AfterSave index 2 stores 2, AutoFloatComboBox
        // index 3 shows "17" and stores 17 minutes, and CopiesComboBox index 3 shows "4" and
        // stores 4.
        f.child<QComboBox>("AfterSaveComboBox")->setCurrentIndex(2);
        f.child<QComboBox>("AutoFloatComboBox")->setCurrentIndex(3);
        f.child<QComboBox>("CopiesComboBox")->setCurrentIndex(3);
        f.child<QCheckBox>("PrintPropertyCheckBox")->click();
        f.child<QComboBox>("AfterExportComboBox")->setCurrentIndex(1);
        f.child<QComboBox>("ViewingPeriodComboBox")->setCurrentIndex(4);
        // The second port gets the last listed port, while the first port combo is left alone.
        f.child<QComboBox>("COMPort2ComboBox")->setCurrentIndex(ports.size() - 1);
        QVERIFY(f.click("SaveButton"));
    });
    QVERIFY(saved);
    QVERIFY(!f.db.inTransaction());
    QCOMPARE(f.setupValue(QStringLiteral("Name")).toString(), QStringLiteral("ГБУЗ «Д'Артаньян»"));
    QCOMPARE(f.setupValue(QStringLiteral("Place")).toString(), QStringLiteral("Приёмное"));
    // The leading and trailing blanks of the address are stored as typed, without trimming.
    QCOMPARE(f.setupValue(QStringLiteral("Address")).toString(), QStringLiteral(" ул. Щорса, 5 "));
    QCOMPARE(f.setupValue(QStringLiteral("License")).toString(), QStringLiteral("ЛО-77"));
    QCOMPARE(f.setupValue(QStringLiteral("ActNumber")).toInt(), 123);
    QCOMPARE(f.setupValue(QStringLiteral("AfterSave")).toInt(), 2);
    QCOMPARE(f.setupValue(QStringLiteral("AutoFloatTime")).toInt(), 17);
    QCOMPARE(f.setupValue(QStringLiteral("Copies")).toInt(), 4);
    QCOMPARE(f.setupValue(QStringLiteral("PrintProperty")).toInt(), 1);
    QCOMPARE(f.setupValue(QStringLiteral("AfterExport")).toInt(), 1);
    QCOMPARE(f.setupValue(QStringLiteral("ViewingPeriod")).toInt(), 4);
    QCOMPARE(f.setupValue(QStringLiteral("ReportName")).toString(), QStringLiteral("Акт"));
    QCOMPARE(f.setupValue(QStringLiteral("DefaultMedic")).toLongLong(), medic);
    // The untouched first port combo stores the first listed port.
    QCOMPARE(f.setupValue(QStringLiteral("COMPort")).toString(), ports.first());
    QCOMPARE(f.setupValue(QStringLiteral("COMPort2")).toString(), ports.last());
    // Still one settings row: the save updated the existing row and did not add one.
    QCOMPARE(f.count(QStringLiteral("Setup")), 1);
}

// A blank number keeps the counter and shows the stored number again; saving asks nothing.
void TestSetupForm::blankActNumberKeepsTheStoredOne()
{
    SetupFixture f;
    f.fillOrganisation();
    // The stored counter is 57. A blank edit must leave it as it is.
    f.setup(QStringLiteral("ActNumber=?"), { 57 });
    f.addMedic(QStringLiteral("Петров"));
    f.addResult(QStringLiteral("Трезв"), 0);
    const bool saved = f.run([&] {
        // Two blanks are refused character by character, so the edit ends empty.
        typeInto(f.child<QLineEdit>("ActNumberEdit"), QStringLiteral("  "));
        QCOMPARE(f.child<QLineEdit>("ActNumberEdit")->text(), QString());
        QVERIFY(f.click("SaveButton"));
        // After the save, the edit shows the stored counter again instead of staying blank.
        QCOMPARE(f.child<QLineEdit>("ActNumberEdit")->text(), QStringLiteral("57"));
    });
    QVERIFY(saved);
    QCOMPARE(f.boxes.pending(), 0);
    QCOMPARE(f.setupValue(QStringLiteral("ActNumber")).toInt(), 57);
}

// The settings row is made by the first save when the table is empty.
void TestSetupForm::emptySetupTableGetsItsRow()
{
    // The fixture is built with the Setup table left empty, so the window opens with no settings
    // row behind it.
    SetupFixture f(false);
    f.addMedic(QStringLiteral("Петров"));
    f.addResult(QStringLiteral("Трезв"), 0);
    const bool saved = f.run([&] {
        // With no row, the number edit is blank and the viewing period falls back to index 0.
        QCOMPARE(f.child<QLineEdit>("ActNumberEdit")->text(), QString());
        QCOMPARE(f.child<QComboBox>("ViewingPeriodComboBox")->currentIndex(), 0);
        typeInto(f.child<QLineEdit>("NameEdit"), QStringLiteral("ГБУЗ"));
        typeInto(f.child<QLineEdit>("PlaceEdit"), QStringLiteral("Отделение"));
        typeInto(f.child<QLineEdit>("AddressEdit"), QStringLiteral("Адрес"));
        typeInto(f.child<QLineEdit>("LicenseEdit"), QStringLiteral("ЛО"));
        QVERIFY(f.click("SaveButton"));
    });
    QVERIFY(saved);
    QCOMPARE(f.count(QStringLiteral("Setup")), 1);
    QCOMPARE(f.setupValue(QStringLiteral("Name")).toString(), QStringLiteral("ГБУЗ"));
    // The copies combo sat at its first entry, "1", so the new row stores 1.
    QCOMPARE(f.setupValue(QStringLiteral("Copies")).toInt(), 1);
    // A blank number edit writes NULL into the new row rather than 0.
    QVERIFY(f.setupValue(QStringLiteral("ActNumber")).isNull());
}

// A text pasted in lines into an organisation field is stored as one line, each line break a blank (the
// cursor staying after what was pasted); a text stored earlier with a line break loads as it is and is
// stored again unchanged while nobody edits it.
void TestSetupForm::organisationFieldsTakeOneLine_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("stored");
    // A line-feed break. Every break, whatever its kind, becomes one blank, giving the one-line
    // text below.
    const QString lf = S("ЛО-62-01-002345\nот 01.02.2020");
    const QString oneLine = S("ЛО-62-01-002345 от 01.02.2020");
    QTest::newRow("name, LF") << S("NameEdit") << S("Name") << lf << oneLine;
    QTest::newRow("subdivision, CR LF") << S("PlaceEdit") << S("Place") << S("ЛО-62-01-002345\r\nот 01.02.2020")
                                        << oneLine;
    QTest::newRow("address, CR") << S("AddressEdit") << S("Address") << S("ЛО-62-01-002345\rот 01.02.2020") << oneLine;
    QTest::newRow("licence, LF") << S("LicenseEdit") << S("License") << lf << oneLine;
    // Traced: "а\r\nб" gives "а б" because CR LF counts as one break, and "\n", "\r", U+2028 and
    // U+2029 each give one blank. The trailing "\r\n" becomes a trailing blank, so the result is
    // "а б в г д е ".
    QTest::newRow("licence, every kind of break")
        << S("LicenseEdit") << S("License") << S("а\r\nб\nв\rг") + QChar(0x2028) + S("д") + QChar(0x2029) + S("е\r\n")
        << S("а б в г д е ");
}

void TestSetupForm::organisationFieldsTakeOneLine()
{
    QFETCH(QString, field);
    QFETCH(QString, column);
    QFETCH(QString, pasted);
    QFETCH(QString, stored);
    SetupFixture f;
    f.fillOrganisation();
    // A licence stored with a line feed before the opening, to show that loading does not flatten
    // it.
    const QString earlier = S("Лицензия ЛО-1\nот 2019");
    f.setup(QStringLiteral("License=?"), { earlier });
    f.addMedic(QStringLiteral("Петров"));
    f.addResult(QStringLiteral("Трезв"), 0);
    const bool saved = f.run([&] {
        // The stored licence loads with its line feed intact. Only pasting flattens line breaks.
        QCOMPARE(f.child<QLineEdit>("LicenseEdit")->text(), earlier);
        auto* edit = f.form->findChild<QLineEdit*>(field);
        edit->setFocus();
        // Everything is selected, so the paste replaces the whole field and the cursor can be
        // checked against the length of the stored text.
        edit->selectAll();
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), stored);
        QCOMPARE(edit->cursorPosition(), int(stored.size()));
        // Pasted into the middle, the cursor stays after the pasted text.
        edit->setCursorPosition(2);
        // Pasted at position 2, "1\r\n2" becomes "1 2", three characters, so the cursor lands at 2
        // + 3 = 5.
        QGuiApplication::clipboard()->setText(S("1\r\n2"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->cursorPosition(), 5);
        // Backspace removes the "2" just before the cursor. That leaves "1 " inserted after the
        // first two characters, as the next line expects.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), stored.left(2) + S("1 ") + stored.mid(2));
        QVERIFY(f.click("SaveButton"));
    });
    QVERIFY(saved);
    QCOMPARE(f.setupValue(column).toString(), stored.left(2) + S("1 ") + stored.mid(2));
    // In the rows that edit another field, the licence with its line break is saved again
    // unchanged.
    if (column != QLatin1String("License"))
        QCOMPARE(f.setupValue(QStringLiteral("License")).toString(), earlier);
}

// Stored values outside their lists: what the window shows and what the next save stores.
void TestSetupForm::outOfRangeValuesLoadAndStore_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("shownIndex");
    QTest::addColumn<int>("saved");
    // The waiting times run to 25 minutes, the latest second test the order in force allows.
    QTest::newRow("AutoFloatTime 21") << S("AutoFloatTime") << 21 << S("AutoFloatComboBox") << 7 << 21;
    // 25 is the last entry, index 11: "Нет" at 0, then 15 to 25 at indices 1 to 11.
    QTest::newRow("AutoFloatTime 25") << S("AutoFloatTime") << 25 << S("AutoFloatComboBox") << 11 << 25;
    // A waiting time outside 15–25, or 0, selects "Нет", and the next save stores 0.
    QTest::newRow("AutoFloatTime 26") << S("AutoFloatTime") << 26 << S("AutoFloatComboBox") << 0 << 0;
    QTest::newRow("AutoFloatTime 14") << S("AutoFloatTime") << 14 << S("AutoFloatComboBox") << 0 << 0;
    QTest::newRow("AutoFloatTime 0") << S("AutoFloatTime") << 0 << S("AutoFloatComboBox") << 0 << 0;
    QTest::newRow("AutoFloatTime 18") << S("AutoFloatTime") << 18 << S("AutoFloatComboBox") << 4 << 18;
    // Seven copies are not in the list. The combo shows "1" at index 0, and the save stores 1.
    QTest::newRow("Copies 7") << S("Copies") << 7 << S("CopiesComboBox") << 0 << 1;
    QTest::newRow("Copies 3") << S("Copies") << 3 << S("CopiesComboBox") << 2 << 3;
    // For AfterSave, AfterExport and ViewingPeriod, an out-of-range value selects nothing (index
    // -1), and the save stores -1.
    QTest::newRow("AfterSave 5") << S("AfterSave") << 5 << S("AfterSaveComboBox") << -1 << -1;
    QTest::newRow("AfterSave -2") << S("AfterSave") << -2 << S("AfterSaveComboBox") << -1 << -1;
    QTest::newRow("AfterExport 2") << S("AfterExport") << 2 << S("AfterExportComboBox") << -1 << -1;
    QTest::newRow("ViewingPeriod 6") << S("ViewingPeriod") << 6 << S("ViewingPeriodComboBox") << -1 << -1;
    // Index 5 is the last viewing period, so 5 is in range and kept.
    QTest::newRow("ViewingPeriod 5") << S("ViewingPeriod") << 5 << S("ViewingPeriodComboBox") << 5 << 5;
}

void TestSetupForm::outOfRangeValuesLoadAndStore()
{
    QFETCH(QString, column);
    QFETCH(int, stored);
    QFETCH(QString, list);
    QFETCH(int, shownIndex);
    QFETCH(int, saved);
    SetupFixture f;
    f.fillOrganisation();
    f.addMedic(QStringLiteral("Петров"));
    f.addResult(QStringLiteral("Трезв"), 0);
    // The value under test is written after the fixture data, so it is what the window loads.
    f.setup(column + QStringLiteral("=?"), { stored });
    f.run([&] {
        QCOMPARE(f.form->findChild<QComboBox*>(list)->currentIndex(), shownIndex);
        // Showing an out-of-range value as another entry or as no selection does not count as an
        // edit.
        QVERIFY(!f.form->changed());
        // A change elsewhere enables the save, so the combo's value is stored exactly as the
        // window now shows it.
        typeInto(f.child<QLineEdit>("PlaceEdit"), QStringLiteral("Другое"));
        QVERIFY(f.click("SaveButton"));
    });
    QCOMPARE(f.setupValue(column).toInt(), saved);
}

// The act templates beside the program, hidden ones left out; the stored name found whatever its case
// and stored again in the file's case.
void TestSetupForm::reportNamesFromTheProgramFolder()
{
    SetupFixture f;
    f.fillOrganisation();
    f.addMedic(QStringLiteral("Петров"));
    f.addResult(QStringLiteral("Трезв"), 0);
    f.writeFile(QStringLiteral("Акт.fr3"));
    f.writeFile(QStringLiteral("Справка.fr3"));
    // A hidden file, a file with another extension and a directory named like a template are all
    // written. None of them may appear in the list.
    f.writeFile(QStringLiteral(".Скрытый.fr3"));
    f.writeFile(QStringLiteral("Jurnal.frx"));
    QDir(f.program).mkdir(QStringLiteral("Папка.fr3"));
    // Stored in upper case, unlike the file name on disk.
    f.setup(QStringLiteral("ReportName=?"), { QStringLiteral("СПРАВКА") });
    f.run([&] {
        auto* list = f.child<QComboBox>("ReportNameComboBox");
        QStringList names = items(list);
        // Sorted first, because only the set of names is checked here, not the order of the
        // listing.
        names.sort();
        QCOMPARE(names, L({ "Акт", "Справка" }));
        QCOMPARE(list->currentText(), QStringLiteral("Справка"));
        typeInto(f.child<QLineEdit>("PlaceEdit"), QStringLiteral("Другое"));
        QVERIFY(f.click("SaveButton"));
    });
    // The save writes the name in the file's own case, not as it was stored.
    QCOMPARE(f.setupValue(QStringLiteral("ReportName")).toString(), QStringLiteral("Справка"));

    // An unknown name shows the first template.
    f.setup(QStringLiteral("ReportName=?"), { QStringLiteral("Протокол") });
    // A stored name matching no file selects the first entry. Escape closes the unchanged window.
    f.run([&] {
        QCOMPARE(f.child<QComboBox>("ReportNameComboBox")->currentIndex(), 0);
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
    });
}

// The ports the system lists ("COM1" alone when it lists none); a stored name differing in case and
// blanks selects its port, and the save stores the listed form.
void TestSetupForm::storedPortNameMatchedLoosely()
{
    QStringList listed = systemSerialPortNames();
    // The same fallback as the window, so the expected lists match on a machine without serial
    // ports.
    if (listed.isEmpty())
        listed << QStringLiteral("COM1");
    const QString wanted = listed.last();
    SetupFixture f;
    f.fillOrganisation();
    f.addMedic(QStringLiteral("Петров"));
    f.addResult(QStringLiteral("Трезв"), 0);
    // The first port is stored lower-cased with blanks around it. The second names no listed port.
    f.setup(QStringLiteral("COMPort=?, COMPort2=?"),
            { QStringLiteral("  ") + wanted.toLower() + QStringLiteral(" "), QStringLiteral("нет такого") });
    f.run([&] {
        auto* first = f.child<QComboBox>("COMPortComboBox");
        auto* second = f.child<QComboBox>("COMPort2ComboBox");
        QCOMPARE(items(first), listed);
        QCOMPARE(items(second), listed);
        QCOMPARE(first->currentText(), wanted);
        // An unmatched stored name selects the first listed port.
        QCOMPARE(second->currentIndex(), 0);
        typeInto(f.child<QLineEdit>("PlaceEdit"), QStringLiteral("Другое"));
        QVERIFY(f.click("SaveButton"));
    });
    QCOMPARE(f.setupValue(QStringLiteral("COMPort")).toString(), wanted);
    // The unmatched second port is replaced by the first listed port at the save.
    QCOMPARE(f.setupValue(QStringLiteral("COMPort2")).toString(), listed.first());
    // What is stored is what the breath tests open.
    QCOMPARE(serialPortName(serialPortLocation(wanted)), wanted);
}

// "Сохранить изменения?" after a worker was added: Yes keeps everything (without re-reading the journal),
// No takes the worker away again, Cancel keeps the window open.
void TestSetupForm::closeQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("workers");
    QTest::addColumn<QString>("place");
    // Answering Yes keeps both the added worker and the new subdivision. Answering No leaves one
    // worker and the subdivision the fixture wrote.
    QTest::newRow("Yes") << int(MessageBoxes::Yes) << 2 << S("Новое");
    QTest::newRow("No") << int(MessageBoxes::No) << 1 << S("Отделение 1");
}

void TestSetupForm::closeQuestion()
{
    QFETCH(int, answer);
    QFETCH(int, workers);
    QFETCH(QString, place);
    SetupFixture f;
    f.fillOrganisation();
    f.addMedic(QStringLiteral("Петров"));
    f.addResult(QStringLiteral("Трезв"), 0);
    bool stayedOpen = false;
    const bool saved = f.run([&] {
        // Queued before the click, so it fills and saves the worker dialog that the click opens.
        answerMedic(f.form->medicInfoForm(), QStringLiteral("Сидорова"));
        QVERIFY(f.click("NewMedicSpeedButton"));
        // The window shows two workers, while the table still holds one until the save.
        QCOMPARE(f.form->medics().rowCount(), 2);
        typeInto(f.child<QLineEdit>("PlaceEdit"), QStringLiteral("Новое"));
        // Cancel first: nothing happens.
        f.boxes.expect(MessageBoxes::Cancel, QStringLiteral("Сохранить изменения?"));
        // The Cancel expectation is set before Escape, because the question is asked inside this
        // key click. Cancel leaves the window open with its edits.
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
        stayedOpen = f.form->isVisible() && !f.db.inTransaction();
        // The row's answer is queued before close(), which asks the same question again.
        f.boxes.expect(MessageBoxes::Button(answer), QStringLiteral("Сохранить изменения?"));
        f.form->close();
    });
    QVERIFY(stayedOpen);
    // The run reports false for both answers. The Yes row's writes are checked in the tables below
    // instead.
    QVERIFY(!saved);
    QVERIFY(!f.form->isVisible());
    QVERIFY(!f.db.inTransaction());
    // The close question has the caption "Настройки" and a question icon, unlike the save error,
    // which carries the application title.
    QCOMPARE(f.boxes.asked().last().caption, QStringLiteral("Настройки"));
    QCOMPARE(f.boxes.asked().last().icon, MessageBoxes::Icon::Question);
    QCOMPARE(f.count(QStringLiteral("Medics")), workers);
    QCOMPARE(f.setupValue(QStringLiteral("Place")).toString(), place);
}

// The window writes nothing before "Сохранить"; a save the database refuses anywhere is told and undone
// whole: the window stays open with every edit, the same save goes through once the database takes it, and a
// later "No" still drops the whole opening.
void TestSetupForm::refusedWriteLeavesTheOpeningUsable_data()
{
    QTest::addColumn<QString>("table"); // whose writes are refused
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("keep"); // retried and saved, or dropped with "No"
    QTest::addColumn<QStringList>("workers");
    QTest::addColumn<int>("conclusions");
    // The Setup UPDATE is refused. The retried save then adds the new worker and the subdivision.
    QTest::newRow("settings row, saved again")
        << S("Setup") << S("UPDATE") << true << L({ "Петров", "Иванов", "Сидорова" }) << 1;
    // The same refusal, but the opening is then dropped with "No", so neither the new worker nor
    // the subdivision is written.
    QTest::newRow("settings row, dropped") << S("Setup") << S("UPDATE") << false << L({ "Петров", "Иванов" }) << 1;
    // Adding a conclusion is refused. After the retry, Results holds the fixture's row and the new
    // one.
    QTest::newRow("new conclusion") << S("Results") << S("INSERT") << true << L({ "Петров", "Иванов", "Сидорова" })
                                    << 2;
    // Deleting the second worker is refused. After the retry, only the first fixture worker and
    // the new one remain.
    QTest::newRow("deleted worker") << S("Medics") << S("DELETE") << true << L({ "Петров", "Сидорова" }) << 1;
}

void TestSetupForm::refusedWriteLeavesTheOpeningUsable()
{
    QFETCH(QString, table);
    QFETCH(QString, event);
    QFETCH(bool, keep);
    QFETCH(QStringList, workers);
    QFETCH(int, conclusions);
    SetupFixture f;
    f.fillOrganisation();
    f.addMedic(QStringLiteral("Петров"));
    f.addMedic(QStringLiteral("Иванов"));
    f.addResult(QStringLiteral("Трезв"), 0);
    bool stayedOpen = false;
    const bool saved = f.run([&] {
        // Edits of the opening: a new worker and the subdivision.
        answerMedic(f.form->medicInfoForm(), QStringLiteral("Сидорова"));
        // The worker added here is an edit of the opening, held by the window until the save.
        QVERIFY(f.click("NewMedicSpeedButton"));
        typeInto(f.child<QLineEdit>("PlaceEdit"), QStringLiteral("Новое"));
        // The edit whose write is refused.
        if (table == QLatin1String("Results")) {
            // The conclusion dialog is filled from a queued call before the click opens it, as
            // answerMedic does for workers.
            TResultsForm* dialog = f.form->resultsForm();
            QTimer::singleShot(0, dialog, [dialog] {
                dialog->findChild<QLineEdit*>(QStringLiteral("ResultEdit"))->setText(QStringLiteral("Отказ"));
                dialog->findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
            });
            QVERIFY(f.click("NewResultSpeedButton"));
        } else if (table == QLatin1String("Medics")) {
            // Row 1 is the second fixture worker, whose deletion is the refused write in this row.
            f.form->medics().setCurrentRow(1);
            f.boxes.expect(MessageBoxes::Yes, QStringLiteral("Удалить медицинского работника?"));
            QVERIFY(f.click("DeleteMedicSpeedButton"));
        }
        // Row counts are taken before the failed save, to show the window's lists come back
        // unchanged after it.
        const int workersShown = f.form->medics().rowCount();
        const int conclusionsShown = f.form->results().rowCount();
        // From here on the database refuses this kind of write on the table, with the given text.
        // The message box must contain that text.
        f.refuse(table, event, QStringLiteral("занято"));
        f.boxes.expect(MessageBoxes::Ok, QStringLiteral("занято"));
        QVERIFY(f.click("SaveButton"));
        QCOMPARE(f.boxes.pending(), 0);
        // The save error carries the application title as its caption.
        QCOMPARE(f.boxes.asked().last().caption, applicationTitle());
        // What failed, in Russian, then the database's own words.
        QVERIFY(f.boxes.asked().last().text.startsWith(S("Не удалось сохранить настройки.") + QLatin1Char('\n')));
        // After the refusal, the window is still open and no transaction is left on the
        // connection.
        stayedOpen = f.form->isVisible() && !f.db.inTransaction();
        QVERIFY(f.form->changed());
        QCOMPARE(f.form->medics().rowCount(), workersShown);
        QCOMPARE(f.form->results().rowCount(), conclusionsShown);
        QCOMPARE(f.child<QLineEdit>("PlaceEdit")->text(), QStringLiteral("Новое"));
        // Nothing of the save was written.
        QCOMPARE(f.names(QStringLiteral("SELECT Name FROM Medics ORDER BY ID")), L({ "Петров", "Иванов" }));
        // Nothing of the failed save reached the tables: the worker, the conclusion and the
        // subdivision all keep their state from before the opening.
        QCOMPARE(f.count(QStringLiteral("Results")), 1);
        QCOMPARE(f.setupValue(QStringLiteral("Place")).toString(), S("Отделение 1"));
        // Once the refusal is removed, the same save, or the close question, runs against a
        // database that accepts writes.
        f.dropRefusal(table);
        // In the dropped row, "No" discards the whole opening, the earlier edits included.
        if (!keep) {
            f.boxes.expect(MessageBoxes::No, QStringLiteral("Сохранить изменения?"));
            QTest::keyClick(f.form.get(), Qt::Key_Escape);
            return;
        }
        // The same save again, with all edits still held by the window.
        QVERIFY(f.click("SaveButton"));
    });
    QVERIFY(stayedOpen);
    QCOMPARE(saved, keep);
    QVERIFY(!f.db.inTransaction());
    QCOMPARE(f.boxes.pending(), 0);
    QCOMPARE(f.setupValue(QStringLiteral("Place")).toString(), keep ? S("Новое") : S("Отделение 1"));
    QCOMPARE(f.names(QStringLiteral("SELECT Name FROM Medics ORDER BY ID")), workers);
    QCOMPARE(f.count(QStringLiteral("Results")), conclusions);
    // No refusal is left installed on the database for later tests.
    QCOMPARE(f.refusals(), 0);
}

// An opening the database refuses throws and leaves no transaction behind, so the act windows can
// number their acts afterwards.
void TestSetupForm::failedOpeningLeavesNoTransaction()
{
    SetupFixture f;
    // Without the Results table the opening cannot read the conclusions, so execute() fails.
    f.db.exec(QStringLiteral("DROP TABLE Results"));
    TSetupForm& form = f.make();
    // The failure reaches the caller as a DbError, and the window is never shown.
    QVERIFY_THROWS_EXCEPTION(DbError, form.execute());
    QVERIFY(!f.db.inTransaction());
    QVERIFY(!form.isVisible());
    QVERIFY(!form.medics().isActive());
    // Numbering works on the same connection after the failure. Setting the counter to 8 and
    // taking a number returns 8, so the counter holds the next number to hand out.
    f.setup(QStringLiteral("ActNumber=?"), { 8 });
    QCOMPARE(ActNumbering::TakeNextNumber(f.db), 8);
}

// While the window is open another workstation numbers and saves acts at once, on a server and on a file
// alike, even after the user added a worker: the window holds no lock until its save. The other workstation
// sees the window's changes once they are saved, and the save does not put back the act counter the window
// loaded.
void TestSetupForm::otherWorkstationWhileOpen_data()
{
    QTest::addColumn<bool>("afterWrite");
    QTest::newRow("window has only read") << false;
    QTest::newRow("window has added a worker") << true;
}

void TestSetupForm::otherWorkstationWhileOpen()
{
    QFETCH(bool, afterWrite);
    SetupFixture f;
    f.fillOrganisation();
    f.setup(QStringLiteral("ActNumber=?"), { 5 });
    f.addMedic(QStringLiteral("Петров"));
    f.addResult(QStringLiteral("Трезв"), 0);
    // A second connection that only reads, to see what the outside sees at each step.
    Database watcher(QStringLiteral("watching-workstation"));
    QVERIFY(f.openOther(watcher));
    // Returns the first column of the first row, or a null QVariant when the query yields no row.
    auto watched = [&watcher](const QString& sql) {
        QSqlQuery q = watcher.run(sql);
        return q.next() ? q.value(0) : QVariant();
    };

    // The other workstation in a thread of its own, as a program of its own would run.
    const TestDb::Engine engine = f.fresh.engine();
    const QString target = f.fresh.target();
    int number = 0;
    QString refusal;
    // The thread captures number and refusal by reference. Both are read only after wait() below,
    // so they stay alive until the thread has ended.
    std::unique_ptr<QThread> workstation(QThread::create([&] {
        Database other(QStringLiteral("other-workstation"));
        // The other workstation opens the same database its own way: the file path for SQLite, or
        // connection details built from the target for the server.
        const bool opened = engine == TestDb::Engine::Sqlite ? other.open(target)
                                                             : other.openServer(ServerConnection::fromConnInfo(target));
        // A failed open is recorded as the refusal text and checked after the run, because a
        // QVERIFY inside a thread cannot end the test.
        if (!opened) {
            refusal = other.lastError();
            return;
        }
        try {
            number = ActNumbering::TakeNextNumber(other);
            other.exec(QStringLiteral("INSERT INTO Acts (Number, Patient) VALUES (?, ?)"),
                       { number, QStringLiteral("Другой") });
        } catch (const DbError& e) {
            // A database error while numbering or inserting is kept as text for the same check.
            refusal = e.text();
        }
    }));

    const bool saved = f.run([&] {
        QCOMPARE(f.child<QLineEdit>("ActNumberEdit")->text(), QStringLiteral("5"));
        // In one row the window has already added a worker, so the other workstation runs after a
        // write made by the window.
        if (afterWrite) {
            answerMedic(f.form->medicInfoForm(), QStringLiteral("Сидорова"));
            QVERIFY(f.click("NewMedicSpeedButton"));
        }
        typeInto(f.child<QLineEdit>("PlaceEdit"), QStringLiteral("Новое"));
        // Started only after the window's edits, so its work overlaps an opening that holds
        // unsaved changes.
        workstation->start();
        // The wait keeps the window's event loop turning until the thread is done, or until QTRY's
        // timeout fails the test.
        QTRY_VERIFY(workstation->isFinished());
        // Nothing of the opening shows elsewhere before the save.
        QCOMPARE(watched(QStringLiteral("SELECT COUNT(*) FROM Medics")).toInt(), 1);
        QCOMPARE(watched(QStringLiteral("SELECT Place FROM Setup")).toString(), QStringLiteral("Отделение 1"));
        // Saved only after the other workstation has numbered and stored its act.
        QVERIFY(f.click("SaveButton"));
    });
    // Joins the thread before the locals it captured go out of scope.
    QVERIFY(workstation->wait(30000));
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    QVERIFY(saved);
    // The other workstation took number 5, the counter value the window also loaded and showed.
    QCOMPARE(number, 5);
    QCOMPARE(watched(QStringLiteral("SELECT Patient FROM Acts WHERE Number=5")).toString(), QStringLiteral("Другой"));
    QCOMPARE(watched(QStringLiteral("SELECT COUNT(*) FROM Medics")).toInt(), afterWrite ? 2 : 1);
    QCOMPARE(watched(QStringLiteral("SELECT Place FROM Setup")).toString(), QStringLiteral("Новое"));
    // The counter is 6, as the other workstation left it. The window's save did not write back the
    // 5 it loaded.
    QCOMPARE(watched(QStringLiteral("SELECT ActNumber FROM Setup")).toInt(), 6);
    // The next number handed out is 6, so numbering continues from the other workstation's act.
    QCOMPARE(ActNumbering::TakeNextNumber(watcher), 6);
}

// The save writes only over what the window read. A worker or conclusion the window changed or deleted, the
// settings row or the default worker, changed by another workstation meanwhile, stop the save whole with a
// message; the window stays open and nothing is written. The act counter and the default worker written by
// the act windows meanwhile, or a row the window left alone, do not.
void TestSetupForm::changedElsewhereStopsTheSave_data()
{
    QTest::addColumn<QString>("edit"); // what the window does
    QTest::addColumn<QString>("elsewhere"); // what the other workstation writes meanwhile
    QTest::addColumn<bool>("saved");
    // The window edits the first worker while the other workstation changes the same row, so the
    // save stops.
    QTest::newRow("edited worker changed")
        << S("edit worker") << S("UPDATE Medics SET Speciality='хирург' WHERE Name='Петров'") << false;
    QTest::newRow("edited worker deleted") << S("edit worker") << S("DELETE FROM Medics WHERE Name='Петров'") << false;
    QTest::newRow("deleted worker changed")
        << S("delete worker") << S("UPDATE Medics SET Position='Фельдшер' WHERE Name='Иванов'") << false;
    QTest::newRow("deleted worker deleted")
        << S("delete worker") << S("DELETE FROM Medics WHERE Name='Иванов'") << false;
    QTest::newRow("edited conclusion changed") << S("edit conclusion") << S("UPDATE Results SET ResultVal=2") << false;
    // The window only adds a worker, but the settings row it read was changed elsewhere, which
    // stops the save.
    QTest::newRow("settings changed") << S("add worker") << S("UPDATE Setup SET License='ЛО-99'") << false;
    // The default worker the window read is deleted elsewhere while the window adds a conclusion,
    // so the save stops.
    QTest::newRow("default worker deleted")
        << S("add conclusion") << S("DELETE FROM Medics WHERE Name='Петров'") << false;
    // Changes to the act counter and the default worker made meanwhile do not stop the save, and
    // the counter keeps the value written elsewhere.
    QTest::newRow("counter and default taken")
        << S("edit worker") << S("UPDATE Setup SET ActNumber=40, DefaultMedic=(SELECT MAX(ID) FROM Medics)") << true;
    // A change to a worker the window did not touch lets the save through and survives it.
    QTest::newRow("another worker changed")
        << S("edit worker") << S("UPDATE Medics SET Position='Фельдшер' WHERE Name='Иванов'") << true;
}

void TestSetupForm::changedElsewhereStopsTheSave()
{
    QFETCH(QString, edit);
    QFETCH(QString, elsewhere);
    QFETCH(bool, saved);
    SetupFixture f;
    f.fillOrganisation();
    const qint64 petrov = f.addMedic(QStringLiteral("Петров"));
    f.addMedic(QStringLiteral("Иванов"));
    f.addResult(QStringLiteral("Трезв"), 0);
    f.setup(QStringLiteral("DefaultMedic=?"), { petrov });
    Database other(QStringLiteral("other-workstation"));
    QVERIFY(f.openOther(other));
    // Reads the given one-column query into a list, one entry per row in ORDER BY order.
    auto table = [&f](const char* sql) { return f.names(QString::fromUtf8(sql)); };
    QStringList workersBefore;
    QStringList conclusionsBefore;
    bool stayedOpen = false;
    const bool closedSaved = f.run([&] {
        if (edit == QLatin1String("edit worker")) {
            // Row 0 is the worker that is then edited. EditMedic opens the dialog for the current
            // row, which the queued answer fills with a new name.
            answerMedic(f.form->medicInfoForm(), QStringLiteral("Петров П. П."));
            f.form->medics().setCurrentRow(0);
            f.form->EditMedic();
        } else if (edit == QLatin1String("delete worker")) {
            // Row 1 is the worker the window deletes in its opening.
            f.form->medics().setCurrentRow(1);
            f.boxes.expect(MessageBoxes::Yes, QStringLiteral("Удалить медицинского работника?"));
            QVERIFY(f.click("DeleteMedicSpeedButton"));
        } else if (edit == QLatin1String("add worker")) {
            answerMedic(f.form->medicInfoForm(), QStringLiteral("Сидорова"));
            QVERIFY(f.click("NewMedicSpeedButton"));
        } else {
            TResultsForm* dialog = f.form->resultsForm();
            QTimer::singleShot(0, dialog, [dialog] {
                dialog->findChild<QLineEdit*>(QStringLiteral("ResultEdit"))->setText(QStringLiteral("Отказ"));
                dialog->findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
            });
            if (edit == QLatin1String("edit conclusion"))
                f.form->EditResult();
            else
                QVERIFY(f.click("NewResultSpeedButton"));
        }
        // The window holds its edit before the other workstation writes.
        QVERIFY(f.form->changed());
        // The other workstation writes after the window's edit and before its save.
        other.exec(elsewhere);
        // Snapshots taken after the other workstation's write. When the save stops, the tables
        // must still equal these.
        workersBefore = table("SELECT Name || '/' || Position || '/' || Speciality FROM Medics ORDER BY ID");
        conclusionsBefore = table("SELECT ResultText || ':' || ResultVal FROM Results ORDER BY ID");
        // The error message is expected only in rows where the save must stop.
        if (!saved)
            f.boxes.expect(MessageBoxes::Ok, QStringLiteral("изменили на другом рабочем месте"));
        QVERIFY(f.click("SaveButton"));
        // A successful save closes the window itself, so nothing is left to do inside the run.
        if (saved)
            return;
        QCOMPARE(f.boxes.asked().last().caption, applicationTitle());
        QVERIFY(f.boxes.asked().last().text.startsWith(S("Не удалось сохранить настройки.\n")));
        // After the stopped save, the window is open, holds no transaction and still counts as
        // changed.
        stayedOpen = f.form->isVisible() && !f.db.inTransaction() && f.form->changed();
        // "No" drops the opening, so nothing of the window is written afterwards either.
        f.boxes.expect(MessageBoxes::No, QStringLiteral("Сохранить изменения?"));
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
    });
    // The run's result matches the row's expectation: true only when the save went through.
    QCOMPARE(closedSaved, saved);
    QCOMPARE(f.boxes.pending(), 0);
    QVERIFY(!f.db.inTransaction());
    const QStringList workers = table("SELECT Name || '/' || Position || '/' || Speciality FROM Medics ORDER BY ID");
    const QStringList conclusions = table("SELECT ResultText || ':' || ResultVal FROM Results ORDER BY ID");
    if (!saved) {
        // Nothing of the window was written; what the other workstation wrote stays.
        QVERIFY(stayedOpen);
        QCOMPARE(workers, workersBefore);
        QCOMPARE(conclusions, conclusionsBefore);
        return;
    }
    // Saved over what the other workstation left alone, which stays as it wrote it.
    QCOMPARE(workers.size(), 2);
    // Only the name was edited. Position and speciality keep the values the fixture gave the first
    // worker.
    QCOMPARE(workers[0], S("Петров П. П./Врач/врач"));
    // The second worker stays as the other workstation wrote it.
    QCOMPARE(workers[1], workersBefore[1]);
    QCOMPARE(conclusions, conclusionsBefore);
    // In the counter row, the 40 written elsewhere survives the window's save.
    if (elsewhere.contains(QLatin1String("ActNumber")))
        QCOMPARE(f.setupValue(QStringLiteral("ActNumber")).toInt(), 40);
}

// ---- medical staff -------------------------------------------------------------------------------

// The first worker added becomes the default at once and shows in bold; the dialog starts a year back.
void TestSetupForm::firstWorkerBecomesDefault()
{
    SetupFixture f;
    f.fillOrganisation();
    f.addResult(QStringLiteral("Трезв"), 0);
    QDate shown;
    qint64 id = 0;
    const bool saved = f.run([&] {
        // With no workers, defaultMedic() is -1.
        QCOMPARE(f.form->defaultMedic(), -1);
        // The delete button is disabled while the grid has no rows.
        QVERIFY(!f.child<QToolButton>("DeleteMedicSpeedButton")->isEnabled());
        f.child<QTabWidget>("PageControl")->setCurrentIndex(1);
        // A name with blanks around it, to show it is stored untrimmed. The dialog's starting date
        // is captured on the way.
        answerMedic(f.form->medicInfoForm(), QStringLiteral("  Сидорова Анна "), &shown);
        QVERIFY(f.click("NewMedicSpeedButton"));
        // The ID of the row just added, which is also now the default.
        id = f.form->medics().fieldValue(QStringLiteral("ID")).toLongLong();
        QCOMPARE(f.form->defaultMedic(), int(id));
        auto* grid = f.child<QTableView>("MedicsDBGridEh");
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->currentIndex().row(), 0);
        // The default worker's row is drawn in bold, checked here in column 2.
        QVERIFY(grid->model()->index(0, 2).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(f.child<QToolButton>("DeleteMedicSpeedButton")->isEnabled());
        QVERIFY(f.form->changed());
        QVERIFY(f.click("SaveButton"));
    });
    QVERIFY(saved);
    QCOMPARE(shown, QDate(2023, 3, 31));
    // The name keeps its leading and trailing blanks in the table.
    QCOMPARE(f.names(QStringLiteral("SELECT Name FROM Medics")), QStringList{ QStringLiteral("  Сидорова Анна ") });
    // The new row's ID is the database's, given at the save; the default names it.
    QVERIFY(id < 0);
    // The stored default is read back from the table, because the ID the window showed was a
    // temporary one replaced by the database at the save.
    QCOMPARE(f.setupValue(QStringLiteral("DefaultMedic")).toLongLong(),
             f.scalar(QStringLiteral("SELECT ID FROM Medics")).toLongLong());
    // The document date stored for the worker is the date the dialog offered when it opened.
    QCOMPARE(f.scalar(QStringLiteral("SELECT OutDocumentDate FROM Medics")).toDate(), QDate(2023, 3, 31));
}

// Double click on a data cell or Enter opens the worker; a title, the indicator column or Esc without a
// change write nothing.
void TestSetupForm::editWorkerOnDataCellsOnly()
{
    SetupFixture f;
    f.fillOrganisation();
    f.addResult(QStringLiteral("Трезв"), 0);
    f.addMedic(QStringLiteral("Петров"));
    f.addMedic(QStringLiteral("Иванов"));
    int dialogs = 0;
    f.run([&] {
        f.child<QTabWidget>("PageControl")->setCurrentIndex(1);
        auto* grid = f.child<QTableView>("MedicsDBGridEh");
        // The grid becomes visible only after the tab switch has been processed, so the test waits
        // for it.
        QTRY_VERIFY(grid->isVisible());
        // Count every opening of the dialog and close it unchanged with Esc.
        QTimer watcher;
        // The dialog is modal and blocks the calls below. A timer polling every 5 ms counts each
        // time the dialog comes up and closes it unchanged.
        watcher.setInterval(5);
        connect(&watcher, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() == f.form->medicInfoForm()) {
                ++dialogs;
                QTest::keyClick(f.form->medicInfoForm(), Qt::Key_Escape);
            }
        });
        watcher.start();
        // A double click on a column title must not open the dialog.
        QTest::mouseDClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                           QPoint(grid->columnViewportPosition(0) + 5, 5));
        // A double click on the row indicator (the vertical header) must not open it either.
        QTest::mouseDClick(grid->verticalHeader()->viewport(), Qt::LeftButton, {},
                           QPoint(3, grid->rowViewportPosition(1) + 3));
        // A double click 200 px below the second row hits empty grid space, with no row under it.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, grid->rowViewportPosition(1) + 200));
        QCOMPARE(dialogs, 0);
        // A data cell: column 1 of the second row.
        const QPoint cell(grid->columnViewportPosition(1) + 5, grid->rowViewportPosition(1) + 3);
        // A single click first makes the row current, then the double click opens that row.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QTRY_COMPARE(dialogs, 1);
        // The dialog holds the second worker, the row under the click.
        QCOMPARE(f.form->medicInfoForm()->medic().name, QStringLiteral("Иванов"));
        // Return on the grid opens the current worker a second time.
        QTest::keyClick(grid, Qt::Key_Return);
        QTRY_COMPARE(dialogs, 2);
        watcher.stop();
        // Two openings closed with Escape and no edits leave the window unchanged.
        QVERIFY(!f.form->changed());

        // Edited through the dialog: written at the save.
        QTimer::singleShot(0, f.form->medicInfoForm(), [&] {
            // The dialog itself asks whether to keep its changes on Escape. Answering Yes keeps
            // the new position.
            auto* dialog = f.form->medicInfoForm();
            dialog->findChild<QLineEdit*>(QStringLiteral("PositionEdit"))->setText(QStringLiteral("Фельдшер"));
            f.boxes.expect(MessageBoxes::Yes, QStringLiteral("Сохранить изменения?"));
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // The keypad Enter key opens the dialog just as Return does.
        QTest::keyClick(grid, Qt::Key_Enter);
        QVERIFY(f.form->changed());
        QVERIFY(f.click("SaveButton"));
    });
    // The first worker keeps the fixture's position. Only the second got the one typed in the
    // dialog.
    QCOMPARE(f.names(QStringLiteral("SELECT Position FROM Medics ORDER BY ID")), L({ "Врач", "Фельдшер" }));
}

// Deleting the default worker hands the default to the row that becomes current.
void TestSetupForm::deleteWorkerMovesTheDefault_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("newDefault"); // row of the new default, -1 for none
    // Traced: of rows 0–2, deleting row 1 leaves the former row 2 as current row 1, and that
    // worker becomes the default.
    QTest::newRow("middle of three") << 3 << 1 << 1;
    // Deleting the last row makes the previous row, row 1, current and default.
    QTest::newRow("last of three") << 3 << 2 << 1;
    // Deleting the only worker leaves no default.
    QTest::newRow("only one") << 1 << 0 << -1;
}

void TestSetupForm::deleteWorkerMovesTheDefault()
{
    QFETCH(int, workers);
    QFETCH(int, deleted);
    QFETCH(int, newDefault);
    SetupFixture f;
    f.fillOrganisation();
    f.addResult(QStringLiteral("Трезв"), 0);
    QVector<qint64> ids;
    for (int i = 0; i < workers; ++i)
        ids << f.addMedic(QStringLiteral("Работник %1").arg(i));
    // The worker about to be deleted is the stored default.
    f.setup(QStringLiteral("DefaultMedic=?"), { ids[deleted] });
    f.run([&] {
        // The grid's model keeps its contract through the deletions.
        QAbstractItemModelTester tester(f.child<QTableView>("MedicsDBGridEh")->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // At opening, the stored default is the current row, so the delete button targets it.
        QCOMPARE(f.form->medics().currentRow(), deleted);
        // Answering No deletes nothing and leaves the window unchanged.
        f.boxes.expect(MessageBoxes::No, QStringLiteral("Удалить медицинского работника?"));
        QVERIFY(f.click("DeleteMedicSpeedButton"));
        QCOMPARE(f.form->medics().rowCount(), workers);
        QVERIFY(!f.form->changed());
        f.boxes.expect(MessageBoxes::Yes, QStringLiteral("Удалить медицинского работника?"));
        QVERIFY(f.click("DeleteMedicSpeedButton"));
        QCOMPARE(f.boxes.asked().last().caption, QStringLiteral("Удаление"));
        // The deletion shows at once in the window's model, while the table is written only by the
        // save.
        QCOMPARE(f.form->medics().rowCount(), workers - 1);
        // The new default is read from the model at the new default's row, or -1 when no worker is
        // left.
        QCOMPARE(f.form->defaultMedic(),
                 newDefault < 0 ? -1 : int(f.form->medics().value(newDefault, QStringLiteral("ID")).toLongLong()));
        QCOMPARE(f.child<QToolButton>("DeleteMedicSpeedButton")->isEnabled(), workers > 1);
        // With no worker left, both the delete button and the save button are disabled.
        QCOMPARE(f.child<QPushButton>("SaveButton")->isEnabled(), workers > 1);
        // With workers left the save goes through. The single-worker case closes unsaved, and its
        // deletion is dropped.
        if (workers > 1)
            QVERIFY(f.click("SaveButton"));
        else
            QTest::keyClick(f.form.get(), Qt::Key_Escape); // incomplete: dropped
    });
    QCOMPARE(f.count(QStringLiteral("Medics")), workers > 1 ? workers - 1 : 1);
    // Maps the new default's row back to the IDs from before the deletion. For the middle of
    // three, deleted 1 and newDefault 1 give ids[2]; for the last of three, deleted 2 and
    // newDefault 1 give ids[1].
    if (workers > 1)
        QCOMPARE(f.setupValue(QStringLiteral("DefaultMedic")).toLongLong(),
                 ids[newDefault < deleted ? newDefault : newDefault + 1]);
}

// Clicking the default button on the row that already is the default changes nothing. On another
// row it moves both the default and the bold font.
void TestSetupForm::makeDefault()
{
    SetupFixture f;
    f.fillOrganisation();
    f.addResult(QStringLiteral("Трезв"), 0);
    const qint64 first = f.addMedic(QStringLiteral("Петров"));
    const qint64 second = f.addMedic(QStringLiteral("Иванов"));
    f.setup(QStringLiteral("DefaultMedic=?"), { first });
    f.run([&] {
        // The first worker is current and already the default, so the click leaves changed()
        // false.
        QVERIFY(f.click("DefaultMedicSpeedButton")); // already the default
        QVERIFY(!f.form->changed());
        // Setting the model's current row also moves the grid's selection, as the next line
        // checks.
        f.form->medics().setCurrentRow(1);
        QCOMPARE(f.child<QTableView>("MedicsDBGridEh")->currentIndex().row(), 1);
        QVERIFY(f.click("DefaultMedicSpeedButton"));
        QCOMPARE(f.form->defaultMedic(), int(second));
        auto* model = f.child<QTableView>("MedicsDBGridEh")->model();
        // The bold font moved from the first row to the second in column 0.
        QVERIFY(!model->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(model->index(1, 0).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(f.click("SaveButton"));
    });
    QCOMPARE(f.setupValue(QStringLiteral("DefaultMedic")).toLongLong(), second);
}

// A stored default is looked up at the opening: found, it becomes current; stale, the first worker (or
// none) takes its place, which reaches the database only with a save.
void TestSetupForm::checkDefaultMedic_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("storedRow"); // -1: an ID no worker has
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<int>("defaultRow"); // -1: none
    QTest::newRow("found") << 3 << 2 << 2 << 2;
    // An ID no worker has: the first worker becomes current and default in the window, while the
    // table keeps the stale ID.
    QTest::newRow("stale") << 3 << -1 << 0 << 0;
    // With no workers, nothing is current and there is no default.
    QTest::newRow("stale, no workers") << 0 << -1 << -1 << -1;
}

void TestSetupForm::checkDefaultMedic()
{
    QFETCH(int, workers);
    QFETCH(int, storedRow);
    QFETCH(int, currentRow);
    QFETCH(int, defaultRow);
    SetupFixture f;
    f.fillOrganisation();
    f.addResult(QStringLiteral("Трезв"), 0);
    QVector<qint64> ids;
    for (int i = 0; i < workers; ++i)
        ids << f.addMedic(QStringLiteral("Работник %1").arg(i));
    // The stale rows store 4711, an ID the fixture never gives any worker.
    f.setup(QStringLiteral("DefaultMedic=?"), { storedRow >= 0 ? ids[storedRow] : 4711 });
    qint64 added = 0;
    f.run([&] {
        QCOMPARE(f.form->medics().currentRow(), currentRow);
        QCOMPARE(f.form->defaultMedic(), defaultRow < 0 ? -1 : int(ids[defaultRow]));
        // Replacing a stale default at opening does not mark the window changed.
        QVERIFY(!f.form->changed());
        if (workers == 0) {
            // The next worker added becomes the default.
            answerMedic(f.form->medicInfoForm(), QStringLiteral("Новый"));
            // The first worker added after a stale default becomes the new default.
            QVERIFY(f.click("NewMedicSpeedButton"));
            added = f.form->medics().fieldValue(QStringLiteral("ID")).toLongLong();
            QCOMPARE(f.form->defaultMedic(), int(added));
            // The added worker makes the close ask, and "No" drops it.
            f.boxes.expect(MessageBoxes::No, QStringLiteral("Сохранить изменения?"));
        }
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
    });
    // Not saved: the stored default stays.
    QCOMPARE(f.setupValue(QStringLiteral("DefaultMedic")).toLongLong(), storedRow >= 0 ? ids[storedRow] : 4711);
}

// ---- conclusions ---------------------------------------------------------------------------------

void TestSetupForm::conclusionsAddEditDelete()
{
    SetupFixture f;
    f.fillOrganisation();
    f.addMedic(QStringLiteral("Петров"));
    // A stored state of 5, a value that has no state name.
    f.addResult(QStringLiteral("Странное"), 5);
    f.run([&] {
        auto* grid = f.child<QTableView>("ResultsDBGridEh");
        auto* model = grid->model();
        // The unnamed state shows as empty text with no background colour.
        QCOMPARE(model->index(0, 1).data().toString(), QString()); // no state name for 5
        QVERIFY(!model->index(0, 0).data(Qt::BackgroundRole).isValid());
        TResultsForm* dialog = f.form->resultsForm();

        // A new conclusion starts as "Трезв".
        int state = -2;
        // Starts at -2 so the checks can tell that the queued call really ran and read the
        // dialog's state.
        QTimer::singleShot(0, dialog, [&] {
            state = dialog->resultState();
            dialog->findChild<QLineEdit*>(QStringLiteral("ResultEdit"))
                ->setText(QStringLiteral("Опьянение установлено"));
            // Index 1 is the state named "Опьянение". The grid shows its name and paints the text
            // red.
            dialog->findChild<QComboBox*>(QStringLiteral("ResultValComboBox"))->setCurrentIndex(1);
            dialog->findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
        });
        QVERIFY(f.click("NewResultSpeedButton"));
        // A new conclusion opens with state 0.
        QCOMPARE(state, 0);
        QCOMPARE(f.form->results().rowCount(), 2);
        // The new row becomes current in the grid.
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("Опьянение"));
        QCOMPARE(model->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));

        // The row with state 5 opens with no state; saving its text stores -1 and paints it yellow.
        f.form->results().setCurrentRow(0);
        // Opened on the state-5 row, the dialog shows no state, which reads as -1.
        QTimer::singleShot(0, dialog, [&] {
            state = dialog->resultState();
            dialog->findChild<QLineEdit*>(QStringLiteral("ResultEdit"))->setText(QStringLiteral("Неясно"));
            dialog->findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
        });
        QTest::keyClick(grid, Qt::Key_Return);
        // The dialog read -1 for the stored 5.
        QCOMPARE(state, -1);
        QCOMPARE(model->index(0, 1).data().toString(), QString());
        // A state of -1 has no name and paints column 1 yellow.
        QCOMPARE(model->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 0));
        QVERIFY(f.click("SaveButton"));
    });
    // Ordered by ID: the edited row keeps its place before the new one, with the state the dialog
    // stored.
    QCOMPARE(f.names(QStringLiteral("SELECT ResultText || ':' || ResultVal FROM Results ORDER BY ID")),
             L({ "Неясно:-1", "Опьянение установлено:1" }));

    // Deleting every conclusion disables delete and "Сохранить"; the close drops the deletions.
    f.run([&] {
        // Both conclusions are deleted, each after confirming the question.
        for (int i = 0; i < 2; ++i) {
            f.boxes.expect(MessageBoxes::Yes, QStringLiteral("Удалить результат медицинского освидетельствования?"));
            QVERIFY(f.click("DeleteResultSpeedButton"));
        }
        // With the list empty, deleting is off and adding is on, and the save is disabled because
        // a conclusion is required.
        QVERIFY(!f.child<QToolButton>("DeleteResultSpeedButton")->isEnabled());
        QVERIFY(f.child<QToolButton>("NewResultSpeedButton")->isEnabled());
        QVERIFY(!f.child<QPushButton>("SaveButton")->isEnabled());
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
    });
    // The close dropped both deletions, so the table still holds the two saved rows.
    QCOMPARE(f.count(QStringLiteral("Results")), 2);
}

// ---- template preview ----------------------------------------------------------------------------

// The chosen form on the sample act, with the organisation as typed and not yet saved.
void TestSetupForm::templatePreviewOnSampleRows()
{
    SetupFixture f;
    f.fillOrganisation();
    f.addMedic(QStringLiteral("Петров"));
    f.addResult(QStringLiteral("Трезв"), 0);
    f.writeFile(QStringLiteral("Образец.fr3"), SampleForm);
    // The preview reads the Sample table, while the Acts row is there to show the real journal is
    // not used.
    f.db.exec(QStringLiteral("INSERT INTO Sample (Number, Patient) VALUES (1, 'Образцов Образ Образович')"));
    f.db.exec(QStringLiteral("INSERT INTO Acts (Number, Patient) VALUES (2, 'Настоящий Человек')"));
    QStringList org, lic, person;
    int copies = 0;
    f.run([&] {
        typeInto(f.child<QLineEdit>("NameEdit"), QStringLiteral("ООО «Д'Артаньян и Ко»"));
        // setText with quotes in the text. The preview still prints the edit's current content.
        f.child<QLineEdit>("LicenseEdit")->setText(QStringLiteral("ЛО-1 от 'сегодня'"));
        // Index 2 is three copies, which the preview's print options must carry.
        f.child<QComboBox>("CopiesComboBox")->setCurrentIndex(2);
        // The handler is called when the preview window comes up modally. It reads the prepared
        // report and closes the window. The watch object must stay alive until the click returns.
        const auto watch = watchModal<Reports::PreviewWindow>([&](Reports::PreviewWindow* w) {
            org = texts(w->report(), QStringLiteral("Org"));
            lic = texts(w->report(), QStringLiteral("Lic"));
            person = texts(w->report(), QStringLiteral("Person"));
            copies = w->printOptions().copies;
            w->reject();
        });
        QVERIFY(f.click("ReportViewSpeedButton"));
        QVERIFY(f.form->changed()); // still unsaved, and the preview changed nothing
        f.boxes.expect(MessageBoxes::No, QStringLiteral("Сохранить изменения?"));
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
    });
    // The name printed is the one just typed, not the one stored.
    QCOMPARE(org, QStringList{ QStringLiteral("ООО «Д'Артаньян и Ко»") });
    QCOMPARE(person, QStringList{ QStringLiteral("Образцов Образ Образович") });
    QCOMPARE(lic, QStringList{ QStringLiteral("ЛО-1 от 'сегодня'") });
    // The copies come from the unsaved combo: index 2 gives 3.
    QCOMPARE(copies, 3);
    // The stored name is still the fixture's, because the preview saved nothing.
    QCOMPARE(f.setupValue(QStringLiteral("Name")).toString(), QStringLiteral("ГБУЗ «НД»"));
}

void TestSetupForm::templatePreviewOfAMissingForm()
{
    SetupFixture f;
    f.addMedic(QStringLiteral("Петров"));
    f.run([&] {
        // No template file exists, so the list is empty.
        QCOMPARE(f.child<QComboBox>("ReportNameComboBox")->count(), 0);
        // The preview of the missing form reports a load error with an error icon instead of
        // opening a window.
        f.boxes.expect(MessageBoxes::Ok, QStringLiteral("Ошибка загрузки формы акта!\n.fr3"));
        QVERIFY(f.click("ReportViewSpeedButton"));
        QCOMPARE(f.boxes.asked().last().caption, QStringLiteral("Ошибка"));
        QCOMPARE(f.boxes.asked().last().icon, MessageBoxes::Icon::Error);
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
    });
    // The failed preview and the close leave no transaction on the connection.
    QVERIFY(!f.db.inTransaction());
}

// A clinic's own forms in the per-user and the machine-wide Zelkavo folder are listed with the shipped ones,
// and one named like a shipped form replaces it (in the list once, and in the preview).
void TestSetupForm::clinicsOwnFormsListedAndPreviewed()
{
    SetupFixture f;
    f.fillOrganisation();
    f.addMedic(QStringLiteral("Петров"));
    f.addResult(QStringLiteral("Трезв"), 0);
    // The shipped copy has no text, so a printed person proves the preview used the clinic's own
    // copy.
    f.writeFile(QStringLiteral("Образец.fr3")); // shipped: no text at all
    f.writeFile(QStringLiteral("Акт.fr3"));
    const QDir data(f.dir.path());
    // Both data folders point into the test's temporary directory.
    f.ctx.folders.userDataFolder = data.filePath(QStringLiteral("home"));
    f.ctx.folders.machineDataFolder = data.filePath(QStringLiteral("machine"));
    // A same-named form goes to the per-user folder, and a form with a new name goes to the
    // machine-wide folder.
    for (const auto& [folder, name, bytes] :
         { std::tuple{ f.ctx.folders.userDataFolder, QStringLiteral("Образец.fr3"), SampleForm },
           std::tuple{ f.ctx.folders.machineDataFolder, QStringLiteral("Справка.fr3"),
                       QByteArray("<TfrxReport/>") } }) {
        const QString own = QDir(folder).filePath(QStringLiteral("Zelkavo"));
        QVERIFY(QDir().mkpath(own));
        QFile file(QDir(own).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(bytes) == bytes.size());
    }
    // The stored name is the one present both shipped and in the per-user folder.
    f.setup(QStringLiteral("ReportName=?"), { QStringLiteral("Образец") });
    f.db.exec(QStringLiteral("INSERT INTO Sample (Number, Patient) VALUES (1, 'Образцов Образ Образович')"));
    QStringList names, person;
    f.run([&] {
        names = items(f.child<QComboBox>("ReportNameComboBox"));
        QCOMPARE(f.child<QComboBox>("ReportNameComboBox")->currentText(), QStringLiteral("Образец"));
        const auto watch = watchModal<Reports::PreviewWindow>([&](Reports::PreviewWindow* w) {
            person = texts(w->report(), QStringLiteral("Person"));
            w->reject();
        });
        QVERIFY(f.click("ReportViewSpeedButton"));
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
    });
    // The clinic's own forms come first, then the shipped ones. The shipped "Образец" does not
    // appear a second time.
    QCOMPARE(names.mid(0, 2), L({ "Образец", "Справка" }));
    QCOMPARE(names.mid(2), L({ "Акт" }));
    // The person's name comes from SampleForm, so the preview loaded the per-user copy.
    QCOMPARE(person, QStringList{ QStringLiteral("Образцов Образ Образович") });
}

// A form copied from a Windows machine as "Ещё.FR3" is listed as "Ещё" and previews as listed.
void TestSetupForm::templateWithAnUpperCaseExtension()
{
    SetupFixture f;
    f.fillOrganisation();
    f.addMedic(QStringLiteral("Петров"));
    f.addResult(QStringLiteral("Трезв"), 0);
    // A file with an upper-case extension.
    f.writeFile(QStringLiteral("Ещё.FR3"), SampleForm);
    f.setup(QStringLiteral("ReportName=?"), { QStringLiteral("Ещё") });
    f.db.exec(QStringLiteral("INSERT INTO Sample (Number, Patient) VALUES (1, 'Образцов Образ Образович')"));
    QStringList person;
    f.run([&] {
        // It is listed once, without the extension.
        QCOMPARE(items(f.child<QComboBox>("ReportNameComboBox")), L({ "Ещё" }));
        const auto watch = watchModal<Reports::PreviewWindow>([&](Reports::PreviewWindow* w) {
            person = texts(w->report(), QStringLiteral("Person"));
            w->reject();
        });
        QVERIFY(f.click("ReportViewSpeedButton"));
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
    });
    QCOMPARE(person, QStringList{ QStringLiteral("Образцов Образ Образович") });
    // Neither the listing nor the preview raised any message.
    QCOMPARE(f.boxes.asked().size(), 0);
}

// ---- printers ------------------------------------------------------------------------------------

// The printers of the real print system in its order; a stored position outside the list selects the
// default printer, whose position the next save stores.
void TestSetupForm::printersFromThePrintSystem()
{
    SystemPrinters system;
    // Runs only when the named printer is present in the system.
    if (!system.names().contains(QStringLiteral("ZelkavoPDF")))
        QSKIP("the CUPS printer ZelkavoPDF is not installed: run scripts/test-services.sh as root");
    const QStringList names = system.names();
    // The system default printer's position in the list, the fallback for an out-of-range stored
    // index.
    const int defaultPosition = int(names.indexOf(system.defaultName()));
    QVERIFY(defaultPosition >= 0);
    SetupFixture f;
    f.fillOrganisation();
    f.addMedic(QStringLiteral("Петров"));
    f.addResult(QStringLiteral("Трезв"), 0);
    // Three stored positions: one past the end and -1, which both fall back to the default, and
    // the last entry, which is kept.
    for (int stored : { int(names.size()), -1, int(names.size()) - 1 }) {
        f.setup(QStringLiteral("PrinterIndex=?"), { stored });
        f.run([&] {
            auto* list = f.child<QComboBox>("PrinterComboBox");
            QCOMPARE(items(list), names);
            QCOMPARE(list->currentIndex(), stored >= 0 && stored < names.size() ? stored : defaultPosition);
            // The subdivision text changes each round, so every opening has an edit and its save
            // is enabled.
            typeInto(f.child<QLineEdit>("PlaceEdit"), QStringLiteral("Другое %1").arg(stored));
            QVERIFY(f.click("SaveButton"));
        });
        // What the save stores is the position the window showed: the kept index, or the default
        // printer's position.
        QCOMPARE(f.setupValue(QStringLiteral("PrinterIndex")).toInt(),
                 stored >= 0 && stored < names.size() ? stored : defaultPosition);
    }
}

// With no printer in the system: the message at the opening, no printer selected, 0 stored.
void TestSetupForm::noPrinterInstalled()
{
    SystemPrinters system;
    // Runs only on a system that lists no printers at all.
    if (!system.names().isEmpty())
        QSKIP("the system has printers; this case runs with CUPS_SERVER pointing at no scheduler");
    SetupFixture f;
    f.fillOrganisation();
    f.addMedic(QStringLiteral("Петров"));
    f.addResult(QStringLiteral("Трезв"), 0);
    // A stored index of 3, which must not survive when no printer exists.
    f.setup(QStringLiteral("PrinterIndex=?"), { 3 });
    f.run([&] {
        // One message, an error, comes up during the opening.
        QCOMPARE(f.boxes.asked().size(), 1);
        QCOMPARE(f.boxes.asked().first().caption, QStringLiteral("Ошибка"));
        QCOMPARE(f.boxes.asked().first().icon, MessageBoxes::Icon::Error);
        QCOMPARE(f.child<QComboBox>("PrinterComboBox")->count(), 0);
        // The printer list is empty and nothing is selected.
        QCOMPARE(f.child<QComboBox>("PrinterComboBox")->currentIndex(), -1);
        typeInto(f.child<QLineEdit>("PlaceEdit"), QStringLiteral("Другое"));
        QVERIFY(f.click("SaveButton"));
    });
    // With no selection, the save stores 0 in place of the 3.
    QCOMPARE(f.setupValue(QStringLiteral("PrinterIndex")).toInt(), 0);
}

// ---- the journal's commands ----------------------------------------------------------------------

// "Параметры" re-reads the journal after "Сохранить" with a new period; "Новый акт" with incomplete
// details warns and opens the settings window.
void TestSetupForm::journalCommands()
{
    SetupFixture f;
    f.addMedic(QStringLiteral("Петров"));
    f.addResult(QStringLiteral("Трезв"), 0);
    // One act stamped years back and one from a day ago, so only the period filter decides how
    // many rows the journal shows.
    f.db.exec(QStringLiteral("INSERT INTO Acts (Number, Patient, ResultVal, CreateDate) VALUES (1, 'Старый', 0, ?)"),
              { QDateTime(QDate(2020, 1, 10), QTime(10, 0)) });
    f.db.exec(QStringLiteral("INSERT INTO Acts (Number, Patient, ResultVal, CreateDate) VALUES (2, 'Новый', 0, ?)"),
              { QDateTime::currentDateTime().addDays(-1) });
    // The journal shares the fixture's context with the window.
    TMainForm journal(f.ctx);
    TSetupForm& form = f.make();
    // The journal's settings command calls this function, so it runs the fixture's window.
    journal.settingsDialog = [&form] { return form.execute(); };
    // The journal is opened with its rows loaded, so both acts show before any settings change.
    journal.OpenJournal(true);
    QCOMPARE(journal.MainADOQuery().rowCount(), 2);

    int openings = 0;
    // Queues the user's actions for the next opening of the window. It must be called before the
    // command that opens the window.
    auto fill = [&](bool organisation, int period) {
        // Counts each opening. The organisation flag chooses between filling all four fields and
        // saving, or closing with Escape.
        QTimer::singleShot(0, &form, [&, organisation, period] {
            ++openings;
            if (organisation) {
                typeInto(f.child<QLineEdit>("NameEdit"), QStringLiteral("ГБУЗ"));
                typeInto(f.child<QLineEdit>("PlaceEdit"), QStringLiteral("Отделение"));
                typeInto(f.child<QLineEdit>("AddressEdit"), QStringLiteral("Адрес"));
                typeInto(f.child<QLineEdit>("LicenseEdit"), QStringLiteral("ЛО"));
            }
            // The period is set in both cases. Only a saved opening passes it on to the journal.
            f.child<QComboBox>("ViewingPeriodComboBox")->setCurrentIndex(period);
            if (organisation)
                QVERIFY(f.click("SaveButton"));
            else
                QTest::keyClick(&form, Qt::Key_Escape);
        });
    };
    // Incomplete details: the warning, then the settings window (closed unsaved here).
    f.boxes.expect(MessageBoxes::Ok, QStringLiteral("Для создания новых актов настройте параметры программы!"));
    f.expectPrinterMessage(); // then the opening's own
    // The unsaved opening after the new-act warning. Its period of 5 is discarded.
    fill(false, 5);
    // With incomplete details, the new-act command warns, opens the settings window, and creates
    // no act window.
    journal.NNewClick();
    QCOMPARE(openings, 1);
    // The first message is the new-act warning, shown under the caption "Новый акт".
    QCOMPARE(f.boxes.asked().first().caption, QStringLiteral("Новый акт"));
    QVERIFY(journal.actWindows().isEmpty());
    // The discarded period leaves the journal showing both acts.
    QCOMPARE(journal.MainADOQuery().rowCount(), 2);

    // Saved with the period "Последний год": the journal shows the newer act only.
    f.expectPrinterMessage();
    // Saved with index 5, the last year, so only the act from a day ago stays in range.
    fill(true, 5);
    // The settings command opens the window and, after the save, reads the journal again.
    journal.NSetupClick();
    QCOMPARE(openings, 2);
    // The journal now shows only the recent act.
    QCOMPARE(journal.MainADOQuery().rowCount(), 1);
    QCOMPARE(journal.MainADOQuery().fieldValue(QStringLiteral("Patient")).toString(), QStringLiteral("Новый"));
    // After both openings, no transaction is left and no expected message went unasked.
    QVERIFY(!f.db.inTransaction());
    QCOMPARE(f.boxes.pending(), 0);
}

// Supplies main(), which creates the application object and runs this class's test slots.
QTEST_MAIN(TestSetupForm)
#include "tst_setupform.moc"
