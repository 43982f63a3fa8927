#include "Editunit.h"

#include "ActDateTime.h"
#include "ActDraftStore.h"
#include "ActFields.h"
#include "ActNumbering.h"
#include "ActPagesFit.h"
#include "HistoryLists.h"
#include "Historyunit.h"
#include "Nreqestunit.h"
#include "SaveHint.h"
#include "SaveHintLine.h"
#include "app/CommandGuard.h"
#include "app/Mainunit.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/ResultSet.h"
#include "db/SetupRow.h"
#include "device/SecondTestInterval.h"
#include "device/Testunit.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "platform/SettingsStore.h"
#include "ui_Editunit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTimer>
#include <QWindow>

#include <limits>

using namespace ActFields;

namespace {

const QColor FocusColor(236, 249, 253);
const QColor RequiredBlankColor(255, 215, 211);
const QColor LaterBlankColor(215, 211, 255);

const QString NewActCaption = QStringLiteral("Новый акт");
const QString QuestionCaption = QStringLiteral("Акт освидетельствования");
const QString NotDone = QStringLiteral("не проводилось");
const QString RefusalPrefix = QStringLiteral("ОТКАЗ: ");

// Colours of the time since the first test: still early, time for the second test, late.
const QColor WaitEarlyColor(61, 135, 255);
const QColor WaitDueColor(0, 128, 0);
const QColor WaitLateColor(255, 99, 94);

// A result box shows the start of its text, where the time and device are.
void showResult(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    edit->setCursorPosition(0);
}

void setBase(QWidget* w, const QColor& color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, color);
    w->setPalette(p);
}

} // namespace

TEditForm::TEditForm(AppContext& ctx, TMainForm* journal, qint64 actId, QAction* menuItem)
    : QWidget(nullptr)
    , m_ctx(ctx)
    , m_ui(std::make_unique<Ui::TEditForm>())
    , m_journal(journal)
    , FMenuItem(menuItem)
    , FActID(actId)
    , FHistoryMax(HistoryLists::FHistoryMax)
{
    m_ui->setupUi(this);
    // A window of its own beside the journal: minimised and restored by itself, never maximised.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("actId", actId);
    if (FMenuItem)
        FMenuItem->setData(QVariant::fromValue<QObject*>(this));

    // Tab goes from field to field; the page tabs are chosen with the mouse.
    m_ui->PageControl->tabBar()->setFocusPolicy(Qt::NoFocus);
    m_pagesFit = std::make_unique<ActPagesFit>(
        this, m_ui->PageControl, QList<QScrollArea*>{ m_ui->FirstPartScrollArea, m_ui->SecondPartScrollArea },
        m_journal);
    // After a dialog the keyboard comes back to where the user was; a test button pressed from the
    // keyboard may be disabled by then.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() == this && now != m_ui->FirstTestButton && now != m_ui->SecondTestButton)
            m_lastFocus = now;
    });
    // The wait display keeps its room while hidden, so the window does not change its size.
    for (QLabel* label : { m_ui->WaitLabel, m_ui->WaitTimeLabel }) {
        QSizePolicy policy = label->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
    }
    // Read-only boxes look grey.
    for (QLineEdit* edit : { m_ui->NumberEdit, m_ui->CreateDateEdit, m_ui->FirstResultEdit, m_ui->SecondResultEdit })
        setBase(edit, palette().color(QPalette::Window));

    const QList<QWidget*> all = findChildren<QWidget*>();
    for (QWidget* w : all) {
        const int role = roleOf(w);
        if (auto* box = qobject_cast<QGroupBox*>(w); box && (role == GroupLinkRole || role == LaterGroupLinkRole))
            makeGroupLink(box, role == GroupLinkRole ? LinkRole : LaterLinkRole);
        if (role == RequiredRole) {
            ++FRequiredCount;
            m_fields.append(w);
        } else if (role == LaterRole) {
            ++FLaterCount;
            m_fields.append(w);
        }
    }
    // The two breath tests are required too.
    FRequiredCount += 2;

    for (QLabel* label : findChildren<QLabel*>()) {
        const int role = roleOf(label);
        if (role == LinkRole || role == LaterLinkRole) {
            m_liveLinks.insert(label);
            label->installEventFilter(this);
        }
    }

    for (QWidget* field : std::as_const(m_fields)) {
        m_normalBase.insert(field, field->palette().color(QPalette::Base));
        field->installEventFilter(this);
        if (auto* edit = qobject_cast<QLineEdit*>(field)) {
            keepOutNul(edit);
            if (edit == m_ui->PatientEdit)
                connect(edit, &QLineEdit::textChanged, this, &TEditForm::PatientEditChange);
            else
                connect(edit, &QLineEdit::textChanged, this, &TEditForm::ActDataChange);
        } else if (QComboBox* combo = dropDown(field)) {
            // Typed text is completed from the list, whatever its letter case.
            if (QCompleter* completer = combo->completer()) {
                completer->setCaseSensitivity(Qt::CaseInsensitive);
                completer->setCompletionMode(QCompleter::InlineCompletion);
            }
            if (combo->lineEdit()) {
                keepOutNul(combo->lineEdit());
                combo->lineEdit()->installEventFilter(this);
            }
            connect(combo, &QComboBox::editTextChanged, this, &TEditForm::ActDataChange);
        }
    }
    connect(m_ui->FirstResultEdit, &QLineEdit::textChanged, this, &TEditForm::ActDataChange);
    connect(m_ui->SecondResultEdit, &QLineEdit::textChanged, this, &TEditForm::ActDataChange);
    connect(m_ui->ResultComboBox, &QComboBox::currentIndexChanged, this, &TEditForm::ActDataChange);
    m_ui->ResultComboBox->installEventFilter(this);
    connect(m_ui->MedicComboBox, &QComboBox::activated, this, &TEditForm::MedicComboBoxChange);
    connect(m_ui->SaveButton, &QPushButton::clicked, this, &TEditForm::SaveButtonClick);
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->NumberSpeedButton, &QToolButton::clicked, this, &TEditForm::NumberSpeedButtonClick);
    connect(m_ui->FirstTestButton, &QPushButton::clicked, this, &TEditForm::FirstTestButtonClick);
    connect(m_ui->SecondTestButton, &QPushButton::clicked, this, &TEditForm::SecondTestButtonClick);
    m_ui->FirstTestButton->setIcon(breathTestIcon());
    m_ui->SecondTestButton->setIcon(breathTestIcon());

    // Counts from the window's creation until the first test restarts it; shown only after that test.
    FWaitStart = now();
    WaitTimeTimer = new QTimer(this);
    WaitTimeTimer->setObjectName(QStringLiteral("WaitTimeTimer"));
    WaitTimeTimer->setInterval(1000);
    connect(WaitTimeTimer, &QTimer::timeout, this, &TEditForm::WaitTimeTimerTimer);
    WaitTimeTimer->start();

    // What the act still lacks, beside the Save button.
    m_saveHint = new SaveHintLine(this);
    m_saveHint->setObjectName(QStringLiteral("SaveHintLabel"));
    m_ui->ButtonLayout->insertWidget(m_ui->ButtonLayout->indexOf(m_ui->SaveButton), m_saveHint, 1);

    LoadHistories();
    LoadMedics();
    LoadResults();
    if (FActID == -1) {
        FNumber = -1;
        UpdateCaption();
        m_ui->PageControl->setCurrentWidget(m_ui->FirstPartTabSheet);
    } else {
        LoadAct();
        m_ui->PageControl->setCurrentWidget(m_ui->SecondPartTabSheet);
    }
    // What loading changed is no change of the act.
    FModified = false;
    ShowSaveHint();
    setUpDraft();
}

