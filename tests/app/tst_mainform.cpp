/*
 * GUI tests for TMainForm, the journal window. They cover menus, tool bar and icons, command
 * enabling, how the grid and the current row are bound, sorting by titles, reopening after
 * settings change, act windows, closing with open acts, error boxes, saved column widths, the find
 * dialog, tooltips and the first show. JournalWindow gives each form its own JournalTestData
 * database, SettingsStore, scripted message boxes and fixed clock through an AppContext. It swaps
 * the act-window factory, settings dialog and print commands for recorders that count calls. Acts
 * are added before make(), because an act written later shows only after the journal is reopened.
 * init clears the stored settings before every test, and every test runs once per engine.
 */
#include "JournalTestData.h"
#include "ModalRunner.h"
#include "ScriptedMessageBoxes.h"
#include "TestEnvironment.h"
#include "about/Abautunit.h"
#include "app/CommandGuard.h"
#include "app/FindDialog.h"
#include "app/JournalModel.h"
#include "app/Mainunit.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"
#include "platform/gui/QtMessageBoxes.h"
#include "platform/gui/QtTranslations.h"
#include "shell/Wiring.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTranslator>

#include <functional>

namespace {

// Every test date falls in 2024 and defaults to noon, so at(3, 1) is 1 March 2024 at 12:00.
QDateTime at(int m, int d, int h = 12, int min = 0)
{
    return QDateTime(QDate(2024, m, d), QTime(h, min));
}

// Builds a QStringList from UTF-8 literals, so lists of Cyrillic names can be compared with
// QCOMPARE.
QStringList strings(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

// A journal window on its own database, with the later windows replaced by recorders.
class JournalWindow
{
public:
    // withSetup is passed on to JournalTestData: false leaves the Setup table empty. ctx holds
    // pointers to this object's members, so the form must not outlive them.
    explicit JournalWindow(bool withSetup = true)
        : data(withSetup)
    {
        ctx.db = &data.db();
        ctx.settings = &settings;
        ctx.boxes = &boxes;
        ctx.clock = &clock;
    }

    // The form is destroyed first, while settings and the database are still alive;
    // layoutSavedAndRestored reads the widths the form writes into settings as it goes.
    ~JournalWindow() { form.reset(); }

    // make() builds the form on ctx and replaces its later windows with recorders. With show true
    // it waits until the window is exposed, and on failure it records the test failure but still
    // returns the form.
    TMainForm& make(bool show = true)
    {
        form = std::make_unique<TMainForm>(ctx);
        // Records the act id and returns a top-level widget that deletes itself on close. It
        // titles the menu item after the window, and keeps the window in a QPointer list, so a
        // closed window becomes null.
        form->actWindowFactory = [this](qint64 id, QAction* item) -> QWidget* {
            opened.append(id);
            auto* w = new QWidget;
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->setWindowTitle(QStringLiteral("Акт %1").arg(id));
            item->setText(w->windowTitle());
            windows.append(w);
            return w;
        };
        // Counts each showing and runs beforeSettingsSaved first, where tests change the stored
        // period or drop a table. It then answers with settingsSaved, as if the user had saved or
        // cancelled.
        form->settingsDialog = [this] {
            ++settingsShown;
            if (beforeSettingsSaved)
                beforeSettingsSaved();
            return settingsSaved;
        };
        form->previewAct = [this] { ++previews; };
        form->printAct = [this] { ++prints; };
        form->printJournal = [this] { ++journalPrints; };
        if (show) {
            form->show();
            if (!QTest::qWaitForWindowExposed(form.get()))
                QTest::qFail("the journal window is not shown", __FILE__, __LINE__);
        }
        return *form;
    }

    QAction* action(const char* name) const { return form->findChild<QAction*>(QLatin1String(name)); }
    QToolButton* button(const char* name) const { return form->findChild<QToolButton*>(QLatin1String(name)); }
    QTableView* grid() const { return form->MainDBGridEh(); }
    QHeaderView* header() const { return grid()->horizontalHeader(); }
    ResultSet& set() const { return form->MainADOQuery(); }
    // Reads the ID field of the result set's current row, not of the grid's current row.
    qint64 currentId() const { return set().fieldValue(QStringLiteral("ID")).toLongLong(); }
    QString cell(int row, const char* field) const { return set().value(row, QLatin1String(field)).toString(); }

    // Clicks the middle of a title. modelColumn maps a Journal column to the model's section,
    // because the model has extra columns such as the indicator column.
    void clickTitle(int journalColumn, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const int section = JournalModel::modelColumn(journalColumn);
        const QPoint pos(header()->sectionViewportPosition(section) + header()->sectionSize(section) / 2,
                         header()->height() / 2);
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, modifiers, pos);
    }

    QPoint cellPos(int row, int modelColumn) const
    {
        return grid()->visualRect(grid()->model()->index(row, modelColumn)).center();
    }

    // As the user does it: the press makes the row current, then the double click.
    void doubleClickCell(int row, int modelColumn)
    {
        const QPoint pos = cellPos(row, modelColumn);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    }

    JournalTestData data;
    SettingsStore settings;
    ScriptedMessageBoxes boxes;
    // The clock starts at noon on 31 March 2024. Start dates for the viewing period are worked out
    // from it, and tests move it with set().
    FixedClock clock{ at(3, 31, 12, 0) };
    AppContext ctx;
    std::unique_ptr<TMainForm> form;

    // The ids passed to the act-window factory, in order; a new act is recorded as -1.
    QList<qint64> opened;
    QList<QPointer<QWidget>> windows;
    int settingsShown = 0;
    bool settingsSaved = false;
    std::function<void()> beforeSettingsSaved;
    int previews = 0;
    int prints = 0;
    int journalPrints = 0;
};

} // namespace

class MainFormTest : public QObject
{
    Q_OBJECT
private slots:
    // Every test runs on an SQLite file and on the PostgreSQL server.
    void initTestCase_data() { TestDb::addEngines(); }
    void initTestCase() { TestEnvironment::setUp(); }
    // Clearing the settings keeps a layout or period saved by an earlier test from reaching this
    // one.
    void init()
    {
        TestDb::fetchGlobalEngine();
        TestEnvironment::clearSettings();
    }

