/*
 * Builds the bench for act-window tests. Journal creates a fresh database, fills Setup, two
 * workers and three conclusions, and points an AppContext at scripted message boxes, a settings
 * store and a fixed clock. make() then shows the journal window, whose factory opens TEditForm act
 * windows; newAct and reopen open them through the journal's own actions. The helpers type text as
 * key events so change signals fire as they do from the keyboard, find controls by object name and
 * fail the test when one is absent, and read rows back. The Findings and Completion tables give
 * every field a distinct text, so a field bound to the wrong column shows.
 */
#pragma once

// The act window's test bench: a journal on its own database file with workers and conclusions, the
// findings of an act, and helpers that type, look up controls and answer modal windows.
#include "ModalRunner.h"
#include "ScriptedMessageBoxes.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "app/CommandGuard.h"
#include "app/Mainunit.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/Schema.h"
#include "editor/Editunit.h"
#include "editor/HistoryLists.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

// Each Journal takes the next value for its connection name ("editform-1", "editform-2", …), so
// two journals in one process never share a connection name.
inline int connectionCounter = 0;

// The fixed clock's time. An act opened under it records its first breath test at this instant, so
// tests compare a first test time with Started.
inline const QDateTime Started(QDate(2024, 3, 31), QTime(12, 34, 56));
// The same day, 30 min 21 s after Started.
inline const QDateTime Finished(QDate(2024, 3, 31), QTime(13, 5, 17));

// The findings of items 1 to 12 after the name, and items 14 and 15: field, column, text. Every text is
// different, so a field bound to the wrong column shows.
struct FieldText
{
    // Object name of the act window's control.
    const char* field;
    // Column of the Acts table that the control is saved to.
    const char* column;
    // UTF-8 text; callers convert it with QString::fromUtf8.
    const char* text;
};

// addPostponed writes every entry to its column, and fillFindings types every entry into its
// control, so a saved act and a typed one hold the same texts.
inline const FieldText Findings[] = {
    { "BirthdayEdit", "Birthday", "12.05.1980" },
    { "HomeAddrEdit", "HomeAddress", "г. Москва, ул. Лесная, д. 1" },
    { "FromInfoComboBox", "FromInfo", "паспорт 45 01 123456" },
    { "ReasonComboBox", "Reason", "протокол 77 АА 000001" },
    { "AppearanceComboBox", "Appearance", "опрятен" },
    { "ClaimComboBox", "Claim", "жалоб нет" },
    { "MentalComboBox", "Mental", "ориентирован" },
    { "SchulteComboBox", "Schulte", "32 с" },
    { "VegetativeReactionComboBox", "VegetativeReaction", "кожа обычной окраски" },
    { "PupilsComboBox", "Pupils", "средние" },
    { "LightReactionComboBox", "LightReaction", "живая" },
    { "ScleraComboBox", "Sclera", "чистые" },
    { "NystagmComboBox", "Nystagm", "отсутствует" },
    { "MotionComboBox", "Motion", "движения уверенные" },
    { "SpeechComboBox", "Speech", "внятная" },
    { "StepComboBox", "Step", "ровная" },
    { "StabilityComboBox", "Stability", "устойчив" },
    { "AccuracyComboBox", "Accuracy", "выполняет точно" },
    { "TaschenComboBox", "Taschen", "нистагма нет" },
    { "NervesComboBox", "Nerves", "отрицает" },
    { "LastDrinkComboBox", "LastDrink", "вчера, пиво" },
};

// These fields are typed only when fillFindings is asked for completion. addPostponed does not
// write them, so a reopened postponed act starts with them empty in the database.
inline const FieldText Completion[] = {
    { "BioResultComboBox", "BioResult", "не отбирались" },
    { "BioTimeEdit", "BioTime", "12:50" },
    { "OtherResultComboBox", "OtherResult", "без особенностей" },
};

