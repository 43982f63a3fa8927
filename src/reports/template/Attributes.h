#pragma once

#include <QColor>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QXmlStreamAttributes>

#include <initializer_list>
#include <vector>

// Attributes of one template element, read by name and type, and the notes on what the reader passed over.
namespace Reports::TemplateInternal {

// "true"/"false" in any case, or 1/0; def, with ok false, for anything else.
bool parseBool(QStringView s, bool def, bool* ok = nullptr);

class Notes
{
public:
    void add(const QString& note)
    {
        if (!m_plain.contains(note))
            m_plain.append(note);
    }
    // Attributes are gathered per class so that a hundred memos with the same property give one line.
    void attribute(const QString& className, const QString& attr, const QString& objectName)
    {
        QStringList& names = m_attributes[className + QLatin1Char('\t') + attr];
        names.append(objectName);
    }
    QStringList all() const;

private:
    QStringList m_plain;
    QMap<QString, QStringList> m_attributes;
};

// Attributes of one element, remembering which were used
class Attrs
{
public:
    explicit Attrs(const QXmlStreamAttributes& attrs);

    bool has(QLatin1String name) const { return find(name) != nullptr; }

    QString str(QLatin1String name, const QString& def = QString());
    qreal num(QLatin1String name, qreal def);
    bool boolean(QLatin1String name, bool def);

    // An enumeration by its Delphi name or, as generated files write it, by its ordinal.
    int enumeration(QLatin1String name, std::initializer_list<const char*> names, int def);

    // Returns an invalid colour for clNone; def when absent.
    QColor color(QLatin1String name, const QColor& def);

    bool hasPrefix(QLatin1String prefix) const;
    QStringList takePrefix(QLatin1String prefix);

    // Script event handlers, then everything else nobody asked for.
    void report(Notes& notes, const QString& className, const QString& objectName);

private:
    struct Item
    {
        QString name;
        QString value;
        bool used;
    };
    Item* find(QLatin1String name) const;
    std::vector<Item> m_items;
    QStringList m_bad;
};

} // namespace Reports::TemplateInternal
