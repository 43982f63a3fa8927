// The act window's draft: what the window holds, written as the user works and read back at the next start.
#include "ActDraftStore.h"
#include "ActFields.h"
#include "Editunit.h"
#include "db/DbError.h"
#include "platform/AppContext.h"
#include "ui_Editunit.h"

#include <QSignalBlocker>
#include <QTimer>
#include <QUuid>

using namespace ActFields;

namespace {

// A change is written within this time; a burst of typing makes one write.
constexpr int DraftDelayMs = 1000;

} // namespace

void TEditForm::setUpDraft()
{
    m_draftId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_opened = now();
    m_draftPath = ActDraftStore::pathIn(m_ctx.folders);
    m_draftTimer = new QTimer(this);
    m_draftTimer->setObjectName(QStringLiteral("DraftTimer"));
    m_draftTimer->setSingleShot(true);
    m_draftTimer->setInterval(DraftDelayMs);
    connect(m_draftTimer, &QTimer::timeout, this, &TEditForm::writeDraft);
}

void TEditForm::scheduleDraft()
{
    // While the window is being built nothing is the user's yet.
    if (m_draftTimer && !m_draftDropped && !m_draftPath.isEmpty())
        m_draftTimer->start();
}

void TEditForm::draftAfterTest(BreathTest test, const BreathTestOutcome& outcome)
{
    if (test == BreathTest::First && !outcome.refused)
        m_firstTestTime = FWaitStart;
    // A breath test cannot be taken again: its result is kept at once.
    writeDraft();
}

void TEditForm::writeDraft()
{
    if (m_draftTimer)
        m_draftTimer->stop();
    if (m_draftDropped || m_draftPath.isEmpty() || m_draftId.isEmpty())
        return;
    try {
        if (!m_drafts)
            m_drafts = std::make_unique<ActDraftStore>(m_draftPath);
        m_drafts->save(draftState());
    } catch (const DbError& e) {
        // The act itself is still whole in the window and is saved to the journal as ever; a box every
        // second would only stand in the way of the examination.
        qWarning("The act's draft was not written: %s", qPrintable(e.text()));
    }
}

void TEditForm::dropDraft()
{
    if (m_draftTimer)
        m_draftTimer->stop();
    if (m_draftDropped || m_draftPath.isEmpty() || m_draftId.isEmpty())
        return;
    m_draftDropped = true;
    try {
        if (!m_drafts)
            m_drafts = std::make_unique<ActDraftStore>(m_draftPath);
        m_drafts->remove(m_draftId);
    } catch (const DbError& e) {
        qWarning("The act's draft was not removed: %s", qPrintable(e.text()));
    }
}

ActDraft TEditForm::draftState() const
{
    ActDraft d;
    d.id = m_draftId;
    d.actId = FActID;
    d.number = FNumber;
    d.createDate = m_ui->CreateDateEdit->text();
    d.opened = m_opened;
    for (QWidget* field : std::as_const(m_fields))
        d.fields.insert(field->objectName(), fieldText(field));
    d.firstResult = FFirstResult;
    d.firstShown = m_ui->FirstResultEdit->text();
    d.firstHint = m_ui->FirstResultEdit->toolTip();
    d.secondResult = FSecondResult;
    d.secondShown = m_ui->SecondResultEdit->text();
    d.secondHint = m_ui->SecondResultEdit->toolTip();
    d.firstSerial = FFirstSerial;
    d.firstTestTime = m_firstTestTime;
    d.floatMinutes = FFloatMinutes;
    d.medicName = FMedicName;
    if (m_ui->ResultComboBox->currentIndex() >= 0) {
        d.result = m_ui->ResultComboBox->currentText();
        d.resultVal = m_ui->ResultComboBox->currentData().toInt();
    }
    return d;
}

void TEditForm::RestoreDraft(const ActDraft& d)
{
    if (m_draftTimer)
        m_draftTimer->stop();
    m_draftId = d.id;
    m_opened = d.opened;
    // The number came from the counter before: typing the name must not take another one.
    FNumber = d.number;
    for (QWidget* field : std::as_const(m_fields)) {
        const auto text = d.fields.constFind(field->objectName());
        if (text == d.fields.cend())
            continue;
        const QSignalBlocker block(field);
        setFieldText(field, *text);
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->setCursorPosition(0);
    }
    {
        const QSignalBlocker block(m_ui->CreateDateEdit);
        m_ui->CreateDateEdit->setText(d.createDate);
    }
    if (!d.medicName.isEmpty())
        SelectMedic(d.medicName);
    if (!d.result.isEmpty()) {
        SelectResult(d.result, d.resultVal);
    } else {
        const QSignalBlocker block(m_ui->ResultComboBox);
        m_ui->ResultComboBox->setCurrentIndex(-1);
    }

    const auto showTest = [](QLineEdit* edit, const QString& shown, const QString& hint, QWidget* label) {
        const QSignalBlocker block(edit);
        edit->setText(shown);
        edit->setCursorPosition(0);
        edit->setToolTip(hint);
        label->setToolTip(hint);
    };
    FFirstResult = d.firstResult;
    FSecondResult = d.secondResult;
    FFirstSerial = d.firstSerial;
    showTest(m_ui->FirstResultEdit, d.firstShown, d.firstHint, m_ui->FirstResultLabel);
    showTest(m_ui->SecondResultEdit, d.secondShown, d.secondHint, m_ui->SecondResultLabel);

    if (FActID == -1) {
        m_ui->NumberSpeedButton->setEnabled(FNumber > 0);
        m_ui->FirstTestButton->setEnabled(FNumber > 0 && FFirstResult.isEmpty());
        m_ui->SecondTestButton->setEnabled(d.firstTestTime.isValid() && FSecondResult.isEmpty());
    }
    m_firstTestTime = d.firstTestTime;
    FFloatMinutes = d.floatMinutes;
    if (m_firstTestTime.isValid() && FSecondResult.isEmpty()) {
        // The wait goes on from the first test's real time; a window brought forward for it once is not
        // brought forward again.
        FWaitStart = m_firstTestTime;
        const qint64 since = FWaitStart.secsTo(now());
        FFloatCountdown = int(FFloatMinutes * 60 - since);
        FRaised = FFloatMinutes > 0 && FFloatCountdown <= 0;
        m_ui->WaitLabel->show();
        m_ui->WaitTimeLabel->show();
        WaitTimeTimer->start();
        WaitTimeTimerTimer();
    } else if (!FSecondResult.isEmpty()) {
        m_ui->WaitLabel->hide();
        m_ui->WaitTimeLabel->hide();
        WaitTimeTimer->stop();
    }

    // The act is still unsaved: closing the window asks about it.
    FModified = true;
    UpdateCaption();
    CheckActState();
}
