#pragma once

#include "ScriptedMessageBoxes.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/gui/SystemPrinters.h"
#include "setup/Setupunit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// A fresh journal of the running engine (an SQLite file or a database on the PostgreSQL server), a
// program folder in a temporary folder, and the settings window on them.
class SetupFixture
{
public:
    explicit SetupFixture(bool withSetup = true)
        : db(QStringLiteral("setup-test-%1").arg(++s_connections))
    {
        if (fresh.create(true, withSetup))
            fresh.open(db);
        program = QDir(dir.path()).filePath(QStringLiteral("program"));
        QDir().mkpath(program);
        ctx.db = &db;
        ctx.boxes = &boxes;
        ctx.clock = &clock;
        ctx.folders.programFolder = program;
    }

    ~SetupFixture()
    {
        form.reset();
        db.close();
    }

    TSetupForm& make(const Printers* printers = nullptr)
    {
        form = std::make_unique<TSetupForm>(ctx, nullptr, printers ? printers : &systemPrinters);
        return *form;
    }

    void setup(const QString& columns, const QVariantList& values)
    {
        db.exec(QStringLiteral("UPDATE Setup SET ") + columns, values);
    }
    void fillOrganisation()
    {
        setup(QStringLiteral("Name=?, Place=?, Address=?, License=?"),
              { QStringLiteral("ГБУЗ «НД»"), QStringLiteral("Отделение 1"), QStringLiteral("г. Энск, ул. Щорса, 5"),
                QStringLiteral("ЛО-77") });
    }
    qint64 addMedic(const QString& name)
    {
        db.exec(QStringLiteral("INSERT INTO Medics (Name, Position, Speciality, OutDocument, OutDocumentDate)"
                               " VALUES (?, 'Врач', 'врач', 'ГБУЗ', ?)"),
                { name, QDate(2020, 1, 15) });
        return scalar(QStringLiteral("SELECT MAX(ID) FROM Medics")).toLongLong();
    }
    qint64 addResult(const QString& text, int state)
    {
        db.exec(QStringLiteral("INSERT INTO Results (ResultText, ResultVal) VALUES (?, ?)"), { text, state });
        return scalar(QStringLiteral("SELECT MAX(ID) FROM Results")).toLongLong();
    }
    void writeFile(const QString& name, const QByteArray& bytes = QByteArray("<TfrxReport/>"))
    {
        QFile f(QDir(program).filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            QTest::qFail("a program file is not written", __FILE__, __LINE__);
    }

    QVariant scalar(const QString& sql)
    {
        QSqlQuery q = db.run(sql);
        return q.next() ? q.value(0) : QVariant();
    }
    QVariant setupValue(const QString& column)
    {
        QSqlQuery q = db.run(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM Setup"));
        return q.next() ? q.value(0) : QVariant();
    }
    int count(const QString& table)
    {
        QSqlQuery q = db.run(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        return q.next() ? q.value(0).toInt() : -1;
    }
    QStringList names(const QString& sql)
    {
        QStringList list;
        QSqlQuery q = db.run(sql);
        while (q.next())
            list << q.value(0).toString();
        return list;
    }

    // Another workstation's connection to the same journal.
    bool openOther(Database& other) const { return fresh.open(other); }
    bool onServer() const { return fresh.engine() == TestDb::Engine::Postgres; }

    // Another program's trigger on db makes the database refuse every event (INSERT, UPDATE, DELETE) on
    // table with message; dropRefusal() takes it away again.
    void refuse(const QString& table, const QString& event, const QString& message)
    {
        if (onServer()) {
            db.exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS"
                                   " $$BEGIN RAISE EXCEPTION '%1'; END$$")
                        .arg(message));
            db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION refuse()")
                        .arg(event, table));
        } else {
            db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, '%3'); END")
                        .arg(event, table, message));
        }
    }
    void dropRefusal(const QString& table)
    {
        if (onServer()) {
            db.exec(QStringLiteral("DROP TRIGGER refuse ON %1").arg(table));
            db.exec(QStringLiteral("DROP FUNCTION refuse()"));
        } else {
            db.exec(QStringLiteral("DROP TRIGGER refuse"));
        }
    }
    int refusals()
    {
        return scalar(onServer() ? QStringLiteral("SELECT COUNT(*) FROM pg_trigger WHERE tgname='refuse'")
                                 : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name='refuse'"))
            .toInt();
    }

    // With no printer in the system every opening tells so first.
    void expectPrinterMessage()
    {
        if (systemPrinters.names().isEmpty())
            boxes.expect(MessageBoxes::Ok, QStringLiteral("В вашей системе не установлено принтеров"));
    }

    // One opening of the settings window; whileOpen runs inside it and must close it. Gives execute()'s
    // result; a window still open after 20 seconds is closed and the test fails.
    bool run(const std::function<void()>& whileOpen)
    {
        if (!form)
            make();
        expectPrinterMessage();
        QObject guard;
        bool closedByWatchdog = false;
        QTimer::singleShot(0, &guard, [this, whileOpen] {
            // A statement the test itself runs may be refused; nothing may be thrown through the event loop.
            try {
                whileOpen();
            } catch (const DbError& e) {
                QTest::qFail(qPrintable(QStringLiteral("refused inside the window: ") + e.text()), __FILE__, __LINE__);
            }
            // A failed step closes the window at once instead of waiting for the watchdog.
            if (QTest::currentTestFailed() && form->isVisible()) {
                boxes.clear();
                form->QDialog::done(QDialog::Rejected);
            }
        });
        QTimer::singleShot(20000, &guard, [this, &closedByWatchdog] {
            closedByWatchdog = true;
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != form.get())
                modal->close();
            boxes.clear();
            form->QDialog::done(QDialog::Rejected);
        });
        const bool saved = form->execute();
        if (closedByWatchdog)
            QTest::qFail("the settings window did not close", __FILE__, __LINE__);
        return saved;
    }

    template <typename T> T* child(const char* name) const { return form->findChild<T*>(QLatin1String(name)); }

    // Clicks a button of the window after checking that it can be clicked, bringing its tab to the front
    // first as the user would.
    bool click(const char* name) const
    {
        auto* button = child<QAbstractButton>(name);
        auto* tabs = child<QTabWidget>("PageControl");
        for (int i = 0; button && tabs && i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(button))
                tabs->setCurrentIndex(i);
        }
        if (!button || !button->isEnabled() || !button->isVisibleTo(form.get()))
            return false;
        button->click();
        return true;
    }

    TestDb::Fresh fresh;
    QTemporaryDir dir;
    QString program;
    Database db;
    ScriptedMessageBoxes boxes;
    FixedClock clock{ QDateTime(QDate(2024, 3, 31), QTime(12, 0)) };
    SystemPrinters systemPrinters;
    AppContext ctx;
    std::unique_ptr<TSetupForm> form;

private:
    static inline int s_connections = 0;
};
