#pragma once

#include "JournalSearch.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class FindDialog;
}

// The journal's find dialog "Поиск": pattern, the column to search (all or one), how the pattern must
// match, the direction, case and whether the shown text is matched. Each "Найти далее" asks onFind,
// which moves the journal's current row to the match and tells whether there was one.
class FindDialog : public QDialog
{
    Q_OBJECT
public:
    // columnTitles: the journal's column titles, in Journal::Column order.
    explicit FindDialog(const QStringList& columnTitles, QWidget* parent = nullptr);
    ~FindDialog() override;

    SearchOptions options() const;
    void setOptions(const SearchOptions& options);

    std::function<bool(const SearchOptions&)> onFind;

    static QString notFoundText() { return QStringLiteral("Ничего не найдено"); }

private:
    void FindButtonClick();
    void updateFindButton();

    std::unique_ptr<Ui::FindDialog> m_ui;
};