    // The window the user meets: caption, size limit, menus with their shortcuts, and the tool bar.
    void windowMenusAndToolBar()
    {
        JournalWindow j;
        TMainForm& form = j.make();
        QCOMPARE(form.windowTitle(), QStringLiteral("Медицинское освидетельствование на состояние опьянения"));
        QCOMPARE(form.minimumSize(), QSize(800, 200));

        QStringList menus;
        for (QAction* a : form.menuBar()->actions())
            menus << a->text();
        QCOMPARE(menus,
                 (QStringList{ QStringLiteral("Файл"), QStringLiteral("База"), QStringLiteral("Акты "),
                               QStringLiteral("Помощь") }));
        // The "Акты " menu stays hidden while no act window is open.
        QVERIFY(!form.actsMenu()->menuAction()->isVisible());
        QCOMPARE(form.actsMenu()->objectName(), QStringLiteral("NActs"));

        const QMenu* file = form.findChild<QMenu*>(QStringLiteral("NFile"));
        QStringList items;
        // Separators are written as "-" and other items by objectName, so the expected list fixes
        // both the order and where the dividers go.
        for (QAction* a : file->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        QCOMPARE(
            items,
            strings({ "NNew", "NEdit", "-", "NPreview", "NPrint", "-", "NJurnalPrint", "-", "NSetup", "-", "NExit" }));

        struct Item
        {
            const char* name;
            QString text;
            QKeySequence shortcut;
        };
        // The trailing spaces in "Редактировать " and "Акты " are part of the expected texts.
        const Item expected[] = {
            { "NNew", QStringLiteral("Новый акт"), QKeySequence(Qt::Key_Insert) },
            { "NEdit", QStringLiteral("Редактировать "), QKeySequence() },
            { "NPreview", QStringLiteral("Предварительный просмотр"), QKeySequence() },
            { "NPrint", QStringLiteral("Печать"), QKeySequence(Qt::CTRL | Qt::Key_P) },
            { "NJurnalPrint", QStringLiteral("Журнал"), QKeySequence() },
            { "NSetup", QStringLiteral("Параметры"), QKeySequence(Qt::CTRL | Qt::Key_S) },
            { "NExit", QStringLiteral("Выход"), QKeySequence(Qt::ALT | Qt::Key_F4) },
            { "NSearch", QStringLiteral("Поиск"), QKeySequence(Qt::CTRL | Qt::Key_F) },
            { "NAbaut", QStringLiteral("О программе"), QKeySequence(Qt::Key_F1) },
        };
        for (const Item& e : expected) {
            QAction* a = j.action(e.name);
            QVERIFY2(a, e.name);
            QCOMPARE(a->text(), e.text);
            QCOMPARE(a->shortcut(), e.shortcut);
        }
        QCOMPARE(form.findChild<QMenu*>(QStringLiteral("NBase"))->actions(), QList<QAction*>{ j.action("NSearch") });
        QCOMPARE(form.findChild<QMenu*>(QStringLiteral("NHelp"))->actions(), QList<QAction*>{ j.action("NAbaut") });

        // Buttons in order, separators after the first, second, fourth and fifth.
        const QToolBar* bar = form.findChild<QToolBar*>();
        QStringList layout;
        // Separators are written as "-", and other actions by the objectName of their tool button;
        // an action without a widget is left out.
        for (QAction* a : bar->actions()) {
            if (a->isSeparator())
                layout << QStringLiteral("-");
            else if (QWidget* w = bar->widgetForAction(a))
                layout << w->objectName();
        }
        QCOMPARE(layout,
                 strings({ "NewActToolButton", "-", "EditToolButton", "-", "PreviewToolButton", "PrintToolButton", "-",
                           "SetupToolButton", "-", "AbautToolButton" }));
        const QPair<const char*, QString> tips[] = {
            { "NewActToolButton", QStringLiteral("Заполнение нового акта") },
            { "EditToolButton", QStringLiteral("Редактирование отложенного акта") },
            { "PreviewToolButton", QStringLiteral("Предварительный просмотр акта") },
            { "PrintToolButton", QStringLiteral("Печать текущего акта") },
            { "SetupToolButton", QStringLiteral("Установка параметров программы") },
            { "AbautToolButton", QStringLiteral("О программе") },
        };
        for (const auto& t : tips) {
            QToolButton* b = j.button(t.first);
            QVERIFY2(b, t.first);
            QCOMPARE(b->toolTip(), t.second);
            QVERIFY(!b->icon().isNull());
        }
        // A tool button does what its menu item does.
        QTest::mouseClick(j.button("SetupToolButton"), Qt::LeftButton);
        QCOMPARE(j.settingsShown, 1);
    }

    // The commands' hints, also where a command has no tool button: the "Файл" menu shows them over its items.
    void commandHints()
    {
        JournalWindow j;
        TMainForm& form = j.make();
        const QPair<const char*, QString> hints[] = {
            { "NNew", QStringLiteral("Заполнение нового акта") },
            { "NEdit", QStringLiteral("Редактирование отложенного акта") },
            { "NPreview", QStringLiteral("Предварительный просмотр акта") },
            { "NPrint", QStringLiteral("Печать текущего акта") },
            { "NJurnalPrint", QStringLiteral("Печать выбранных записей журнала") },
            { "NSetup", QStringLiteral("Установка параметров программы") },
        };
        for (const auto& h : hints)
            QCOMPARE(j.action(h.first)->toolTip(), h.second);
        QCOMPARE(j.action("NJurnalPrint")->statusTip(), QStringLiteral("Печать выбранных записей журнала"));

        auto* file = form.findChild<QMenu*>(QStringLiteral("NFile"));
        // The File menu must have tooltips enabled, or the help event sent below would show
        // nothing over its items.
        QVERIFY(file->toolTipsVisible());
        file->popup(form.mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(file));
        const QPoint pos = file->actionGeometry(j.action("NJurnalPrint")).center();
        // Any earlier tooltip is hidden first, so that isVisible after the event reflects this
        // item. Sending the QHelpEvent directly avoids waiting for a hover delay.
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, pos, file->mapToGlobal(pos));
        QApplication::sendEvent(file, &help);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Печать выбранных записей журнала"));
        QToolTip::hideText();
        file->close();
    }

    // Each tool button shows a drawing of its own, whole at the tool bar's icon size.
    void toolBarIcons()
    {
        JournalWindow j;
        TMainForm& form = j.make(false);
        const QSize size = form.findChild<QToolBar*>()->iconSize();
        QList<QImage> drawings;
        for (const char* name : { "NewActToolButton", "EditToolButton", "PreviewToolButton", "PrintToolButton",
                                  "SetupToolButton", "AbautToolButton" }) {
            const QToolButton* b = j.button(name);
            QVERIFY2(b, name);
            // A device pixel ratio of 1 makes the pixmap exactly iconSize. Converting to ARGB32
            // makes qAlpha read a real alpha channel.
            const QImage image = b->icon().pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(image.size(), size);
            int painted = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    painted += qAlpha(image.pixel(x, y)) > 0;
            // An empty or mostly erased drawing covers less than a quarter of the square.
            QVERIFY2(painted > image.width() * image.height() / 4, name);
            // QImage equality compares pixel data, so no two buttons may share the same drawing.
            QVERIFY2(!drawings.contains(image), name);
            drawings.append(image);
        }
    }

    void commandStates_data()
    {
        QTest::addColumn<QList<int>>("states"); // of the acts, oldest first; the newest is current
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("journal");
        // An empty journal disables editing, preview, print, journal print and search.
        QTest::newRow("empty journal") << QList<int>{} << false << false << false;
        // The newest act, the current one, is postponed (-1): it can be edited but not previewed
        // or printed.
        QTest::newRow("postponed act current") << QList<int>{ 0, -1 } << true << false << true;
        // A finished current act (state 2) is the opposite: it can be previewed and printed but
        // not edited.
        QTest::newRow("finished act current") << QList<int>{ -1, 2 } << false << true << true;
        QTest::newRow("sober act current") << QList<int>{ 0 } << false << true << true;
    }