TEditForm::~TEditForm()
{
    // Gone after a save, a confirmed close or the program closed without saving the acts: so is the draft.
    dropDraft();
    // The controls go after this object's own part: none of them may call back into it then.
    const QList<QObject*> children = findChildren<QObject*>();
    for (QObject* child : children)
        child->disconnect(this);
}

void TEditForm::setCaption(const QString& caption)
{
    setWindowTitle(caption);
    if (FMenuItem) {
        QString text = caption;
        FMenuItem->setText(text.replace(QLatin1Char('&'), QLatin1String("&&")));
    }
}

// ---- showing and closing ----------------------------------------------------------------------------

void TEditForm::showEvent(QShowEvent* event)
{
    if (!m_shown) {
        m_pagesFit->fit();
        if (QWindow* window = windowHandle())
            connect(window, &QWindow::screenChanged, this, [this] { m_pagesFit->fit(); });
    }
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TEditForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The window manager has framed the window by now: fit again if its frame is not the one counted with.
    if (m_shown && m_pagesFit->frameChanged())
        m_pagesFit->fit();
}

void TEditForm::FormShow()
{
    // The act opened by the user is the one typed into next.
    activateWindow();
    if (FActID == -1)
        m_ui->PatientEdit->setFocus();
    else
        m_ui->BioResultComboBox->setFocus();
}

