#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

struct AppContext;

namespace Ui {
class THistoryForm;
}

// The list editor of one autocomplete list: one entry per line. It never touches the settings store;
// the act window takes lines() after OK and applies them.
class THistoryForm : public QDialog
{
    Q_OBJECT
public:
    // maxLines: how many entries the list may hold; heading: the caption of the clicked link label.
    THistoryForm(QWidget* owner, AppContext& ctx, int maxLines, const QString& heading, const QStringList& lines);
    ~THistoryForm() override;

    // The edited text, one entry per line (a line break at the very end makes no empty entry).
    QStringList lines() const;
    bool isModified() const { return FModified; }

    // Esc, "Отмена" and the close box all come here, so unsaved changes are asked about first.
    void reject() override;

    // What the heading says under the label's caption while the text holds at least maxLines entries
    // (empty below that): a full list takes no new texts from saved acts, and lines past the list's
    // size are dropped on saving.
    static QString limitNote(int entries, int maxLines);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void HistoryMemoChange();
    void SaveButtonClick();
    void FormCloseQuery();
    void updateLimitNote();

    AppContext& m_ctx;
    std::unique_ptr<Ui::THistoryForm> m_ui;
    int FHistoryMax;
    bool FModified = false;
};
