#include "Testunit.h"

#include "ui_Testunit.h"

#include "device/BreathDisplay.h"
#include "device/Rejectinfounit.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"

#include <QStyle>
#include <QStyleOptionFrame>

namespace {

const QColor Red(255, 99, 94);
const QColor Green(0, 128, 0);
// A warning the worker reads and may go past: the test can still be accepted.
const QColor Orange(230, 115, 0);

} // namespace

TTestForm::TTestForm(QWidget* owner, AppContext& ctx, const QString& caption, const QString& portName)
    : QDialog(owner)
    , m_ctx(ctx)
    , m_ui(std::make_unique<Ui::TTestForm>())
    , m_reader(ctx.clock)
    , FPortName(portName)
{
    m_ui->setupUi(this);
    // A tool window of the act window: it stays in front of it and is centred on it when shown.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(caption);
    m_ui->IgnoreButton->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));

    // The value boxes are for reading only and look it.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        edit->setPalette(p);
    }
    setStatus(QStringLiteral("ОЖИДАНИЕ РЕЗУЛЬТАТОВ ТЕСТИРОВАНИЯ"), Red);

    connect(m_ui->IgnoreButton, &QPushButton::clicked, this, &TTestForm::IgnoreButtonClick);
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &TTestForm::reject);
    connect(m_ui->SaveButton, &QPushButton::clicked, this, &TTestForm::accept);
    connect(m_ui->RetryButton, &QPushButton::clicked, this, &TTestForm::RetryButtonClick);
    connect(&m_line, &SerialLine::arrived, this, &TTestForm::DeviceComPortRxChar);
    connect(&m_line, &SerialLine::lost, this, &TTestForm::lineLost);

    FPortOpened = m_line.open(FPortName);
    if (!FPortOpened) {
        Q_ASSERT(m_ctx.boxes);
        m_ctx.boxes->warning(owner, QStringLiteral("Внимание!"),
                             QStringLiteral("Ошибка открытия COM порта!\nВозможно порт занят другой программой."));
    }
}

TTestForm::~TTestForm() = default;

void TTestForm::setPatientName(const QString& name)
{
    m_ui->PatientEdit->setText(name);
    m_ui->PatientEdit->setCursorPosition(0);
}

void TTestForm::setTextColour(QLineEdit* edit, const QColor& colour)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Text, colour);
    edit->setPalette(p);
}

void TTestForm::setStatus(const QString& text, const QColor& colour, const QString& hint)
{
    QLineEdit* status = m_ui->StatusEdit;
    // The line grows to the text rather than scrolling its start out of sight.
    QStyleOptionFrame option;
    option.initFrom(status);
    option.lineWidth
        = status->hasFrame() ? status->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, status) : 0;
    const QMargins margins = status->textMargins();
    // QLineEdit keeps two pixels either side of its text and one for the cursor.
    const int textWidth = status->fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + 2 * 2 + 1;
    const QSize needed = status->style()->sizeFromContents(QStyle::CT_LineEdit, &option,
                                                           QSize(textWidth, status->sizeHint().height()), status);
    status->setMinimumWidth(qMax(status->minimumWidth(), needed.width()));
    status->setText(text);
    status->setCursorPosition(0);
    status->setToolTip(hint);
    setTextColour(status, colour);
}

void TTestForm::showReceived()
{
    if (FCalibrationWarning.isEmpty())
        setStatus(QStringLiteral("РЕЗУЛЬТАТЫ ПОЛУЧЕНЫ"), Green);
    else
        setStatus(FCalibrationWarning, Orange);
}

void TTestForm::DeviceComPortRxChar(const QByteArray& bytes)
{
    const BreathRecordReader::Result result = m_reader.receive(bytes);
    // A rejected printout changes nothing: what is shown, and the serial number, stay those of the last
    // valid one, so the act always gets the serial number of the test it accepts.
    if (result.outcome == BreathRecordReader::Outcome::Accepted)
        showRecord(result.record);
}