void TEditForm::closeEvent(QCloseEvent* event)
{
    if (!m_closed && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    event->accept();
}

bool TEditForm::FormCloseQuery()
{
    if (!FModified)
        return true;
    MessageBoxes::Request question;
    question.parent = this;
    question.icon = MessageBoxes::Icon::Question;
    question.caption = QuestionCaption;
    if (m_ui->SaveButton->isEnabled()) {
        question.text = QStringLiteral("Сохранить акт:\n") + windowTitle() + QStringLiteral("?");
        question.buttons = MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel;
        switch (m_ctx.boxes->show(question)) {
        case MessageBoxes::Yes:
            return SaveAct();
        case MessageBoxes::No:
            return true;
        default:
            return false;
        }
    }
    question.text = QStringLiteral("Отменить редактирование акта:\n") + windowTitle() + QStringLiteral("?");
    question.buttons = MessageBoxes::Yes | MessageBoxes::No;
    return m_ctx.boxes->show(question) == MessageBoxes::Yes;
}

void TEditForm::FormClose()
{
    // Saved, or not to be saved: the act needs no draft any more.
    dropDraft();
    delete FMenuItem.data();
    if (!m_journal)
        return;
    if (m_journal->actsMenu()->actions().isEmpty())
        m_journal->actsMenu()->menuAction()->setVisible(false);
    // The journal's current row is the act just written; its command runs once this window is gone.
    if (FAfterSave == 1 || FAfterSave == 2) {
        TMainForm* journal = m_journal.data();
        const bool print = FAfterSave == 1;
        connect(this, &QObject::destroyed, journal, [journal, print] {
            if (print)
                QMetaObject::invokeMethod(journal, &TMainForm::NPrintClick, Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(journal, &TMainForm::NPreviewClick, Qt::QueuedConnection);
        });
    }
}

// ---- medical workers and conclusions ----------------------------------------------------------------

void TEditForm::LoadMedics()
{
    const qint64 defaultMedic = SetupRow::read(*m_ctx.db).defaultMedic;

    QComboBox* medics = m_ui->MedicComboBox;
    const QSignalBlocker block(medics);
    medics->clear();
    int selected = -1;
    Query q(*m_ctx.db);
    q.setSql(QStringLiteral("SELECT ID,Name FROM Medics"));
    for (q.open(); !q.eof(); q.next()) {
        const qint64 id = q.value(QStringLiteral("ID")).toLongLong();
        medics->addItem(q.asString(QStringLiteral("Name")), id);
        if (selected < 0 && id == defaultMedic)
            selected = medics->count() - 1;
    }
    q.close();
    if (selected < 0 && medics->count() > 0)
        selected = 0;
    medics->setCurrentIndex(selected);
    // Without workers the act is written with empty doctor columns; there is nothing to pick.
    medics->setEnabled(medics->count() > 0);
    LoadMedicInfo();
}

void TEditForm::LoadMedicInfo()
{
    const int index = m_ui->MedicComboBox->currentIndex();
    if (index >= 0) {
        Query q(*m_ctx.db);
        q.setSql(QStringLiteral("SELECT * FROM Medics WHERE ID=?"), { m_ui->MedicComboBox->itemData(index) });
        q.open();
        if (!q.isEmpty()) {
            FMedicPosition = q.asString(QStringLiteral("Position"));
            FMedicName = q.asString(QStringLiteral("Name"));
            const QDateTime issued = q.asDateTime(QStringLiteral("OutDocumentDate"));
            const QString issuedText
                = issued.isValid() ? QLocale().toString(issued.date(), QLocale::ShortFormat) : QString();
            FMedicInfo = q.asString(QStringLiteral("Speciality")) + QStringLiteral(", ")
                + q.asString(QStringLiteral("OutDocument")) + QStringLiteral(", ") + issuedText;
            return;
        }
        q.close();
        // The worker was removed meanwhile: the list is built again and the default (or first) one taken.
        if (!m_reloadingMedics) {
            m_reloadingMedics = true;
            const auto done = qScopeGuard([this] { m_reloadingMedics = false; });
            LoadMedics();
            return;
        }
    }
    FMedicPosition.clear();
    FMedicName.clear();
    FMedicInfo.clear();
}

void TEditForm::MedicComboBoxChange()
{
    runCommand(*m_ctx.boxes, this, [this] {
        const int index = m_ui->MedicComboBox->currentIndex();
        if (index < 0)
            return;
        // The pick becomes the default of every act opened afterwards.
        SetupRow::writeDefaultMedic(*m_ctx.db, m_ui->MedicComboBox->itemData(index).toLongLong());
        LoadMedicInfo();
    });
    scheduleDraft();
}

void TEditForm::SelectMedic(const QString& doctorName)
{
    QComboBox* medics = m_ui->MedicComboBox;
    for (int i = 0; i < medics->count(); ++i) {
        if (medics->itemText(i).compare(doctorName, Qt::CaseInsensitive) == 0) {
            const QSignalBlocker block(medics);
            medics->setCurrentIndex(i);
            LoadMedicInfo();
            return;
        }
    }
}

void TEditForm::LoadResults()
{
    QComboBox* results = m_ui->ResultComboBox;
    const QSignalBlocker block(results);
    results->clear();
    Query q(*m_ctx.db);
    q.setSql(QStringLiteral("SELECT ID,ResultText,ResultVal FROM Results"));
    for (q.open(); !q.eof(); q.next())
        results->addItem(q.asString(QStringLiteral("ResultText")), q.asInteger(QStringLiteral("ResultVal")));
    q.close();
    results->setMaxVisibleItems(results->count() + 1);
    results->setCurrentIndex(-1);
}

void TEditForm::SelectResult(const QString& text, int resultVal)
{
    QComboBox* results = m_ui->ResultComboBox;
    const QSignalBlocker block(results);
    int index = results->findText(text, Qt::MatchFixedString);
    if (index < 0 && !text.isEmpty()) {
        // A conclusion no longer in the list is offered first, with the act's own state.
        results->insertItem(0, text, resultVal);
        results->setMaxVisibleItems(results->count() + 1);
        index = 0;
    }
    results->setCurrentIndex(index);
}

// ---- loading an act ---------------------------------------------------------------------------------

void TEditForm::LoadAct()
{
    if (!m_journal)
        throw DbError(QStringLiteral("Журнал актов не открыт"));
    const ResultSet& journal = m_journal->MainADOQuery();
    const ResultSet* set = &journal;
    int row = journal.isActive() ? journal.findId(FActID) : -1;
    // An act the journal does not show (a draft restored after the viewing period changed) is read by its ID.
    ResultSet single(*m_ctx.db);
    if (row < 0) {
        single.open(QStringLiteral("SELECT * FROM Acts WHERE ID=?"), { FActID });
        if (single.rowCount() != 1)
            throw DbError(QStringLiteral("Акт не найден в базе данных: возможно, он удалён"));
        set = &single;
        row = 0;
    }
    const auto value = [set, row](const QString& column) { return set->value(row, column); };

    FNumber = value(QStringLiteral("Number")).toInt();
    m_ui->CreateDateEdit->setText(ActDateTime::format(value(QStringLiteral("CreateDate")).toDateTime()));
    m_ui->CreateDateEdit->setEnabled(false);
    SelectMedic(value(QStringLiteral("DoctorName")).toString());
    SelectResult(value(QStringLiteral("Result")).toString(), value(QStringLiteral("ResultVal")).toInt());

    // The person's data and items 1 to 12 are shown read-only; items 14 and 15 stay open.
    const QList<QWidget*> all = findChildren<QWidget*>();
    for (QWidget* w : all) {
        const int role = roleOf(w);
        if (role == LinkRole) {
            if (auto* link = qobject_cast<QLabel*>(w))
                killLink(link);
        } else if (role == RequiredRole || role == LaterRole) {
            const QString column = keywordOf(w);
            if (!column.isEmpty())
                setFieldText(w, value(column).toString());
            if (role == RequiredRole)
                w->setEnabled(false);
        }
    }

    FFirstResult = value(QStringLiteral("FirstResult")).toString();
    FSecondResult = value(QStringLiteral("SecondResult")).toString();
    showResult(m_ui->FirstResultEdit, FFirstResult);
    showResult(m_ui->SecondResultEdit, FSecondResult);
    CheckActState();
}

// ---- caption, changes, completeness -----------------------------------------------------------------

void TEditForm::UpdateCaption()
{
    if (FNumber > 0)
        setCaption(m_ui->PatientEdit->text() + QStringLiteral(" (№") + QString::number(FNumber) + QLatin1Char(')'));
    else
        setCaption(NewActCaption);
}

void TEditForm::ActDataChange()
{
    FModified = true;
    scheduleDraft();
    // While the window is being built loading does not judge the act field by field.
    if (isVisible())
        CheckActState();
}

void TEditForm::CheckActState()
{
    ShowSaveHint();
    if (FFirstResult.isEmpty() || FSecondResult.isEmpty())
        return;
    int required = 2;
    int later = 0;
    for (QWidget* field : std::as_const(m_fields)) {
        if (HistoryLists::isBlank(fieldText(field)))
            continue;
        if (roleOf(field) == RequiredRole)
            ++required;
        else
            ++later;
    }
    QPushButton* save = m_ui->SaveButton;
    if (required == FRequiredCount) {
        save->setEnabled(true);
        if (later == FLaterCount && m_ui->ResultComboBox->currentIndex() >= 0) {
            save->setText(QStringLiteral("Сохранить"));
            FFinished = true;
            return;
        }
        save->setText(QStringLiteral("Отложить"));
    } else {
        save->setText(QStringLiteral("Сохранить"));
        save->setEnabled(false);
    }
    FFinished = false;
}

void TEditForm::ShowSaveHint()
{
    SaveHint::Gaps gaps;
    for (QWidget* field : std::as_const(m_fields)) {
        if (HistoryLists::isBlank(fieldText(field)))
            (roleOf(field) == RequiredRole ? gaps.required : gaps.later).append(keywordOf(field));
    }
    gaps.firstTest = !FFirstResult.isEmpty();
    gaps.secondTest = !FSecondResult.isEmpty();
    gaps.conclusion = m_ui->ResultComboBox->currentIndex() >= 0;
    const QString hint = SaveHint::text(gaps);
    m_ui->SaveButton->setToolTip(hint);
    m_saveHint->setHint(hint);
}

// ---- numbering --------------------------------------------------------------------------------------

void TEditForm::PatientEditChange()
{
    if (FNumber > 0 || FActID != -1) {
        ActDataChange();
    } else if (!runCommand(*m_ctx.boxes, this, [this] { TakeNextNumber(); })) {
        // No number yet; the name typed is still a change worth asking about.
        ActDataChange();
    }
    UpdateCaption();
    // A number taken from the counter is worth keeping even before anything else is typed.
    scheduleDraft();
}

void TEditForm::TakeNextNumber()
{
    const int number = ActNumbering::TakeNextNumber(*m_ctx.db);
    FNumber = number;
    m_ui->NumberEdit->setText(QString::number(number));
    m_ui->CreateDateEdit->setText(ActDateTime::format(now()));
    m_ui->NumberSpeedButton->setEnabled(true);
    m_ui->FirstTestButton->setEnabled(true);
}

void TEditForm::NumberSpeedButtonClick()
{
    TNReqestForm dialog(this, m_ui->PatientEdit->text(), m_ui->NumberEdit->text());
    const QString kept = windowTitle();
    setCaption(QStringLiteral("Запрос номер акта"));
    if (dialog.exec() == QDialog::Accepted) {
        const int number = ActNumbering::TypedNumber(dialog.numberText());
        if (number > 0) {
            m_ui->NumberEdit->setText(QString::number(number));
            FNumber = number;
            UpdateCaption();
            if (dialog.saveForNext())
                runCommand(*m_ctx.boxes, this, [this, number] { ActNumbering::SaveNumberForNext(*m_ctx.db, number); });
            return;
        }
        m_ctx.boxes->warning(this, QStringLiteral("Ошибка"), QStringLiteral("Введите номер акта!"));
    }
    setCaption(kept);
}

// ---- breath tests -----------------------------------------------------------------------------------

QDateTime TEditForm::now() const
{
    return m_ctx.clock ? m_ctx.clock->now() : QDateTime::currentDateTime();
}

void TEditForm::FirstTestButtonClick()
{
    runBreathTest(BreathTest::First);
}

void TEditForm::SecondTestButtonClick()
{
    // Before the earliest moment of the rule in force on the first test's day the worker confirms an
    // early second test; "No" leaves the act and the wait as they are.
    const qint64 since = FWaitStart.secsTo(now());
    const SecondTestInterval& rule = SecondTestInterval::on(FWaitStart.date());
    if (FWaitStart.isValid() && since < qint64(rule.earliestMinutes) * 60) {
        const QPointer<QWidget> focus = focusWidget();
        const QPointer<QWidget> before = m_lastFocus;
        const QString text = QStringLiteral("С момента первого исследования прошло %1 мин. Повторное исследование "
                                            "проводится через %2 минут. Провести его сейчас?")
                                 .arg(qMax(qint64(0), since) / 60)
                                 .arg(rule.text());
        if (m_ctx.boxes->question(this, QuestionCaption, text, MessageBoxes::Yes | MessageBoxes::No)
            != MessageBoxes::Yes) {
            comeBack(focus, before);
            return;
        }
    }
    runBreathTest(BreathTest::Second);
}

void TEditForm::runBreathTest(BreathTest test)
{
    const bool first = test == BreathTest::First;
    QString port;
    const bool read = runCommand(*m_ctx.boxes, this, [this, first, &port] {
        const SetupRow setup = SetupRow::read(*m_ctx.db);
        port = first ? setup.comPort : setup.comPort2;
    });
    if (!read)
        return;

    // The window may be closed from the journal while the dialog runs; the dialog then goes with it.
    const QPointer<TEditForm> self(this);
    // Pressed with the mouse, a test button does not take the focus; pressed from the keyboard it has it.
    const QPointer<QWidget> focus = focusWidget();
    const QPointer<QWidget> before = m_lastFocus;
    QPointer<TTestForm> dialog = new TTestForm(
        this, m_ctx, first ? QStringLiteral("Первое исследование") : QStringLiteral("Второе иследование"), port);
    const auto destroy = qScopeGuard([&dialog] { delete dialog.data(); });
    // The dialog has told the user why the port did not open; nothing here changes.
    if (!dialog->PortOpened()) {
        comeBack(focus, before);
        return;
    }

    const QString patient = m_ui->PatientEdit->text();
    dialog->setPatientName(patient);
    const QString kept = windowTitle();
    setCaption((first ? QStringLiteral("Первое исследование: ") : QStringLiteral("Второе исследование: ")) + patient);
    const int result = dialog->exec();
    if (!self)
        return;
    setCaption(kept);
    if (dialog) {
        if (result == TTestForm::Ok)
            ApplyTestOutcome(test,
                             BreathTestOutcome::accepted(dialog->FullResultText(), dialog->ShortResultText(),
                                                         dialog->DeviceSerial()));
        else if (result == TTestForm::Ignore)
            ApplyTestOutcome(test, BreathTestOutcome::refusal(dialog->ShortResultText()));
    }
    comeBack(focus, before);
}

void TEditForm::comeBack(QWidget* focus, QWidget* before)
{
    raise();
    activateWindow();
    const auto usable = [this](QWidget* w) {
        return w && w->window() == this && w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus;
    };
    if (QWidget* target = usable(focus) ? focus : usable(before) ? before : nullptr)
        target->setFocus(Qt::OtherFocusReason);
}

void TEditForm::WaitTimeTimerTimer()
{
    // Counted on the clock rather than by ticks, which a busy or sleeping computer loses.
    const int since = int(qBound(qint64(0), FWaitStart.secsTo(now()), qint64(std::numeric_limits<int>::max() / 2)));
    const int before = FFloatCountdown;
    FFloatCountdown = FFloatMinutes * 60 - since;
    const int elapsed = FFloatMinutes > 0 ? FFloatMinutes * 60 - FFloatCountdown : -FFloatCountdown;
    if (FFloatMinutes > 0 && before > 0 && FFloatCountdown <= 0 && !FRaised) {
        FRaised = true;
        bringForward();
    }
    showWaitTime(elapsed);
}

void TEditForm::showWaitTime(int elapsedSeconds)
{
    const int hours = elapsedSeconds / 3600;
    const int minutes = (elapsedSeconds % 3600) / 60;
    const int seconds = elapsedSeconds % 60;
    QLabel* label = m_ui->WaitTimeLabel;
    QPalette p = label->palette();
    // The bounds of the rule in force on the day of the first test.
    const SecondTestInterval& rule = SecondTestInterval::on(FWaitStart.date());
    p.setColor(QPalette::WindowText,
               minutes < rule.earliestMinutes     ? WaitEarlyColor
                   : minutes < rule.latestMinutes ? WaitDueColor
                                                  : WaitLateColor);
    label->setPalette(p);
    label->setText(QString::asprintf("%02d:%02d:%02i", hours, minutes, seconds));
}

void TEditForm::bringForward()
{
    // The person of this act is due for the second test: the worker must see which act it is.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    QApplication::alert(this);
    raise();
    activateWindow();
}

void TEditForm::ApplyTestOutcome(BreathTest test, const BreathTestOutcome& outcome)
{
    const auto setHint = [](QWidget* label, QWidget* edit, const QString& hint) {
        label->setToolTip(hint);
        edit->setToolTip(hint);
    };
    if (test == BreathTest::First) {
        if (!outcome.refused) {
            // The wait for the second test starts now.
            FFloatMinutes = 0;
            runCommand(*m_ctx.boxes, this,
                       [this] { FFloatMinutes = qMax(0, SetupRow::read(*m_ctx.db).autoFloatTime); });
            FFloatCountdown = FFloatMinutes * 60;
            FWaitStart = now();
            showWaitTime(0);
            WaitTimeTimer->start();
            FFirstSerial = outcome.deviceSerial;
            FFirstResult = outcome.fullResultText;
            showResult(m_ui->FirstResultEdit, outcome.shortResultText);
            setHint(m_ui->FirstResultLabel, m_ui->FirstResultEdit, FFirstResult);
            m_ui->WaitLabel->show();
            m_ui->WaitTimeLabel->show();
            m_ui->FirstTestButton->setEnabled(false);
            m_ui->SecondTestButton->setEnabled(true);
        } else {
            // A refused first test ends the breath tests: the second is not done.
            FFirstResult = RefusalPrefix + outcome.reason;
            showResult(m_ui->FirstResultEdit, outcome.reason);
            setHint(m_ui->FirstResultLabel, m_ui->FirstResultEdit, FFirstResult);
            m_ui->FirstTestButton->setEnabled(false);
            FSecondResult = NotDone;
            m_ui->SecondTestButton->setEnabled(false);
            showResult(m_ui->SecondResultEdit, NotDone);
            setHint(m_ui->SecondResultLabel, m_ui->SecondResultEdit, NotDone);
        }
    } else {
        if (!outcome.refused) {
            // With the same breathalyzer the device details are already in the first result.
            FSecondResult = outcome.deviceSerial == FFirstSerial ? outcome.shortResultText : outcome.fullResultText;
            showResult(m_ui->SecondResultEdit, outcome.shortResultText);
            setHint(m_ui->SecondResultLabel, m_ui->SecondResultEdit, outcome.fullResultText);
        } else {
            FSecondResult = RefusalPrefix + outcome.reason;
            showResult(m_ui->SecondResultEdit, outcome.reason);
            setHint(m_ui->SecondResultLabel, m_ui->SecondResultEdit, FSecondResult);
        }
        m_ui->WaitLabel->hide();
        m_ui->WaitTimeLabel->hide();
        WaitTimeTimer->stop();
        m_ui->SecondTestButton->setEnabled(false);
    }
    ActDataChange();
    draftAfterTest(test, outcome);
}

// ---- saving -----------------------------------------------------------------------------------------

void TEditForm::SaveButtonClick()
{
    SaveHistories();
    if (SaveAct()) {
        FModified = false;
        close();
    }
}

bool TEditForm::SaveAct()
{
    ResultSet* set = m_journal ? &m_journal->MainADOQuery() : nullptr;
    bool inJournal = true;
    try {
        const SetupRow setup = SetupRow::read(*m_ctx.db);
        FAfterSave = setup.afterSave;
        const QString place = setup.place;

        if (!set)
            throw DbError(QStringLiteral("Журнал актов не открыт"));
        // The act's columns and values, gathered first: they go to the journal's row, or straight to the act's
        // row in the database when the journal no longer shows it.
        QStringList columns;
        QVariantList values;
        const auto put = [&columns, &values](const QString& column, const QVariant& value) {
            columns.append(column);
            values.append(value);
        };
        for (QWidget* field : std::as_const(m_fields)) {
            const QString column = keywordOf(field);
            if (column.isEmpty())
                continue;
            const QString text = fieldText(field);
            const int index = set->columnIndex(column);
            if (index >= 0 && set->column(index).kind == ColumnKind::Integer) {
                bool ok = false;
                const qlonglong number = text.trimmed().toLongLong(&ok);
                put(column, ok ? QVariant(number) : QVariant());
            } else {
                put(column, text);
            }
        }
        const QDateTime savedAt = now();
        const QDateTime created = ActDateTime::parse(m_ui->CreateDateEdit->text(), savedAt);
        put(QStringLiteral("FirstResult"), FFirstResult);
        put(QStringLiteral("SecondResult"), FSecondResult);
        put(QStringLiteral("CreateDate"), created.isValid() ? QVariant(created) : QVariant());
        put(QStringLiteral("EndTime"), savedAt);
        put(QStringLiteral("DoctorName"), FMedicName);
        put(QStringLiteral("DoctorInfo"), FMedicInfo);
        put(QStringLiteral("DoctorPosition"), FMedicPosition);
        put(QStringLiteral("Place"), place);
        QComboBox* results = m_ui->ResultComboBox;
        if (FFinished) {
            put(QStringLiteral("Result"), results->currentText());
            put(QStringLiteral("ResultVal"), results->currentData().toInt());
        } else {
            // A postponed act keeps a conclusion already chosen, but is never printed.
            put(QStringLiteral("Result"), results->currentIndex() >= 0 ? results->currentText() : QString());
            put(QStringLiteral("ResultVal"), -1);
            FAfterSave = 0;
        }

        if (FActID > 0 && !set->locateId(FActID)) {
            // The journal was read again without this act (its period changed meanwhile): the act is saved
            // by its ID all the same. Only this act's row is written; without it in the database nothing is.
            inJournal = false;
            QStringList sets;
            for (const QString& column : std::as_const(columns))
                sets.append(column + QStringLiteral("=?"));
            values.append(FActID);
            if (m_ctx.db->exec(QStringLiteral("UPDATE Acts SET %1 WHERE ID=?").arg(sets.join(QLatin1Char(','))), values)
                != 1)
                throw DbError(QStringLiteral("Акт не найден в базе данных: возможно, он удалён"));
        } else {
            if (FActID <= 0)
                set->append();
            else
                set->edit();
            for (int i = 0; i < columns.size(); ++i)
                set->setValue(columns.at(i), values.at(i));
            set->post();
        }
    } catch (const DbError& e) {
        // The journal's rows stay as they were; the window keeps everything for another try.
        if (set)
            set->cancel();
        FAfterSave = 0;
        m_ctx.boxes->error(this, QStringLiteral("Ошибка"), QStringLiteral("Ошибка сохранения акта!\n") + e.text());
        return false;
    }
    if (FActID <= 0) {
        // A second save edits this row instead of adding another.
        FActID = set->fieldValue(QStringLiteral("ID")).toLongLong();
        setProperty("actId", FActID);
    }
    dropDraft();
    if (!inJournal) {
        // Saved: the journal is read again and shows the act where its period holds it. A journal that
        // cannot be read now is told; the act stays saved.
        const qint64 id = FActID;
        TMainForm* journal = m_journal;
        runCommand(*m_ctx.boxes, this, [journal, id] { journal->ShowSavedAct(id); });
    }
    return true;
}

// ---- autocomplete lists -----------------------------------------------------------------------------

void TEditForm::LoadHistories()
{
    for (QWidget* field : std::as_const(m_fields)) {
        QComboBox* combo = dropDown(field);
        if (!combo || !combo->isEnabled())
            continue;
        LoadHistory(combo);
        combo->setMaxVisibleItems(FHistoryMax);
    }
}

void TEditForm::LoadHistory(QComboBox* field)
{
    setListEntries(field, HistoryLists::LoadHistory(*m_ctx.settings, keywordOf(field)));
}

void TEditForm::SaveHistories()
{
    for (QWidget* field : std::as_const(m_fields)) {
        QComboBox* combo = dropDown(field);
        if (combo && combo->isEnabled() && !keywordOf(combo).isEmpty())
            HistoryLists::SaveHistoryAdd(*m_ctx.settings, keywordOf(combo), combo->currentText());
    }
}

void TEditForm::makeGroupLink(QGroupBox* box, int linkRole)
{
    // The link takes the caption's place; the box's frame then starts below it, as it did below the caption.
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.textAlignment = box->alignment();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect caption = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);

    auto* link = new QLabel(box->title(), box);
    link->setObjectName(box->objectName() + QStringLiteral("Link"));
    link->setFont(box->font());
    link->setProperty("tag", linkRole);
    link->setProperty("helpKeyword", keywordOf(box));
    link->move(qMax(caption.left(), 0), qMax(caption.top(), 0));
    link->adjustSize();
    box->setTitle(QString());
    box->setStyleSheet(QStringLiteral("QGroupBox { margin-top: %1px; }").arg(link->geometry().bottom() + 1));
}

void TEditForm::killLink(QLabel* link)
{
    ResetLinkState(link);
    link->removeEventFilter(this);
    m_liveLinks.remove(link);
}

void TEditForm::SetLinkState(QLabel* link)
{
    QFont font = link->font();
    font.setUnderline(true);
    link->setFont(font);
    QPalette p = link->palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::Highlight));
    link->setPalette(p);
    link->setCursor(Qt::PointingHandCursor);
}

