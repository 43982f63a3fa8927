#include "Historyunit.h"

#include "ui_Historyunit.h"

#include "editor/HistoryLists.h"
#include "platform/AppContext.h"
#include "platform/MessageBoxes.h"
#include "platform/gui/WindowFit.h"

#include <QShowEvent>

namespace {

// "запись", "записи" or "записей" after the number n.
QString entriesWord(int n)
{
    const int lastTwo = n % 100;
    const int last = n % 10;
    if (lastTwo >= 11 && lastTwo <= 14)
        return QStringLiteral("записей");
    if (last == 1)
        return QStringLiteral("запись");
    if (last >= 2 && last <= 4)
        return QStringLiteral("записи");
    return QStringLiteral("записей");
}

// "записи" or "записей" after "больше" and the number n.
QString entriesGenitive(int n)
{
    return n % 10 == 1 && n % 100 != 11 ? QStringLiteral("записи") : QStringLiteral("записей");
}

} // namespace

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
    m_ui->LimitLabel->setStyleSheet(QStringLiteral("color: rgb(160, 0, 0);"));
    updateLimitNote();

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
    // Typing goes after the last entry, never into the first one; nothing is selected.
    m_ui->HistoryMemo->moveCursor(QTextCursor::End);
    m_ui->HistoryMemo->ensureCursorVisible();
    FModified = false;
    m_ui->SaveButton->setEnabled(false);
}

void THistoryForm::HistoryMemoChange()
{
    FModified = true;
    m_ui->SaveButton->setEnabled(true);
    updateLimitNote();
}

QString THistoryForm::limitNote(int entries, int maxLines)
{
    if (maxLines <= 0 || entries < maxLines)
        return {};
    const QString number = QString::number(maxLines);
    if (entries == maxLines)
        return QStringLiteral("Список заполнен: в нём %1 %2, больше он не вмещает, и новые тексты из актов в него "
                              "не добавляются. Удалите ненужные записи, чтобы освободить место.")
            .arg(number, entriesWord(maxLines));
    return QStringLiteral("В списке больше %1 %2: при сохранении останутся только первые %1, и новые тексты из "
                          "актов в него добавляться не будут.")
        .arg(number, entriesGenitive(maxLines));
}

void THistoryForm::updateLimitNote()
{
    int entries = 0;
    for (const QString& line : lines()) {
        if (!HistoryLists::isBlank(line))
            ++entries;
    }
    const QString note = limitNote(entries, FHistoryMax);
    m_ui->LimitLabel->setText(note);
    m_ui->LimitLabel->setVisible(!note.isEmpty());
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
