#pragma once

#include "device/BreathRecordReader.h"
#include "device/SerialLine.h"

#include <QDialog>

#include <memory>

struct AppContext;
class QColor;
class QLineEdit;

namespace Ui {
class TTestForm;
}

// The breath-test dialog: listens to the breathalyzer on one serial port, shows each valid printout and
// ends with the accepted results, a refusal with its reason, or nothing. It writes nothing to the
// database; its creator reads the outcome after exec().
class TTestForm : public QDialog
{
    Q_OBJECT
public:
    // What exec() returns.
    enum ModalResult { Cancel = QDialog::Rejected, Ok = QDialog::Accepted, Ignore = 2 };

    // Opens the port at once. When that fails the user has been told, PortOpened() is false and the
    // dialog must be destroyed unseen.
    TTestForm(QWidget* owner, AppContext& ctx, const QString& caption, const QString& portName);
    ~TTestForm() override;

    bool PortOpened() const { return FPortOpened; }
    QString portName() const { return FPortName; }
    // The examined person's name, shown in PatientEdit.
    void setPatientName(const QString& name);

    // The serial number of the instrument of the last valid printout.
    QString DeviceSerial() const { return FDeviceSerial; }
    // After OK: the full and the short description of the accepted test. After Ignore: "ОТКАЗ: " and
    // the reason, and the reason alone.
    QString FullResultText() const { return FFullResultText; }
    QString ShortResultText() const { return FShortResultText; }

    // Esc, "Отменить" and the close box come here: shown results are not dropped without asking.
    void reject() override;
    void done(int result) override;

private:
    void DeviceComPortRxChar(const QByteArray& bytes);
    void showRecord(const BreathRecord& record);
    // "РЕЗУЛЬТАТЫ ПОЛУЧЕНЫ" in green, or the calibration warning of the shown printout in orange.
    void showReceived();
    void IgnoreButtonClick();
    // The line went away while the dialog listened (an adapter pulled out): the status line says so and
    // "Повторить" opens the port again; the dialog can be closed as ever.
    void lineLost(const QString& error);
    void RetryButtonClick();
    void FormClose();
    // The status line, wide enough for the whole text.
    void setStatus(const QString& text, const QColor& colour, const QString& hint = QString());
    static void setTextColour(QLineEdit* edit, const QColor& colour);

    AppContext& m_ctx;
    std::unique_ptr<Ui::TTestForm> m_ui;
    SerialLine m_line;
    BreathRecordReader m_reader;
    QString FPortName;
    bool FPortOpened = false;
    QString FDeviceSerial;
    QString FFullResultText;
    QString FShortResultText;
    QString FCalibrationWarning; // of the printout shown; empty while the instrument is in calibration
};