void TEditForm::ResetLinkState(QLabel* link)
{
    QFont font = link->font();
    font.setUnderline(false);
    link->setFont(font);
    link->setPalette(QPalette());
    link->unsetCursor();
}

void TEditForm::EditComboBoxHistory(QLabel* link)
{
    QComboBox* field = findChild<QComboBox*>(keywordOf(link));
    if (!field)
        return;
    QStringList entries;
    for (int i = 0; i < field->count(); ++i)
        entries.append(field->itemText(i));
    THistoryForm editor(this, m_ctx, FHistoryMax, link->text(), entries);
    const QString kept = windowTitle();
    setCaption(QStringLiteral("Список автозаполнения"));
    if (editor.exec() == QDialog::Accepted) {
        const QStringList lines = editor.lines();
        // The edited list reaches the same field in every open act.
        QList<QWidget*> windows;
        if (m_journal)
            windows = m_journal->actWindows();
        if (!windows.contains(this))
            windows.prepend(this);
        for (QWidget* window : std::as_const(windows)) {
            if (auto* same = window->findChild<QComboBox*>(field->objectName()))
                setListEntries(same, lines);
        }
        HistoryLists::SaveHistoryRewrite(*m_ctx.settings, keywordOf(field), lines);
    }
    setCaption(kept);
}