void TTestForm::showRecord(const BreathRecord& record)
{
    const BreathDisplay d = BreathDisplay::of(record);
    const auto show = [](QLineEdit* edit, const QString& text) {
        edit->setText(text);
        edit->setCursorPosition(0);
    };
    show(m_ui->DeviceNameEdit, d.deviceName);
    show(m_ui->DeviceSerialEdit, d.serialNumber);
    show(m_ui->TestTimeEdit, d.testTime);
    show(m_ui->LastCalibrationDateEdit, d.calibrationDate);
    // The test is taken today: an instrument out of its calibration is told of, not refused.
    const QDate today = m_ctx.clock ? m_ctx.clock->today() : QDate::currentDate();
    FCalibrationWarning = BreathDisplay::calibrationWarning(record.calibrationDate, today);
    showReceived();
    show(m_ui->TestResultEdit, d.result);
    show(m_ui->AccuracyEdit, d.accuracy);
    setTextColour(m_ui->TestResultEdit, d.resultColour);

    FDeviceSerial = record.serialNumber;
    FFullResultText = d.fullText();
    FShortResultText = d.shortText();

    m_ui->SaveButton->setEnabled(true);
    m_ui->SaveButton->setFocus();
}

void TTestForm::lineLost(const QString& error)
{
    setStatus(QStringLiteral("НЕТ СВЯЗИ С ПОРТОМ ") + FPortName, Red, error);
    m_reader.reset();
    m_ui->RetryButton->show();
    m_ui->RetryButton->setFocus();
}

void TTestForm::RetryButtonClick()
{
    if (!m_line.open(FPortName)) {
        setStatus(QStringLiteral("ПОРТ ") + FPortName + QStringLiteral(" НЕ ОТКРЫВАЕТСЯ"), Red, m_line.errorString());
        return;
    }
    m_reader.reset();
    // Results already shown stay, "Сохранить" ready for Enter; otherwise the dialog waits as it did at the
    // start, with nothing for Enter to press.
    if (FFullResultText.isEmpty()) {
        setStatus(QStringLiteral("ОЖИДАНИЕ РЕЗУЛЬТАТОВ ТЕСТИРОВАНИЯ"), Red);
        m_ui->StatusEdit->setFocus();
    } else {
        showReceived();
        m_ui->SaveButton->setFocus();
    }
    m_ui->RetryButton->hide();
}

void TTestForm::IgnoreButtonClick()
{
    TRejectInfoForm refusal(this, m_ctx);
    // Hiding through QDialog would end the modal loop this dialog runs in; hide the window only.
    QWidget::setVisible(false);
    if (refusal.exec() != QDialog::Accepted) {
        show();
        return;
    }
    FShortResultText = refusal.reason();
    FFullResultText = QStringLiteral("ОТКАЗ: ") + refusal.reason();
    // done() ends the modal loop only of a dialog that is visible: let it count as shown without
    // putting it on the screen again.
    setAttribute(Qt::WA_DontShowOnScreen, true);
    QWidget::setVisible(true);
    done(Ignore);
    setAttribute(Qt::WA_DontShowOnScreen, false);
}

void TTestForm::reject()
{
    if (FFullResultText.isEmpty()) {
        done(Cancel);
        return;
    }
    Q_ASSERT(m_ctx.boxes);
    switch (m_ctx.boxes->question(this, QStringLiteral("Исследование"),
                                  QStringLiteral("Сохранить результаты тестирования?"),
                                  MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel)) {
    case MessageBoxes::Yes:
        done(Ok);
        break;
    case MessageBoxes::No:
        done(Cancel);
        break;
    default:
        break; // stays open and keeps listening
    }
}

void TTestForm::done(int result)
{
    QDialog::done(result);
    FormClose();
}

void TTestForm::FormClose()
{
    if (m_line.isOpen() && !m_line.close()) {
        Q_ASSERT(m_ctx.boxes);
        m_ctx.boxes->warning(this, QStringLiteral("Внимание!"), QStringLiteral("Ошибка настройки COM порта!"));
    }
}
