#pragma once

#include "../device/ModalRunner.h"
#include "ScriptedMessageBoxes.h"
#include "TestEnvironment.h"
#include "db/Database.h"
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

// A database file and a program folder in a temporary folder, and the settings window on them.
class SetupFixture
{
public:
    explicit SetupFixture(bool withSetup = true)
        : db(QStringLiteral("setup-test-%1").arg(++s_connections))
    {
        path = QDir(dir.path()).filePath(QStringLiteral("actsDB.mdb"));
        TestEnvironment::createDatabase(path, withSetup);
        if (!db.open(path))
            QTest::qFail("the test database does not open", __FILE__, __LINE__);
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
                               " VALUES (?, 'Врач', 'врач', 'ГБУЗ', '2020-01-15')"),
                { name });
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
            whileOpen();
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

    QTemporaryDir dir;
    QString path;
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