// ---- keyboard and colours ---------------------------------------------------------------------------

QWidget* TEditForm::fieldOf(QObject* watched) const
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return nullptr;
    if (m_normalBase.contains(w))
        return w;
    // The text box inside a drop-down.
    QWidget* parent = w->parentWidget();
    if (parent && m_normalBase.contains(parent) && qobject_cast<QComboBox*>(parent))
        return parent;
    return nullptr;
}

bool TEditForm::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* link = qobject_cast<QLabel*>(watched); link && m_liveLinks.contains(link)) {
        switch (event->type()) {
        case QEvent::Enter:
            SetLinkState(link);
            break;
        case QEvent::Leave:
            ResetLinkState(link);
            break;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && link->rect().contains(mouse->position().toPoint())) {
                EditComboBoxHistory(link);
                return true;
            }
            break;
        }
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }

    if (QWidget* field = fieldOf(watched)) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // In the last field of the first page Tab does not move the focus in the usual way: it turns
            // the page, like Enter.
            if (FNystagmFocused && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                showSecondPart();
                return true;
            }
            if (EditKeyDown(field, key) || BeepCatch(key))
                return true;
            break;
        }
        case QEvent::FocusIn:
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
                ActPagesFit::ensureVisible(this, field);
                SetBackgroundColor(field);
                if (field == m_ui->NystagmComboBox)
                    NystagmComboBoxEnter();
            }
            break;
        case QEvent::FocusOut:
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
                RestoryBackgroundColor(field);
                if (field == m_ui->NystagmComboBox)
                    NystagmComboBoxExit();
            }
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }

    if (watched == m_ui->ResultComboBox && event->type() == QEvent::KeyPress
        && ResultComboBoxKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool TEditForm::EditKeyDown(QWidget* field, QKeyEvent* key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (field == m_ui->NystagmComboBox)
        showSecondPart();
    else
        focusNextField(field);
    return true;
}

bool TEditForm::BeepCatch(QKeyEvent* key)
{
    // Enter and Esc neither type anything nor reach the window.
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape;
}

bool TEditForm::ResultComboBoxKeyDown(QKeyEvent* key)
{
    if (key->key() != Qt::Key_Delete && key->key() != Qt::Key_Backspace)
        return false;
    // Taking the conclusion away only changes what Save does; it is not an edit of the act.
    {
        const QSignalBlocker block(m_ui->ResultComboBox);
        m_ui->ResultComboBox->setCurrentIndex(-1);
    }
    CheckActState();
    return true;
}

void TEditForm::showSecondPart()
{
    m_ui->PageControl->setCurrentWidget(m_ui->SecondPartTabSheet);
    m_ui->MotionComboBox->setFocus(Qt::TabFocusReason);
    if (m_ui->MotionComboBox->lineEdit())
        m_ui->MotionComboBox->lineEdit()->selectAll();
}

void TEditForm::focusNextField(QWidget* from)
{
    for (QWidget* next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain()) {
        if (next->window() != this || next->focusProxy() || !next->isVisible() || !next->isEnabled()
            || (next->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            continue;
        next->setFocus(Qt::TabFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(next))
            edit->selectAll();
        else if (auto* combo = dropDown(next))
            combo->lineEdit()->selectAll();
        return;
    }
}

void TEditForm::SetBackgroundColor(QWidget* field)
{
    setBase(field, FocusColor);
}

void TEditForm::RestoryBackgroundColor(QWidget* field)
{
    if (!HistoryLists::isBlank(fieldText(field)))
        setBase(field, m_normalBase.value(field));
    else
        setBase(field, roleOf(field) == RequiredRole ? RequiredBlankColor : LaterBlankColor);
}

void TEditForm::NystagmComboBoxEnter()
{
    FNystagmFocused = true;
}

void TEditForm::NystagmComboBoxExit()
{
    FNystagmFocused = false;
}