// The name that fillFindings types into a new act.
inline const QString Patient = QStringLiteral("Иванов Иван Иванович");
// Full result texts are what the act stores; the short ones are what its result edit shows, with
// the full text in the tooltip. The serial matches the one inside both texts.
inline const QString FirstFull = QStringLiteral(
    "12:40, Lion Alcolmeter SD-400 №071234D, дата поверки: 01.02.2024, погрешность: 0,05 мг/л, результат: 0,00 мг/л");
inline const QString FirstShort = QStringLiteral("12:40, Lion Alcolmeter SD-400 №071234D, 0,00 мг/л");
inline const QString SecondFull = QStringLiteral(
    "13:00, Lion Alcolmeter SD-400 №071234D, дата поверки: 01.02.2024, погрешность: 0,05 мг/л, результат: 0,00 мг/л");
inline const QString SecondShort = QStringLiteral("13:00, Lion Alcolmeter SD-400 №071234D, 0,00 мг/л");
inline const QString Serial = QStringLiteral("071234D");

// Closes any modal window that stays open for long, so a test fails instead of hanging.
class ModalWatchdog
{
public:
    // The timer repeats every 15 s for as long as the watchdog lives. It closes a modal window
    // only if one is active at that tick, and sets fired so the test can see that it stepped in.
    ModalWatchdog()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                fired = true;
                modal->close();
            }
        });
        m_timer.start(15000);
    }
    bool fired = false;

private:
    // Owned by the watchdog, so it stops when the watchdog goes. The lambda captures this, and
    // QTimer is not copyable, so the watchdog stays where it was built.
    QTimer m_timer;
};

// findChild searches all descendants by object name. On a miss it records a failure naming the
// control and returns nullptr.
template <typename T> T* child(QWidget* w, const char* name)
{
    T* found = w->findChild<T*>(QLatin1String(name));
    if (!found)
        QTest::qFail(qPrintable(QStringLiteral("no control %1").arg(QLatin1String(name))), __FILE__, __LINE__);
    return found;
}

// A control that is neither a line edit nor a combo box reads as an empty string.
inline QString textOf(QWidget* w)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    return QString();
}

// Key presses carrying text (QTest's own keyClicks takes Latin-1 only).
inline void keyClicks(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
}

// As the user types: the change signals come as they do from the keyboard.
inline void type(QWidget* w, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->clear();
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->clearEditText();
    keyClicks(w, text);
}

// Item texts of the combo box, in its item order.
inline QStringList entries(QComboBox* combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list.append(combo->itemText(i));
    return list;
}

// The Base colour from the widget's palette.
inline QColor base(QWidget* w)
{
    return w->palette().color(QPalette::Base);
}

// enter sends an enter event at point (2, 2) given as local, window and screen position; otherwise
// it sends a bare Leave event.
inline void hover(QWidget* w, bool enter)
{
    if (enter) {
        QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }
}

