/*
 * A modal dialog shown before an export, asking which pages to write and whether to open the file
 * afterwards. OK stays enabled only while pages() yields at least one page. That is rechecked
 * whenever the range radio button toggles or its text changes. parsePageRange turns the typed
 * range into sorted 0-based indexes.
 */
#include "ExportOptionsDialog.h"

#include "ui_ExportOptionsDialog.h"

#include "platform/gui/WindowFit.h"

#include <QPushButton>

#include <set>

namespace Printing {

ExportOptionsDialog::ExportOptionsDialog(const QString& formatCaption, int pageCount, bool openAfterExport,
                                         QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::ExportOptionsDialog>())
    , m_pageCount(pageCount)
{
    m_ui->setupUi(this);
    WindowFit::fitOnShow(this);
    setWindowTitle(QStringLiteral("Экспорт: ") + formatCaption);
    m_ui->OpenAfterExportCheckBox->setChecked(openAfterExport);
    connect(m_ui->ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_ui->PageRangeRadioButton, &QRadioButton::toggled, this, [this](bool on) {
        m_ui->PageRangeEdit->setEnabled(on);
        updateButtons();
    });
    connect(m_ui->PageRangeEdit, &QLineEdit::textChanged, this, &ExportOptionsDialog::updateButtons);
    // Sets OK's state for the starting choice before any signal fires. With pageCount 0 and all
    // pages chosen, pages() is empty, so OK starts disabled.
    updateButtons();
}

ExportOptionsDialog::~ExportOptionsDialog() = default;

bool ExportOptionsDialog::openAfterExport() const
{
    return m_ui->OpenAfterExportCheckBox->isChecked();
}

QList<int> ExportOptionsDialog::pages() const
{
    if (!m_ui->PageRangeRadioButton->isChecked()) {
        QList<int> all;
        for (int i = 0; i < m_pageCount; ++i)
            all << i;
        return all;
    }
    return parsePageRange(m_ui->PageRangeEdit->text(), m_pageCount);
}

void ExportOptionsDialog::updateButtons()
{
    m_ui->ButtonBox->button(QDialogButtonBox::Ok)->setEnabled(!pages().isEmpty());
}

QList<int> ExportOptionsDialog::parsePageRange(const QString& text, int pageCount)
{
    // The set drops repeats and sorts, so "3, 1-3" gives 0, 1, 2.
    std::set<int> chosen;
    // Empty or blank parts are skipped, so "1,,2" and "1, " are accepted.
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& raw : parts) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        const QStringList ends = part.split(QLatin1Char('-'));
        bool ok1 = false;
        bool ok2 = false;
        const int from = ends.value(0).trimmed().toInt(&ok1);
        // A single number is a range of one page: "5" gives index 4.
        const int to = ends.size() == 2 ? ends.value(1).trimmed().toInt(&ok2) : from;
        // Any bad part empties the whole result. With 5 pages, "2-1", "0", "1-2-3", "-3" (an empty
        // start) and "4-6" all give no pages.
        if (ends.size() > 2 || !ok1 || (ends.size() == 2 && !ok2) || from < 1 || to < from || to > pageCount)
            return {};
        for (int p = from; p <= to; ++p)
            chosen.insert(p - 1);
    }
    return QList<int>(chosen.begin(), chosen.end());
}

} // namespace Printing
