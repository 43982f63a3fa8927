#pragma once

#include <QDialog>
#include <QList>

#include <memory>

namespace Ui {
class ExportOptionsDialog;
}

namespace Printing {

// The options asked before a journal export: which pages, and whether the file opens afterwards.
class ExportOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    ExportOptionsDialog(const QString& formatCaption, int pageCount, bool openAfterExport, QWidget* parent = nullptr);
    ~ExportOptionsDialog() override;

    bool openAfterExport() const;
    // The pages chosen, 0-based and ascending; every page when "Все" is chosen.
    QList<int> pages() const;

    // "1-3, 5" -> 0, 1, 2, 4 of pageCount pages; empty when the text names no page or a page outside.
    static QList<int> parsePageRange(const QString& text, int pageCount);

private:
    void updateButtons();

    std::unique_ptr<Ui::ExportOptionsDialog> m_ui;
    int m_pageCount;
};

} // namespace Printing