// A journal window on its own database (of the test run's engine) with the organisation, two workers and
// three conclusions.
class Journal
{
public:
    // If the database cannot be created or opened, the constructor returns early and leaves db or
    // ctx unset. ActNumber=57 is why the first new act shows number 57 and the counter then reads
    // 58. With withDirectories false, Medics and Results stay empty; afterSave goes to
    // Setup.AfterSave as given.
    explicit Journal(bool withDirectories = true, int afterSave = 0)
    {
        if (!fresh.create())
            return;
        db = std::make_unique<Database>(QStringLiteral("editform-%1").arg(++connectionCounter));
        if (!fresh.open(*db))
            return;
        db->exec(QStringLiteral("UPDATE Setup SET ActNumber=57, Name=?, Place=?, Address=?, License=?, AfterSave=?"),
                 { QStringLiteral("ГБУЗ"), QStringLiteral("Кабинет"), QStringLiteral("Москва"), QStringLiteral("ЛО-77"),
                   afterSave });
        if (withDirectories) {
            addMedic(QStringLiteral("Петров П. П."), QStringLiteral("фельдшер"), QStringLiteral("наркология"),
                     QStringLiteral("ГБУЗ МНПЦН"), QDate(2020, 1, 15));
            // The second worker becomes DefaultMedic, so a new act's medic is "Сидорова А. А.".
            const qint64 defaultMedic
                = addMedic(QStringLiteral("Сидорова А. А."), QStringLiteral("врач психиатр-нарколог"),
                           QStringLiteral("психиатрия-наркология"), QStringLiteral("ГБУЗ МНПЦН"), QDate(2021, 6, 30));
            db->exec(QStringLiteral("UPDATE Setup SET DefaultMedic=?"), { defaultMedic });
            // Three conclusions with values 0, 1 and 2.
            addResult(QStringLiteral("Состояние опьянения не установлено"), 0);
            addResult(QStringLiteral("Установлено состояние опьянения"), 1);
            addResult(QStringLiteral("От медицинского освидетельствования отказался"), 2);
        }
        // ctx holds raw pointers to members of this Journal. ctx.folders is left to the caller and
        // must be set before make().
        ctx.db = db.get();
        ctx.settings = &settings;
        ctx.boxes = &boxes;
        ctx.clock = &clock;
    }

    // The form and its act windows go first, because they use the connection that is closed next.
    ~Journal()
    {
        form.reset();
        if (db)
            db->close();
    }

    // Inserts through the engine's dialect and returns the ID of the new Medics row.
    qint64 addMedic(const QString& name, const QString& position, const QString& speciality, const QString& issuer,
                    const QDate& issued)
    {
        return db->dialect().insertRow(*db, QStringLiteral("Medics"),
                                       { QStringLiteral("Name"), QStringLiteral("Position"),
                                         QStringLiteral("Speciality"), QStringLiteral("OutDocument"),
                                         QStringLiteral("OutDocumentDate") },
                                       { name, position, speciality, issuer, issued });
    }

    void addResult(const QString& text, int value)
    {
        db->exec(QStringLiteral("INSERT INTO Results (ResultText, ResultVal) VALUES (?, ?)"), { text, value });
    }

    // A postponed act as an earlier save left it.
    qint64 addPostponed(int number, const QString& patient, const QString& result = QString())
    {
        QStringList names;
        QVariantList values;
        for (const FieldText& f : Findings) {
            names << QLatin1String(f.column);
            values << QString::fromUtf8(f.text);
        }
        names << QStringLiteral("Number") << QStringLiteral("CreateDate") << QStringLiteral("EndTime")
              << QStringLiteral("Patient") << QStringLiteral("FirstResult") << QStringLiteral("SecondResult")
              << QStringLiteral("DoctorName") << QStringLiteral("Place") << QStringLiteral("Result")
              << QStringLiteral("ResultVal");
        values << number << QDateTime(QDate(2024, 3, 30), QTime(9, 15)) << QDateTime(QDate(2024, 3, 30), QTime(9, 50))
               << patient << FirstFull << SecondShort << QStringLiteral("Петров П. П.") << QStringLiteral("Кабинет")
               << result << -1;
        return db->dialect().insertRow(*db, QStringLiteral("Acts"), names, values);
    }

    // Builds the journal window on ctx. Act windows come from the factory with the form as owner.
    // A print counts and records the ID of the journal's current row; a preview only counts. Fails
    // the test if the window is never exposed.
    TMainForm& make()
    {
        form = std::make_unique<TMainForm>(ctx);
        form->actWindowFactory
            = [this](qint64 id, QAction* item) -> QWidget* { return new TEditForm(ctx, form.get(), id, item); };
        form->printAct = [this] {
            ++prints;
            printedId = form->MainADOQuery().fieldValue(QStringLiteral("ID")).toLongLong();
        };
        form->previewAct = [this] { ++previews; };
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            QTest::qFail("the journal window is not shown", __FILE__, __LINE__);
        return *form;
    }

