#include "Historyunit.h"

#include "ui_Historyunit.h"

#include "editor/HistoryLists.h"
#include "platform/AppContext.h"
#include "platform/MessageBoxes.h"
#include "platform/gui/WindowFit.h"

#include <QShowEvent>

THistoryForm::THistoryForm(QWidget* owner, AppContext& ctx, int maxLines, const QString& heading,
                           const QStringList& lines)
    : QDialog(owner)
    , m_ctx(ctx)
    , m_ui(std::make_unique<Ui::THistoryForm>())
    , FHistoryMax(qMax(0, maxLines))
{
    m_ui->setupUi(this);
    // A tool window above everything; as a dialog of its owner it stays above the act window and is
    // centred on it when shown.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowStaysOnTopHint);
    WindowFit::fitOnShow(this);
    m_ui->CaptionLabel->setText(heading);
    // Blank space around the whole text goes, so the memo does not open with an empty last line.
    m_ui->HistoryMemo->setPlainText(HistoryLists::trimmed(lines.join(QLatin1Char('\n'))));

    connect(m_ui->HistoryMemo, &QPlainTextEdit::textChanged, this, &THistoryForm::HistoryMemoChange);
    connect(m_ui->SaveButton, &QPushButton::clicked, this, &THistoryForm::SaveButtonClick);
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &THistoryForm::reject);
}

THistoryForm::~THistoryForm() = default;

QStringList THistoryForm::lines() const
{
    const QString text = m_ui->HistoryMemo->toPlainText();
    if (text.isEmpty())
        return {};
    QStringList result = text.split(QLatin1Char('\n'));
    if (result.last().isEmpty())
        result.removeLast();
    return result;
}

void THistoryForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void THistoryForm::FormShow()
{
    m_ui->HistoryMemo->setFocus();
    FModified = false;
    m_ui->SaveButton->setEnabled(false);
}

void THistoryForm::HistoryMemoChange()
{
    FModified = true;
    m_ui->SaveButton->setEnabled(true);
}

void THistoryForm::SaveButtonClick()
{
    // Blank lines go first, then everything past the list's size.
    QStringList kept;
    for (const QString& line : lines()) {
        if (!HistoryLists::isBlank(line))
            kept.append(line);
    }
    while (kept.size() > FHistoryMax)
        kept.removeAt(FHistoryMax);
    m_ui->HistoryMemo->setPlainText(kept.join(QLatin1Char('\n')));
    FModified = false;
    accept();
}

void THistoryForm::reject()
{
    FormCloseQuery();
}

void THistoryForm::FormCloseQuery()
{
    if (!FModified) {
        QDialog::reject();
        return;
    }
    Q_ASSERT(m_ctx.boxes);
    const MessageBoxes::Button answer
        = m_ctx.boxes->question(this, windowTitle(), QStringLiteral("Сохранить изменения?"),
                                MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel);
    switch (answer) {
    case MessageBoxes::Yes:
        // The text is taken as it stands, without the clean-up of "Сохранить".
        QDialog::accept();
        break;
    case MessageBoxes::No:
        QDialog::reject();
        break;
    default:
        break; // stays open
    }
}