    void commandStates()
    {
        QFETCH(QList<int>, states);
        QFETCH(bool, edit);
        QFETCH(bool, preview);
        QFETCH(bool, journal);
        JournalWindow j;
        for (int i = 0; i < states.size(); ++i)
            j.data.addAct(i + 1, at(3, 1 + i), states.at(i), QStringLiteral("Пациент %1").arg(i));
        j.make();

        // A failed QVERIFY2 here records the failure and returns only from the lambda.
        const auto check = [&](const char* action, const char* button, bool enabled) {
            QVERIFY2(j.action(action)->isEnabled() == enabled, action);
            if (button)
                QVERIFY2(j.button(button)->isEnabled() == enabled, button);
        };
        check("NEdit", "EditToolButton", edit);
        check("NPreview", "PreviewToolButton", preview);
        check("NPrint", "PrintToolButton", preview);
        // Journal print and search depend only on whether the journal has rows, not on the current
        // act.
        check("NJurnalPrint", nullptr, journal);
        check("NSearch", nullptr, journal);
        check("NNew", "NewActToolButton", true);
        check("NSetup", "SetupToolButton", true);
        check("NExit", nullptr, true);
        check("NAbaut", "AbautToolButton", true);

        // Moving to the other act brings the commands along.
        if (states.size() == 2) {
            j.set().first();
            check("NEdit", "EditToolButton", !edit);
            check("NPreview", "PreviewToolButton", !preview);
        }
    }

    // The highlighted row of the grid and the journal's current act are one.
    void currentRowBoundBothWays()
    {
        JournalWindow j;
        for (int i = 0; i < 4; ++i)
            j.data.addAct(i + 1, at(3, 1 + i), 0, QStringLiteral("Пациент %1").arg(i));
        j.make();
        // The journal opens on its newest act, the last of the four rows.
        QCOMPARE(j.set().currentRow(), 3);
        QCOMPARE(j.grid()->currentIndex().row(), 3);

        // A click on the grid moves the set's current row, and setCurrentRow moves the grid's
        // current index and selection.
        QTest::mouseClick(j.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, j.cellPos(1, 3));
        QCOMPARE(j.set().currentRow(), 1);
        j.set().setCurrentRow(2);
        QCOMPARE(j.grid()->currentIndex().row(), 2);
        QVERIFY(j.grid()->selectionModel()->isRowSelected(2, QModelIndex()));

        // The panel by the scroll bar: position, rows, ticked rows.
        j.form->journalModel().setSelected(0, true);
        const QString panel = j.form->findChild<QLabel*>(QStringLiteral("GridInfoPanel"))->text();
        QCOMPARE(panel, QStringLiteral("3 / 4   Выделено: 1"));
        QCOMPARE(j.form->selectedBookmarks(), QVector<Bookmark>{ j.set().bookmark(0) });
    }

    // A double click opens a postponed act and previews a finished one, but not on the title row,
    // the indicator column or an empty journal.
    void doubleClick()
    {
        JournalWindow j;
        const qint64 finished = j.data.addAct(1, at(3, 1), 1, QStringLiteral("Готовый"));
        const qint64 postponed = j.data.addAct(2, at(3, 2), -1, QStringLiteral("Отложенный"));
        j.data.fillOrganisation(QStringLiteral("ГБУЗ"), QStringLiteral("Отделение"), QStringLiteral("Адрес"),
                                QStringLiteral("Лицензия"));
        j.make();
        Q_UNUSED(finished)

        QTest::mouseDClick(j.header()->viewport(), Qt::LeftButton, Qt::NoModifier,
                           QPoint(j.header()->sectionViewportPosition(3) + 5, j.header()->height() / 2));
        j.doubleClickCell(1, JournalModel::IndicatorColumn);
        QCOMPARE(j.previews, 0);
        QVERIFY(j.opened.isEmpty());

        // Row 1 is the postponed act, so its window is opened with its id. Row 0 is finished, so
        // it is previewed and no window opens.
        j.doubleClickCell(1, JournalModel::modelColumn(Journal::PatientColumn));
        QCOMPARE(j.opened, QList<qint64>{ postponed });
        QCOMPARE(j.previews, 0);

        j.doubleClickCell(0, JournalModel::modelColumn(Journal::ResultValColumn));
        QCOMPARE(j.previews, 1);
        QCOMPARE(j.opened.size(), 1);
    }

