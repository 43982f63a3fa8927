// The refusal dialog: the last reason offered ready to be typed over, the reason handed back trimmed and
// remembered as typed, and nothing remembered when it is closed any other way.
#include "ModalRunner.h"
#include "TestEnvironment.h"
#include "device/Rejectinfounit.h"
#include "platform/AppContext.h"
#include "platform/SettingsStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestRejectInfoUnit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { TestEnvironment::clearSettings(); }

    void windowShape();
    void offersLastReason_data();
    void offersLastReason();
    void saves_data();
    void saves();
    void closesWithoutSaving_data();
    void closesWithoutSaving();

private:
    SettingsStore m_settings;
    AppContext m_ctx;
    QDialog m_testDialog;
};

void TestRejectInfoUnit::initTestCase()
{
    TestEnvironment::setUp();
    quietOffscreenPlatform();
    m_ctx.settings = &m_settings;
    m_testDialog.setGeometry(200, 150, 500, 310);
    m_testDialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_testDialog));
}

void TestRejectInfoUnit::windowShape()
{
    TRejectInfoForm form(&m_testDialog, m_ctx);
    QCOMPARE(form.windowTitle(), QStringLiteral("Отказ от исследования"));
    QCOMPARE(form.windowType(), Qt::Tool);
    QCOMPARE(form.parentWidget(), &m_testDialog);
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("RejectInfoLabel"))->text(), QStringLiteral("Причина отказа:"));
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("RejectInfoEdit"));
    auto* save = form.findChild<QPushButton*>(QStringLiteral("SaveButton"));
    auto* cancel = form.findChild<QPushButton*>(QStringLiteral("CancelButton"));
    QVERIFY(edit && save && cancel);
    QCOMPARE(save->text(), QStringLiteral("Сохранить"));
    QVERIFY(save->isDefault());
    QCOMPARE(cancel->text(), QStringLiteral("Отменить"));
    QVERIFY(form.reason().isEmpty());

    QPoint centre;
    const int result = runModal(form, [&] {
        centre = form.frameGeometry().center();
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY((centre - m_testDialog.frameGeometry().center()).manhattanLength() <= 16);
}

// The last reason, blanks and all, selected in a focused box: typing replaces it.
void TestRejectInfoUnit::offersLastReason_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("last");
    QTest::newRow("nothing stored") << false << QString();
    QTest::newRow("a reason") << true << QStringLiteral("отказался");
    QTest::newRow("with blanks") << true << QStringLiteral("  отказался, ссылаясь на болезнь  ");
}

void TestRejectInfoUnit::offersLastReason()
{
    QFETCH(bool, stored);
    QFETCH(QString, last);
    if (stored)
        m_settings.setRejectInfo(last);

    TRejectInfoForm form(&m_testDialog, m_ctx);
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("RejectInfoEdit"));
    const int result = runModal(form, [&] {
        QCOMPARE(edit->text(), last);
        QCOMPARE(form.focusWidget(), static_cast<QWidget*>(edit));
        QCOMPARE(edit->selectedText(), last);
        QTest::keyClicks(edit, QStringLiteral("refused"));
        QCOMPARE(edit->text(), QStringLiteral("refused"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(form.reason(), QStringLiteral("refused"));
}

void TestRejectInfoUnit::saves_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("plain") << QStringLiteral("отказ от продува") << QStringLiteral("отказ от продува");
    QTest::newRow("blanks around") << QStringLiteral("  отказ  ") << QStringLiteral("отказ");
    QTest::newRow("blanks only") << QStringLiteral("   ") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestRejectInfoUnit::saves()
{
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    m_settings.setRejectInfo(QStringLiteral("прежняя"));

    TRejectInfoForm form(&m_testDialog, m_ctx);
    const int result = runModal(form, [&] {
        form.findChild<QLineEdit*>(QStringLiteral("RejectInfoEdit"))->setText(typed);
        form.findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(form.reason(), reason);
    QCOMPARE(m_settings.rejectInfo(), typed);

    // Offered as typed next time.
    TRejectInfoForm next(&m_testDialog, m_ctx);
    QCOMPARE(next.findChild<QLineEdit*>(QStringLiteral("RejectInfoEdit"))->text(), typed);
}

void TestRejectInfoUnit::closesWithoutSaving_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("button") << QStringLiteral("button");
    QTest::newRow("Esc") << QStringLiteral("Esc");
    QTest::newRow("close box") << QStringLiteral("close box");
}

void TestRejectInfoUnit::closesWithoutSaving()
{
    QFETCH(QString, way);
    m_settings.setRejectInfo(QStringLiteral("прежняя"));

    TRejectInfoForm form(&m_testDialog, m_ctx);
    const int result = runModal(form, [&] {
        auto* edit = form.findChild<QLineEdit*>(QStringLiteral("RejectInfoEdit"));
        edit->setText(QStringLiteral("другая"));
        if (way == QLatin1String("button"))
            form.findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
        else if (way == QLatin1String("Esc"))
            QTest::keyClick(edit, Qt::Key_Escape);
        else
            form.close();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(form.reason().isEmpty());
    QCOMPARE(m_settings.rejectInfo(), QStringLiteral("прежняя"));
}

QTEST_MAIN(TestRejectInfoUnit)
#include "tst_rejectinfounit.moc"