    // The newest act window, or nullptr when none is open.
    TEditForm* lastAct() const
    {
        const QList<QWidget*> windows = form->actWindows();
        return windows.isEmpty() ? nullptr : qobject_cast<TEditForm*>(windows.last());
    }

    // Triggers the journal's NNew action. Returns nullptr when no window opened; otherwise it
    // waits until the window is exposed.
    TEditForm* newAct()
    {
        form->findChild<QAction*>(QStringLiteral("NNew"))->trigger();
        TEditForm* act = lastAct();
        if (act && !QTest::qWaitForWindowExposed(act))
            QTest::qFail("the act window is not shown", __FILE__, __LINE__);
        return act;
    }

    // Moves the journal's query to the row with this ID, then triggers NEdit, which opens the act
    // at the current row.
    TEditForm* reopen(qint64 id)
    {
        form->MainADOQuery().locateId(id);
        form->findChild<QAction*>(QStringLiteral("NEdit"))->trigger();
        TEditForm* act = lastAct();
        if (act && !QTest::qWaitForWindowExposed(act))
            QTest::qFail("the act window is not shown", __FILE__, __LINE__);
        return act;
    }

    // Takes the window's index in actWindows as its index in the acts menu. Returns nullptr for a
    // window the journal does not list.
    QAction* item(TEditForm* act) const
    {
        const QList<QWidget*> windows = form->actWindows();
        const int i = windows.indexOf(act);
        return i < 0 ? nullptr : form->actsMenu()->actions().value(i);
    }

    // Value of the first column of the first row, or -1 when the query gives no row.
    int count(const QString& sql) const
    {
        QSqlQuery q = db->run(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }

    // The column name is pasted into the SQL text. Reads that one Setup column as an integer.
    int setupInt(const char* column) const
    {
        Query q(*db);
        q.setSql(QStringLiteral("SELECT %1 FROM Setup").arg(QLatin1String(column)));
        q.open();
        return q.asInteger(QLatin1String(column));
    }

    // Declared before db because the connection is opened on this file. Members are destroyed in
    // reverse order.
    TestDb::Fresh fresh;
    std::unique_ptr<Database> db;
    SettingsStore settings;
    ScriptedMessageBoxes boxes;
    // Tests move it with set() to stand for a later start.
    FixedClock clock{ Started };
    AppContext ctx;
    std::unique_ptr<TMainForm> form;
    int prints = 0;
    int previews = 0;
    qint64 printedId = 0;
};

// Everything of a new act but the breath tests and the conclusion.
inline void fillFindings(TEditForm* act, bool completion)
{
    if (act->number() <= 0)
        type(child<QLineEdit>(act, "PatientEdit"), Patient);
    for (const FieldText& f : Findings)
        type(child<QWidget>(act, f.field), QString::fromUtf8(f.text));
    if (completion) {
        for (const FieldText& f : Completion)
            type(child<QWidget>(act, f.field), QString::fromUtf8(f.text));
    }
}

// Hands both accepted outcomes straight to the act, with no device dialog and the same serial each
// time.
inline void bothTests(TEditForm* act)
{
    act->ApplyTestOutcome(TEditForm::BreathTest::First, BreathTestOutcome::accepted(FirstFull, FirstShort, Serial));
    act->ApplyTestOutcome(TEditForm::BreathTest::Second, BreathTestOutcome::accepted(SecondFull, SecondShort, Serial));
}

// All columns of the act with this ID, keyed by column name. Gives an empty map when no such act
// exists.
inline QVariantMap actRow(Database& db, qint64 id)
{
    Query q(db);
    q.setSql(QStringLiteral("SELECT * FROM Acts WHERE ID=?"), { id });
    q.open();
    QVariantMap row;
    if (q.isEmpty())
        return row;
    for (const ColumnInfo& c : q.columns())
        row.insert(c.name, q.value(c.name));
    return row;
}