    void doubleClickOnEmptyJournal()
    {
        JournalWindow j;
        j.make();
        QTest::mouseDClick(j.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
        // An invalid index given straight to the handler opens nothing and previews nothing.
        j.form->MainDBGridEhDblClick(QModelIndex());
        QCOMPARE(j.previews, 0);
        QVERIFY(j.opened.isEmpty());
    }

    // Title clicks sort the loaded rows and keep the current act; Ctrl adds, reverses and removes columns.
    void sortByTitles()
    {
        JournalWindow j;
        // The two Андреев acts, numbers 10 and 40, show how ties are broken. The numbers are out
        // of creation order so that sorting by Number is visible.
        const QStringList names = { QStringLiteral("Борисов"), QStringLiteral("Андреев"), QStringLiteral("Власов"),
                                    QStringLiteral("Андреев") };
        const int numbers[] = { 30, 10, 20, 40 };
        QList<qint64> ids;
        for (int i = 0; i < names.size(); ++i)
            ids << j.data.addAct(numbers[i], at(3, 1 + i), 0, names.at(i));
        j.make();
        JournalModel& model = j.form->journalModel();
        // An act written behind the journal's back shows only after a reopen: sorting must not query.
        j.data.addAct(50, at(3, 20), 0, QStringLiteral("Абрамов"));
        // Row 2 is made current (Власов) and row 0 is ticked. Sorting keeps the current act but
        // clears the ticks.
        j.set().setCurrentRow(2); // Власов
        model.setSelected(0, true);

        const auto order = [&](const char* field) {
            QStringList values;
            for (int r = 0; r < j.set().rowCount(); ++r)
                values << j.cell(r, field);
            return values;
        };
        const auto marker = [&](int column) {
            return model.headerData(JournalModel::modelColumn(column), Qt::Horizontal, JournalModel::SortMarkerRole)
                .toInt();
        };

        // On Patient, marker 2 goes with A to Z and 1 with Z to A, while 0 means the column does
        // not take part.
        j.clickTitle(Journal::PatientColumn); // text: A to Z first
        QCOMPARE(order("Patient"), strings({ "Андреев", "Андреев", "Борисов", "Власов" }));
        // The two Андреев acts keep their journal order, 10 then 40, because number 10 was created
        // first.
        QCOMPARE(order("Number"), strings({ "10", "40", "30", "20" })); // ties keep the journal's order
        QCOMPARE(j.currentId(), ids.at(2));
        QCOMPARE(model.selectedCount(), 0);
        QCOMPARE(marker(Journal::PatientColumn), 2);
        QCOMPARE(marker(Journal::CreateDateColumn), 0);

        j.clickTitle(Journal::PatientColumn);
        QCOMPARE(order("Patient"), strings({ "Власов", "Борисов", "Андреев", "Андреев" }));
        QCOMPARE(marker(Journal::PatientColumn), 1);
        QCOMPARE(j.currentId(), ids.at(2));

        // A plain click on another title replaces the sort, which clears Patient's marker.
        j.clickTitle(Journal::NumberColumn); // number: largest first
        QCOMPARE(order("Number"), strings({ "40", "30", "20", "10" }));
        QCOMPARE(marker(Journal::PatientColumn), 0);

        j.clickTitle(Journal::PatientColumn);
        // Ctrl adds Number as the second key under Patient, largest number first. Андреев 40 now
        // comes before Андреев 10, and SortPlaceRole reports place 2.
        j.clickTitle(Journal::NumberColumn, Qt::ControlModifier);
        QCOMPARE(order("Number"), strings({ "40", "10", "30", "20" }));
        QCOMPARE(model
                     .headerData(JournalModel::modelColumn(Journal::NumberColumn), Qt::Horizontal,
                                 JournalModel::SortPlaceRole)
                     .toInt(),
                 2);
        // A second Ctrl-click reverses Number within the ties, and a third removes it, leaving
        // Patient alone at marker 2.
        j.clickTitle(Journal::NumberColumn, Qt::ControlModifier);
        QCOMPARE(order("Number"), strings({ "10", "40", "30", "20" }));
        j.clickTitle(Journal::NumberColumn, Qt::ControlModifier);
        QCOMPARE(marker(Journal::NumberColumn), 0);
        QCOMPARE(marker(Journal::PatientColumn), 2);
        QCOMPARE(order("Number"), strings({ "10", "40", "30", "20" }));
        QCOMPARE(j.currentId(), ids.at(2));
        QCOMPARE(j.grid()->currentIndex().row(), j.set().currentRow());
        // The statement and the row count are unchanged, showing that no reopen happened.
        QCOMPARE(j.set().sql(), QStringLiteral("SELECT * FROM Acts\nORDER BY CreateDate, ID"));
        QCOMPARE(j.set().rowCount(), 4);
        QVERIFY(!order("Patient").contains(QStringLiteral("Абрамов")));

        // The indicator column does not sort.
        const SortMarkers before = model.sortMarkers();
        // Three pixels into section 0 is the indicator column, whose title does not sort.
        const QPoint indicator(j.header()->sectionViewportPosition(0) + 3, j.header()->height() / 2);
        QTest::mouseClick(j.header()->viewport(), Qt::LeftButton, Qt::NoModifier, indicator);
        QCOMPARE(model.sortMarkers(), before);
    }

    // Saving the settings without changing the statement leaves the journal alone.
    void reopenWithSameStatementChangesNothing()
    {
        JournalWindow j;
        // Period code 2 is one month back from 31 March, so all four acts from 10 to 13 March are
        // in range.
        j.data.setViewingPeriod(2);
        for (int i = 0; i < 4; ++i)
            j.data.addAct(4 - i, at(3, 10 + i), 0, QStringLiteral("Пациент %1").arg(i));
        j.make();
        j.clickTitle(Journal::NumberColumn);
        j.set().setCurrentRow(1);
        const qint64 current = j.currentId();
        j.form->journalModel().setSelected(3, true);
        QSignalSpy reset(&j.set(), &ResultSet::reset);

        // The settings are saved, but on the same day the start date and the text are the same.
        // The statement is equal, so the set is not reset and the sort, ticks and current act all
        // stay.
        j.settingsSaved = true;
        j.action("NSetup")->trigger();
        QCOMPARE(j.settingsShown, 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(j.currentId(), current);
        QCOMPARE(j.form->journalModel().selectedCount(), 1);
        QCOMPARE(j.form->journalModel().sortMarkers(), (SortMarkers{ { Journal::NumberColumn, true } }));

        // The next day the bound start date differs: that is another statement.
        j.clock.set(at(4, 1, 8, 0));
        j.action("NSetup")->trigger();
        QVERIFY(reset.count() > 0);
        QCOMPARE(j.set().params(), QVariantList{ QVariant(QDate(2024, 3, 1)) });
        QCOMPARE(j.currentId(), current);
    }

    // Another period reopens the journal in its own order; the current act stays when it is still in it,
    // else the newest act becomes current.
    void reopenWithAnotherPeriod()
    {
        JournalWindow j;
        // Only this act, from 10 January, falls outside one month back from 31 March, which starts
        // on 29 February.
        const qint64 old = j.data.addAct(1, at(1, 10), 0, QStringLiteral("Январский"));
        const qint64 march10 = j.data.addAct(2, at(3, 10), 0, QStringLiteral("Яковлев"));
        const qint64 march20 = j.data.addAct(3, at(3, 20), -1, QStringLiteral("Антонов"));
        const qint64 march30 = j.data.addAct(4, at(3, 30), 1, QStringLiteral("Борисов"));
        j.make();
        QCOMPARE(j.set().rowCount(), 4);
        QCOMPARE(j.currentId(), march30); // the newest act when the journal opens

        j.clickTitle(Journal::PatientColumn);
        QVERIFY(j.set().locateId(march20));
        j.settingsSaved = true;
        // The period changes inside the dialog hook, so the form finds the new setting when the
        // dialog reports that it was saved.
        j.beforeSettingsSaved = [&] { j.data.setViewingPeriod(2); };
        j.action("NSetup")->trigger();
        // After the reopen the rows are in statement order again: march10, march20, march30. The
        // marker is reset to CreateDate with false, the same flag the oldest-first order records.
        QCOMPARE(j.set().rowCount(), 3);
        QCOMPARE(j.currentId(), march20);
        QCOMPARE(j.cell(0, "ID").toLongLong(), march10);
        QCOMPARE(j.form->journalModel().sortMarkers(), (SortMarkers{ { Journal::CreateDateColumn, false } }));
        // march20 is the second row in CreateDate order, so the grid's current index follows it to
        // row 1.
        QCOMPARE(j.grid()->currentIndex().row(), 1);

        j.beforeSettingsSaved = [&] { j.data.setViewingPeriod(0); };
        j.action("NSetup")->trigger();
        // With every act shown, the January act is made current. The month period below leaves it
        // out, so the newest act, march30, becomes current; it is finished, so preview is enabled.
        QVERIFY(j.set().locateId(old));
        j.beforeSettingsSaved = [&] { j.data.setViewingPeriod(2); };
        j.action("NSetup")->trigger();
        QCOMPARE(j.set().rowCount(), 3);
        QCOMPARE(j.currentId(), march30);
        QVERIFY(j.action("NPreview")->isEnabled());
    }

    // A journal statement the database refuses is shown in the application's error box; the program goes on.
    void refusedStatementIsReported()
    {
        JournalWindow j;
        j.data.addAct(1, at(3, 1), 0, QStringLiteral("Иванов"));
        j.make();
        j.settingsSaved = true;
        j.beforeSettingsSaved = [&] {
            // The table is dropped inside the dialog hook, so the reopen that follows the save
            // fails in the database.
            j.data.setViewingPeriod(1);
            j.data.db().exec(QStringLiteral("DROP TABLE Acts"));
        };
        // One OK answer is scripted; pending() at 0 shows that the error box consumed it.
        j.boxes.expect(MessageBoxes::Ok);
        j.action("NSetup")->trigger();
        QCOMPARE(j.boxes.pending(), 0);
        QCOMPARE(j.boxes.asked().size(), 1);
        QCOMPARE(j.boxes.asked().at(0).caption, applicationTitle());
        QCOMPARE(j.boxes.asked().at(0).icon, MessageBoxes::Icon::Error);
        // First what failed, in Russian; then the database's own words, which name the missing table.
        const QString text = j.boxes.asked().at(0).text;
        QVERIFY2(text.startsWith(QStringLiteral("Ошибка при обращении к базе данных.\n")), qPrintable(text));
        // Everything after the first line is the database's own message, which must name the acts
        // table.
        QVERIFY2(text.section(QLatin1Char('\n'), 1).contains(QLatin1String("acts"), Qt::CaseInsensitive),
                 qPrintable(text));
        // After the failure the set is inactive and search is disabled, but a new act can still be
        // started and the window stays open.
        QVERIFY(!j.set().isActive());
        QVERIFY(!j.action("NSearch")->isEnabled());
        QVERIFY(j.action("NNew")->isEnabled());
        QVERIFY(j.form->isVisible());
    }

    void newActNeedsTheOrganisation()
    {
        JournalWindow j;
        // A department of spaces only counts as missing, so the new act is refused.
        j.data.fillOrganisation(QStringLiteral("ГБУЗ"), QStringLiteral("   "), QStringLiteral("Адрес"),
                                QStringLiteral("Лицензия"));
        j.make();
        j.boxes.expect(MessageBoxes::Ok, QStringLiteral("Для создания новых актов настройте параметры программы!"));
        j.action("NNew")->trigger();
        QCOMPARE(j.boxes.pending(), 0);
        const MessageBoxes::Request& box = j.boxes.asked().at(0);
        QCOMPARE(box.caption, QStringLiteral("Новый акт"));
        QCOMPARE(box.text, QStringLiteral("Для создания новых актов настройте параметры программы!"));
        QCOMPARE(box.icon, MessageBoxes::Icon::Warning);
        QCOMPARE(box.buttons, MessageBoxes::Buttons(MessageBoxes::Ok));
        // After the warning the settings dialog is shown once, and no act window opens.
        QCOMPARE(j.settingsShown, 1);
        QVERIFY(j.opened.isEmpty());
        QVERIFY(!j.form->actsMenu()->menuAction()->isVisible());

        // An empty Setup table is just as incomplete.
        JournalWindow empty(false);
        empty.make();
        empty.boxes.expect(MessageBoxes::Ok, QStringLiteral("настройте параметры"));
        empty.action("NNew")->trigger();
        QCOMPARE(empty.settingsShown, 1);
        QVERIFY(empty.opened.isEmpty());
    }

    // "Акты " lists the open act windows, one item each, and is hidden while there is none.
    void actsMenu()
    {
        JournalWindow j;
        j.data.fillOrganisation(QStringLiteral("ГБУЗ"), QStringLiteral("Отделение"), QStringLiteral("Адрес"),
                                QStringLiteral("Лицензия"));
        const qint64 postponed = j.data.addAct(1, at(3, 1), -1, QStringLiteral("Отложенный"));
        TMainForm& form = j.make();
        QMenu* acts = form.actsMenu();

        // Each new act opens its own window with id -1, and the "Акты " menu gets one item per
        // window.
        j.action("NNew")->trigger();
        j.action("NNew")->trigger();
        QCOMPARE(j.opened, (QList<qint64>{ -1, -1 }));
        QVERIFY(acts->menuAction()->isVisible());
        QCOMPARE(acts->actions().size(), 2);
        QCOMPARE(form.actWindows().size(), 2);
        QCOMPARE(acts->actions().at(1)->text(), j.windows.at(1)->windowTitle()); // the window has its item
        QVERIFY(j.windows.at(0)->isVisible() && j.windows.at(1)->isVisible());
        // Act windows are top-level, and the form tags each one with an actId property.
        QVERIFY(!j.windows.at(0)->parent());
        QCOMPARE(j.windows.at(0)->property("actId").toLongLong(), -1);

        j.action("NEdit")->trigger();
        QCOMPARE(j.opened.last(), postponed);
        QCOMPARE(acts->actions().size(), 3);
        QPointer<QWidget> edited = j.windows.at(2);
        QCOMPARE(edited->property("actId").toLongLong(), postponed);

        // A second "Редактировать " on the same act brings its window back instead of opening another.
        edited->setWindowState(Qt::WindowMinimized);
        j.action("NEdit")->trigger();
        QCOMPARE(j.opened.size(), 3);
        QCOMPARE(acts->actions().size(), 3);
        QVERIFY(!edited->isMinimized());

        // Its item brings a window forward too.
        j.windows.at(0)->setWindowState(Qt::WindowMinimized);
        acts->actions().at(0)->trigger();
        QVERIFY(!j.windows.at(0)->isMinimized());

        // The window deletes itself on close, and QTRY_VERIFY waits for that deferred deletion
        // before its menu item is counted as gone.
        edited->close();
        QTRY_VERIFY(edited.isNull());
        QCOMPARE(acts->actions().size(), 2);
        QVERIFY(acts->menuAction()->isVisible());

        // A window that frees its own item on closing leaves no trace either.
        delete acts->actions().at(0);
        QCOMPARE(form.actWindows().size(), 1);
        j.windows.at(0)->close();
        j.windows.at(1)->close();
        QTRY_VERIFY(j.windows.at(1).isNull());
        QCOMPARE(acts->actions().size(), 0);
        QVERIFY(!acts->menuAction()->isVisible());
    }

    void closeWithoutActs()
    {
        JournalWindow j;
        j.make();
        // With no act windows open, close succeeds without asking anything.
        QVERIFY(j.form->close());
        QVERIFY(j.boxes.asked().isEmpty());
    }

    void closeWithActs_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes: close, acts discarded") << int(MessageBoxes::Yes);
        QTest::newRow("no: stay") << int(MessageBoxes::No);
    }

    // Open acts are brought forward and the user confirms losing them; they go without their own questions.
    void closeWithActs()
    {
        QFETCH(int, answer);
        const bool yes = answer == MessageBoxes::Yes;
        JournalWindow j;
        j.data.fillOrganisation(QStringLiteral("ГБУЗ"), QStringLiteral("Отделение"), QStringLiteral("Адрес"),
                                QStringLiteral("Лицензия"));
        j.make();
        j.action("NNew")->trigger();
        j.action("NNew")->trigger();
        // The second window is minimized so the question can check that the form brings it back
        // before asking.
        j.windows.at(1)->setWindowState(Qt::WindowMinimized);

        bool frontWhenAsked = false;
        // Runs when the box appears and records whether both act windows are in front at that
        // moment.
        j.boxes.onShow = [&](const MessageBoxes::Request&) {
            frontWhenAsked = j.windows.at(0)->isVisible() && !j.windows.at(1)->isMinimized();
        };
        j.boxes.expect(MessageBoxes::Button(answer));
        QCOMPARE(j.form->close(), yes);
        QCOMPARE(j.boxes.pending(), 0);
        const MessageBoxes::Request& box = j.boxes.asked().at(0);
        QCOMPARE(box.text, QStringLiteral("Остались открытыми акты!\nЗакрыть программу без сохранения данных актов?"));
        QCOMPARE(box.caption, QStringLiteral("Внимание!"));
        QCOMPARE(box.icon, MessageBoxes::Icon::Warning);
        QCOMPARE(box.buttons, MessageBoxes::Yes | MessageBoxes::No);
        QVERIFY(box.applicationModal);
        QVERIFY(frontWhenAsked);

        // Answering Yes hides the form and deletes both act windows. Answering No keeps
        // everything, and the first act window stays visible.
        QCOMPARE(j.form->isVisible(), !yes);
        QCOMPARE(j.windows.at(0).isNull(), yes);
        QCOMPARE(j.windows.at(1).isNull(), yes);
        QCOMPARE(j.form->actsMenu()->menuAction()->isVisible(), !yes);
        if (!yes)
            QVERIFY(j.windows.at(0)->isVisible());

        // Once the form has closed, NExit asks nothing more. While acts stay open it asks again
        // and is answered No.
        j.boxes.clear();
        if (!yes)
            j.boxes.expect(MessageBoxes::No);
        j.action("NExit")->trigger();
        QCOMPARE(j.boxes.asked().size(), yes ? 0 : 1);
        QCOMPARE(j.form->isVisible(), !yes);
    }

    // The close question as the user meets it: the real message box, with Qt's Russian texts loaded as at
    // start-up, reads "Да" and "Нет"; "Нет" keeps the program open.
    void closeQuestionInRussian()
    {
        QVERIFY2(!QtTranslations::installRussian(*qApp).isEmpty(),
                 "Qt's Russian catalogues are missing (scripts/install-deps.sh installs qt6-translations-l10n)");
        // When the test ends, every translator that is a direct child of the application is
        // removed and deleted, so later tests run with Qt's untranslated texts.
        const auto dropTranslations = qScopeGuard([] {
            for (QTranslator* t : qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly)) {
                QCoreApplication::removeTranslator(t);
                delete t;
            }
        });
        JournalWindow j;
        QtMessageBoxes realBoxes;
        // The real message boxes are put into ctx before make(), so the form is built with them.
        j.ctx.boxes = &realBoxes;
        j.data.fillOrganisation(QStringLiteral("ГБУЗ"), QStringLiteral("Отделение"), QStringLiteral("Адрес"),
                                QStringLiteral("Лицензия"));
        j.make();
        j.action("NNew")->trigger();

        QString text;
        QStringList buttons;
        // watchModal handles the real QMessageBox while it is modal. It records the text and the
        // button labels with '&' removed, then clicks the No-role button, or rejects the box when
        // there is none.
        const auto watch = watchModal<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            QAbstractButton* no = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                buttons << b->text().remove(QLatin1Char('&'));
                if (box->buttonRole(b) == QMessageBox::NoRole)
                    no = b;
            }
            if (no)
                no->click();
            else
                box->reject();
        });
        QVERIFY(!j.form->close());
        QCOMPARE(text, QStringLiteral("Остались открытыми акты!\nЗакрыть программу без сохранения данных актов?"));
        // The labels are sorted because the order of the buttons depends on the platform style.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{ QStringLiteral("Да"), QStringLiteral("Нет") }));
        QVERIFY(j.form->isVisible());
        QVERIFY(j.windows.at(0));
        j.windows.at(0)->close();
    }

    // An error a command does not handle itself: a database error opens with what failed, in Russian, and
    // keeps the database's own words; any other error shows its own text.
    void commandErrors_data()
    {
        QTest::addColumn<bool>("database");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("raised");
        QTest::addColumn<QString>("shown");
        // With no command-specific failure, a database error gets the general Russian line, then
        // its own text.
        QTest::newRow("database, said generally")
            << true << QString() << QStringLiteral("no such table: Acts")
            << QStringLiteral("Ошибка при обращении к базе данных.\nno such table: Acts");
        // A command's failure text takes the place of the general line, and the trailing newline
        // of the database text is not shown.
        QTest::newRow("database, the command says what failed")
            << true << QStringLiteral("Не удалось сохранить настройки.")
            << QStringLiteral("ERROR:  could not obtain lock on row in relation \"setup\"\n")
            << QStringLiteral("Не удалось сохранить настройки.\nERROR:  could not obtain lock on row in relation "
                              "\"setup\"");
        // A database error with no text shows only the first line.
        QTest::newRow("database, no words of its own")
            << true << QString() << QString() << QStringLiteral("Ошибка при обращении к базе данных.");
        // Any other exception shows only its own text, and the failure text is not shown.
        QTest::newRow("another error") << false << QStringLiteral("Не удалось сохранить настройки.")
                                       << QStringLiteral("bad_alloc") << QStringLiteral("bad_alloc");
    }
    void commandErrors()
    {
        QFETCH(bool, database);
        QFETCH(QString, failure);
        QFETCH(QString, raised);
        QFETCH(QString, shown);
        ScriptedMessageBoxes boxes;
        QWidget parent;
        boxes.expect(MessageBoxes::Ok);
        // runCommand returns false when the command throws. It shows a single error box under the
        // parent, with the application's title and the error icon.
        const bool ran = runCommand(
            boxes, &parent,
            [&] {
                if (database)
                    throw DbError(raised);
                throw std::runtime_error(raised.toStdString());
            },
            failure);
        QVERIFY(!ran);
        QCOMPARE(boxes.asked().size(), 1);
        const MessageBoxes::Request& box = boxes.asked().front();
        QCOMPARE(box.text, shown);
        QCOMPARE(box.caption, applicationTitle());
        QCOMPARE(box.icon, MessageBoxes::Icon::Error);
        QCOMPARE(box.parent, &parent);

        // The same box for an error that leaves a command unhandled altogether.
        ScriptedMessageBoxes unhandled;
        unhandled.expect(MessageBoxes::Ok);
        // showCommandError builds the same text and caption for an exception caught elsewhere.
        if (database)
            showCommandError(unhandled, &parent, DbError(raised), failure);
        else
            showCommandError(unhandled, &parent, std::runtime_error(raised.toStdString()), failure);
        QCOMPARE(unhandled.asked().size(), 1);
        QCOMPARE(unhandled.asked().front().text, shown);
        QCOMPARE(unhandled.asked().front().caption, applicationTitle());

        // A command that goes through shows nothing.
        ScriptedMessageBoxes quiet;
        QVERIFY(runCommand(
            quiet, &parent, [] {}, failure));
        QVERIFY(quiet.asked().isEmpty());
    }

    // Widths are saved on the way out and restored at start-up; saved sort markers and positions are not applied.
    void layoutSavedAndRestored()
    {
        {
            JournalWindow j;
            TMainForm& form = j.make(false);
            // RestoreJournalLayout comes before show, in that order.
            form.RestoreJournalLayout();
            form.show();
            j.header()->resizeSection(JournalModel::modelColumn(Journal::PatientColumn), 333);
            j.clickTitle(Journal::NumberColumn);
            // Destroying the form writes one entry per journal column under "MainDBGrid", eight in
            // all. The second comma-separated field is the width, 333 for the resized Patient
            // column.
            j.form.reset();
            const QMap<QString, QString> saved = j.settings.gridLayout(QStringLiteral("MainDBGrid"));
            QCOMPARE(saved.size(), 8);
            QCOMPARE(saved.value(QStringLiteral("MainDBGridEh.Patient")), QStringLiteral("2,333,0,1,0,0,0,0,0"));
            // Number is saved with different fields from Patient after its title was clicked; only
            // the full strings are checked.
            QCOMPARE(saved.value(QStringLiteral("MainDBGridEh.Number")), QStringLiteral("0,60,1,1,1,0,0,0,0"));
            QVERIFY(saved.contains(QStringLiteral("MainDBGridEh.BirthDay")));
            QVERIFY(saved.contains(QStringLiteral("MainDBGridEh.CreateDate")));
        }
        {
            JournalWindow j;
            // Patient's saved width is 250, and its other fields differ from the designed ones.
            // The Result entry is unreadable, so Result keeps its designed width.
            j.settings.setGridLayout(
                QStringLiteral("MainDBGrid"),
                { { QStringLiteral("MainDBGridEh.Patient"), QStringLiteral("6,250,1,0,1,0,0,0,0") },
                  { QStringLiteral("MainDBGridEh.Result"), QStringLiteral("garbage") } });
            TMainForm& form = j.make(false);
            const int designedNumber = j.header()->sectionSize(JournalModel::modelColumn(Journal::NumberColumn));
            const int designedResult = j.header()->sectionSize(JournalModel::modelColumn(Journal::ResultColumn));
            form.RestoreJournalLayout();
            form.show();
            const int patient = JournalModel::modelColumn(Journal::PatientColumn);
            QCOMPARE(j.header()->sectionSize(patient), 250);
            QCOMPARE(j.header()->sectionSize(JournalModel::modelColumn(Journal::NumberColumn)), designedNumber);
            QCOMPARE(j.header()->sectionSize(JournalModel::modelColumn(Journal::ResultColumn)), designedResult);
            // Only the width is applied: Patient keeps its position and stays visible, and the
            // sort stays the default CreateDate one.
            QCOMPARE(j.header()->visualIndex(patient), patient);
            QVERIFY(!j.header()->isSectionHidden(patient));
            QCOMPARE(form.journalModel().sortMarkers(), (SortMarkers{ { Journal::CreateDateColumn, false } }));
            // The width survives the journal being opened and reopened.
            form.OpenJournal(true);
            QCOMPARE(j.header()->sectionSize(patient), 250);
        }
        {
            // Without a restore (no database at start-up) the saved layout is left as it was.
            JournalWindow j;
            j.settings.setGridLayout(
                QStringLiteral("MainDBGrid"),
                { { QStringLiteral("MainDBGridEh.Patient"), QStringLiteral("2,111,0,1,0,0,0,0,0") } });
            j.make();
            j.header()->resizeSection(JournalModel::modelColumn(Journal::PatientColumn), 400);
            j.form.reset();
            const QMap<QString, QString> saved = j.settings.gridLayout(QStringLiteral("MainDBGrid"));
            QCOMPARE(saved.size(), 1);
            QCOMPARE(saved.value(QStringLiteral("MainDBGridEh.Patient")), QStringLiteral("2,111,0,1,0,0,0,0,0"));
        }
    }

    // The last column stretches to fill the grid, but what is saved is its own width: a short journal
    // (no vertical scroll bar) does not hand a wider column to the next start, where a long journal
    // would then run past the grid's right edge.
    void stretchedLastColumnKeepsItsWidth()
    {
        const QString doctorKey = QStringLiteral("MainDBGridEh.DoctorName");
        // Reads field 1, the width, of the DoctorName entry.
        const auto savedWidth = [&](SettingsStore& settings) {
            return settings.gridLayout(QStringLiteral("MainDBGrid")).value(doctorKey).section(QLatin1Char(','), 1, 1);
        };
        {
            // Narrow columns, so the last one has room to stretch into on the test screen.
            SettingsStore settings;
            settings.setGridLayout(
                QStringLiteral("MainDBGrid"),
                { { QStringLiteral("MainDBGridEh.CreateDate"), QStringLiteral("1,100,0,1,0,0,0,0,0") },
                  { QStringLiteral("MainDBGridEh.Patient"), QStringLiteral("2,100,0,1,0,0,0,0,0") },
                  { QStringLiteral("MainDBGridEh.BirthDay"), QStringLiteral("3,60,0,1,0,0,0,0,0") },
                  { QStringLiteral("MainDBGridEh.FromInfo"), QStringLiteral("4,60,0,1,0,0,0,0,0") },
                  { QStringLiteral("MainDBGridEh.Result"), QStringLiteral("5,60,0,1,0,0,0,0,0") },
                  { doctorKey, QStringLiteral("7,150,0,1,0,0,0,0,0") } });
        }
        const int doctor = JournalModel::modelColumn(Journal::DoctorNameColumn);
        // Short and long journals alternate, so a width saved by one run would show up in the
        // next.
        for (const char* journal : { "short", "long", "short", "short", "long" }) {
            const bool isLong = qstrcmp(journal, "long") == 0;
            JournalWindow j;
            // Forty acts need a vertical scroll bar and three do not; the visible check below
            // confirms which case is running.
            for (int i = 0; i < (isLong ? 40 : 3); ++i)
                j.data.addAct(i + 1, at(3, 1).addSecs(i * 600), 0, QStringLiteral("Пациент %1").arg(i));
            TMainForm& form = j.make(false);
            form.RestoreJournalLayout();
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QCOMPARE(j.grid()->verticalScrollBar()->isVisible(), isLong);
            const int room = j.grid()->viewport()->width();
            // A doctor column wider than 150 shows that it has been stretched, yet the width saved
            // below is still 150.
            QVERIFY2(j.header()->sectionSize(doctor) > 150, journal);
            // The columns fill the grid exactly: nothing runs past its right edge.
            QCOMPARE(j.header()->length(), room);
            form.close();
            j.form.reset();
            QCOMPARE(savedWidth(j.settings), QStringLiteral("150"));
        }
        {
            // A width the user gives the last column is its own.
            JournalWindow j;
            j.data.addAct(1, at(3, 1), 0, QStringLiteral("Иванов"));
            TMainForm& form = j.make(false);
            form.RestoreJournalLayout();
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            const int wider = j.grid()->viewport()->width();
            // A width the user sets by hand, here the whole viewport, is saved as given.
            j.header()->resizeSection(doctor, wider);
            QCOMPARE(j.header()->sectionSize(doctor), wider);
            j.form.reset();
            QCOMPARE(savedWidth(j.settings), QString::number(wider));
        }
    }

    // The find dialog moves the current row to the match and says so when there is none.
    void findDialog()
    {
        JournalWindow j;
        for (int i = 0; i < 5; ++i)
            j.data.addAct(i + 1, at(3, 1 + i), 0, QStringLiteral("Пациент %1").arg(i));
        j.make();
        // The search starts from row 0 and goes down, so "пациент 3" is found at row 3 regardless
        // of case.
        j.set().first();

        int foundRow = -1;
        QString notFound;
        QString caption;
        int columns = 0;
        // The handler runs while the dialog is modal, and trigger() returns once the dialog has
        // closed.
        whenModal([&](QWidget* modal) {
            caption = modal->windowTitle();
            auto* pattern = modal->findChild<QLineEdit*>(QStringLiteral("PatternEdit"));
            auto* find = modal->findChild<QPushButton*>(QStringLiteral("FindButton"));
            auto* status = modal->findChild<QLabel*>(QStringLiteral("StatusLabel"));
            // The column box lists "all columns" and then each of the eight journal columns, which
            // makes nine items.
            columns = modal->findChild<QComboBox*>(QStringLiteral("ColumnComboBox"))->count();
            QVERIFY(pattern->text().isEmpty());
            pattern->setText(QStringLiteral("пациент 3"));
            QTest::mouseClick(find, Qt::LeftButton);
            // The current row is read while the dialog is still open, straight after Find.
            foundRow = j.set().currentRow();
            QVERIFY(status->text().isEmpty());
            // A pattern no act holds shows the status text and leaves the current row at 3.
            pattern->setText(QStringLiteral("Никого"));
            QTest::mouseClick(find, Qt::LeftButton);
            notFound = status->text();
            modal->close();
        });
        j.action("NSearch")->trigger();
        QCOMPARE(caption, QStringLiteral("Поиск"));
        QCOMPARE(columns, 9); // all columns, then each
        QCOMPARE(foundRow, 3);
        QCOMPARE(j.set().currentRow(), 3);
        QCOMPARE(j.grid()->currentIndex(),
                 j.grid()->model()->index(3, JournalModel::modelColumn(Journal::PatientColumn)));
        QCOMPARE(notFound, FindDialog::notFoundText());
    }

    void findFromTheOpeningRow_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("row");

        // The journal opens on its newest act, Яковлев (row 4); Абрамов is the oldest (row 0).
        for (const char* direction : { "Вниз", "Вверх", "Везде" }) {
            const QString d = QString::fromUtf8(direction);
            // Starting on row 4, each direction reaches Яковлев on row 4 itself and Абрамов on row
            // 0, wrapping round where needed. Nobody means no match in any direction.
            QTest::addRow("%s, the newest act", direction) << d << QStringLiteral("Яковлев") << 4;
            QTest::addRow("%s, the oldest act", direction) << d << QStringLiteral("Абрамов") << 0;
            QTest::addRow("%s, nobody", direction) << d << QStringLiteral("Никого") << -1;
        }
    }

    // The journal as it opens, on its newest act: the first search finds the text wherever it is, the
    // current row included, and "Ничего не найдено" says only that no act holds it.
    void findFromTheOpeningRow()
    {
        QFETCH(QString, direction);
        QFETCH(QString, pattern);
        QFETCH(int, row);

        JournalWindow j;
        const QStringList surnames = strings({ "Абрамов", "Борисов", "Петров", "Сидоров", "Яковлев" });
        for (int i = 0; i < surnames.size(); ++i)
            j.data.addAct(i + 1, at(3, 1 + i), 0, surnames.at(i) + QStringLiteral(" Иван"));
        j.make();
        QCOMPARE(j.set().currentRow(), 4);

        QString directionAtOpen;
        QString status;
        whenModal([&](QWidget* modal) {
            auto* patternEdit = modal->findChild<QLineEdit*>(QStringLiteral("PatternEdit"));
            auto* find = modal->findChild<QPushButton*>(QStringLiteral("FindButton"));
            auto* label = modal->findChild<QLabel*>(QStringLiteral("StatusLabel"));
            auto* directions = modal->findChild<QComboBox*>(QStringLiteral("DirectionComboBox"));
            directionAtOpen = directions->currentText();
            // The direction is chosen by its shown text.
            directions->setCurrentIndex(directions->findText(direction));
            patternEdit->setText(pattern);
            QTest::mouseClick(find, Qt::LeftButton);
            status = label->text();
            modal->close();
        });
        j.action("NSearch")->trigger();
        // The dialog always opens on "Вниз".
        QCOMPARE(directionAtOpen, QStringLiteral("Вниз"));
        if (row < 0) {
            QCOMPARE(status, FindDialog::notFoundText());
            // When nothing is found the current row stays on the newest act.
            QCOMPARE(j.set().currentRow(), 4);
        } else {
            QCOMPARE(status, QString());
            QCOMPARE(j.set().currentRow(), row);
            QCOMPARE(j.grid()->currentIndex(),
                     j.grid()->model()->index(row, JournalModel::modelColumn(Journal::PatientColumn)));
        }
    }

    // A title or cell that is cut off shows its whole text as a tooltip.
    void tooltipsForCutText()
    {
        JournalWindow j;
        JournalTestData::Act act;
        act.number = 1;
        act.created = at(3, 1);
        act.patient = QStringLiteral("Константинопольский Константин Константинович");
        act.doctor = QStringLiteral("Ли");
        j.data.addAct(act);
        j.make();
        const int patient = JournalModel::modelColumn(Journal::PatientColumn);
        const int doctor = JournalModel::modelColumn(Journal::DoctorNameColumn);
        // At 60 pixels the long patient name is cut off. The two-letter doctor name fits in 150,
        // so it gets no tooltip.
        j.header()->resizeSection(patient, 60);
        j.header()->resizeSection(doctor, 150);
        for (int c = Journal::BirthdayColumn; c <= Journal::ResultValColumn; ++c)
            j.header()->resizeSection(JournalModel::modelColumn(c), 40);

        // Hides any tooltip and waits until it is gone, then sends a ToolTip help event straight
        // to the widget. It returns the tooltip text, or an empty string when none appears.
        const auto tipAt = [](QWidget* w, const QPoint& pos) {
            QToolTip::hideText();
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
                return QStringLiteral("a tooltip did not go away");
            QHelpEvent help(QEvent::ToolTip, pos, w->mapToGlobal(pos));
            QApplication::sendEvent(w, &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tipAt(j.grid()->viewport(), j.cellPos(0, patient)), act.patient);
        QCOMPARE(tipAt(j.grid()->viewport(), j.cellPos(0, doctor)), QString());
        const auto titlePos = [&](int section) {
            return QPoint(j.header()->sectionViewportPosition(section) + 10, j.header()->height() / 2);
        };
        // The Patient title is cut off at 60 pixels, so its full text "Освидетельствуемый" becomes
        // the tooltip; the doctor title fits.
        QCOMPARE(tipAt(j.header()->viewport(), titlePos(patient)), QStringLiteral("Освидетельствуемый"));
        QCOMPARE(tipAt(j.header()->viewport(), titlePos(doctor)), QString());
    }

    // At the first show the About window comes first (the journal waits for it), then the print settings,
    // then the journal.
    void firstShow()
    {
        JournalWindow j;
        j.data.addAct(1, at(3, 1), 0, QStringLiteral("Иванов"));
        TAbautForm about(j.ctx);
        // With the settings cleared, the About window is set to show itself.
        QVERIFY(about.autoShow());
        TMainForm& form = j.make(false);
        Wiring::attachAbout(form, about);
        bool journalOpenDuringAbout = true;
        bool printSettingsBeforeJournal = false;
        int printSettingsLoads = 0;
        // Records each time print settings are loaded, and whether the journal was still closed at
        // that moment.
        form.loadPrintSettings = [&] {
            ++printSettingsLoads;
            printSettingsBeforeJournal = !form.MainADOQuery().isActive();
        };
        QWidget* shown = nullptr;
        // The handler sees the About window while it is modal. The journal must not be open yet,
        // and the closing timer must be running.
        whenModal([&](QWidget* modal) {
            shown = modal;
            journalOpenDuringAbout = form.MainADOQuery().isActive();
            QVERIFY(about.startViewTimer()->isActive());
            modal->close();
        });
        form.show();
        QCOMPARE(shown, &about);
        QVERIFY(!journalOpenDuringAbout);
        QCOMPARE(printSettingsLoads, 1);
        QVERIFY(printSettingsBeforeJournal);
        QVERIFY(form.MainADOQuery().isActive());
        QCOMPARE(form.MainADOQuery().rowCount(), 1);

        // Only once.
        form.hide();
        form.show();
        QCOMPARE(printSettingsLoads, 1);

        // From the menu: no closing timer.
        shown = nullptr;
        bool timerRunning = true;
        whenModal([&](QWidget* modal) {
            shown = modal;
            timerRunning = about.startViewTimer()->isActive();
            modal->close();
        });
        // Opened from the menu, the About window does not start its closing timer.
        j.action("NAbaut")->trigger();
        QCOMPARE(shown, &about);
        QVERIFY(!timerRunning);
    }

    void firstShowWithoutAbout()
    {
        JournalWindow j;
        // Turning the logo off makes autoShow false, so the first show opens the journal at once
        // and never shows the About window.
        QVERIFY(j.settings.setShowLogo(false));
        TAbautForm about(j.ctx);
        QVERIFY(!about.autoShow());
        TMainForm& form = j.make(false);
        Wiring::attachAbout(form, about);
        form.show();
        QVERIFY(!about.isVisible());
        QVERIFY(form.MainADOQuery().isActive());
    }
};

QTEST_MAIN(MainFormTest)
#include "tst_mainform.moc"
