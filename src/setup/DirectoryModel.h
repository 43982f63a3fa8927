#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

#include <functional>

class ResultSet;

// A read-only table over a directory's record set (the staff or the conclusion list): the chosen fields
// as columns, titled, with a per-row look that the owner supplies.
class DirectoryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString title;
        // The text shown for the stored value; the value's own text when not set.
        std::function<QString(const QVariant&)> display;
    };

    DirectoryModel(ResultSet& set, const QVector<Column>& columns, QObject* parent = nullptr);

    // The look of every cell of a row (font, foreground, background roles); nothing when not set.
    std::function<QVariant(int row, int role)> rowLook;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Everything is drawn again (the default worker changed).
    void redraw();

private:
    void refresh();

    ResultSet& m_set;
    QVector<Column> m_columns;
};
