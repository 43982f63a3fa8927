/*
 * Reads one template element's attributes by name and type and marks each one read, so that
 * report() can turn whatever is left over into notes. Every typed getter looks the name up without
 * regard to case through find(). It marks the item used even when the value cannot be read, and
 * returns the default both when the attribute is absent and when its value is unreadable; an
 * unreadable value is also queued in m_bad. report() sees only what the getters and takePrefix()
 * left unused, so it belongs after them. It sends script handlers and bad values to Notes as plain
 * lines and other leftovers to Notes::attribute, which groups them until all() writes them out.
 */
#include "Attributes.h"

#include "template/Template.h"

#include <cmath>

namespace Reports::TemplateInternal {

namespace {

// A comma counts as the decimal point, so "12,5" reads as 12.5, but "1,234.5" becomes "1.234.5"
// and is rejected. NaN, infinities and magnitudes above 1e7 fail too, and on failure *out is left
// untouched.
bool parseNumber(QString s, double* out)
{
    s = s.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::abs(v) > 1e7) // nothing on a sheet measures that much
        return false;
    *out = v;
    return true;
}

// Attributes the designer writes for itself or for features without effect on a printed page.
bool designerOnly(const QString& name)
{
    // Names here are compared without regard to case and are never reported, even when no getter
    // read them.
    static const char* const exact[] = { "ShowHint",
                                         "Hint",
                                         "TagStr",
                                         "Tag",
                                         "IndexTag",
                                         "AllowVectorExport",
                                         "Restrictions",
                                         "HGuides.Text",
                                         "VGuides.Text",
                                         "LargeDesignHeight",
                                         "MirrorMode",
                                         "IniFile",
                                         "DotMatrixReport",
                                         "Version",
                                         "UseDefaultCharset",
                                         "Wysiwyg",
                                         "Cursor",
                                         "ScriptLanguage",
                                         "RTLReading",
                                         "DataField",
                                         "DataSet",
                                         "WordBreak",
                                         "Style",
                                         "KeepHeader",
                                         "KeepFooter",
                                         "KeepTogether",
                                         "PrintIfDetailEmpty",
                                         "FooterAfterEach",
                                         "OutlineText",
                                         "DrillDown",
                                         "PaperSize",
                                         "MirrorMargins",
                                         "Duplex",
                                         "ColumnGap",
                                         "ColumnWidth",
                                         "ColumnPositions.Text",
                                         "HightQuality",
                                         "Transparent",
                                         "TransparentColor",
                                         "PrintIfEmpty",
                                         "Clipped",
                                         "ToNRows",
                                         "ToNRowsMode",
                                         "URL" };
    for (const char* e : exact)
        if (name.compare(QLatin1String(e), Qt::CaseInsensitive) == 0)
            return true;
    // A prefix covers a whole family of names, such as any name beginning with "PreviewOptions."
    // or "OnPreview".
    static const char* const prefixes[]
        = { "PreviewOptions.", "PrintOptions.",        "ReportOptions.", "EngineOptions.",
            "FillGap.",        "ContentScaleOptions.", "OnPreview" };
    for (const char* p : prefixes)
        if (name.startsWith(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

// Only exact strings match: " true" with a space, or "yes", gives def with ok false. ok is set
// true first so that the two success paths need not touch it again.
bool parseBool(QStringView s, bool def, bool* ok)
{
    if (ok)
        *ok = true;
    if (s.compare(u"true", Qt::CaseInsensitive) == 0 || s == u"1")
        return true;
    if (s.compare(u"false", Qt::CaseInsensitive) == 0 || s == u"0")
        return false;
    if (ok)
        *ok = false;
    return def;
}

// Plain notes come first, in the order added, then one line per class and attribute pair in the
// QMap's sorted key order. The key "class\tattr" is split back into parts[0] and parts[1]. where
// is the first object name, or the class when that name is empty; three memos A, B and C give "(A
// and 2 more)".
QStringList Notes::all() const
{
    QStringList out = m_plain;
    for (auto it = m_attributes.cbegin(); it != m_attributes.cend(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('\t'));
        const QStringList& names = it.value();
        QString where = names.first().isEmpty() ? parts[0] : names.first();
        if (names.size() > 1)
            where += QStringLiteral(" and %1 more").arg(names.size() - 1);
        out.append(QStringLiteral("%1 attribute %2 passed over (%3)").arg(parts[0], parts[1], where));
    }
    return out;
}

// Every attribute is kept in document order, all unused; if a name repeats, find() only ever
// reaches the first.
Attrs::Attrs(const QXmlStreamAttributes& attrs)
{
    for (const QXmlStreamAttribute& a : attrs)
        m_items.push_back({ a.name().toString(), a.value().toString(), false });
}

// A present but empty value returns the empty string, not def.
QString Attrs::str(QLatin1String name, const QString& def)
{
    Item* it = find(name);
    if (!it)
        return def;
    it->used = true;
    return it->value;
}

// The item counts as used even when its value is unreadable, so report() lists it once as a bad
// value and not again as unknown.
qreal Attrs::num(QLatin1String name, qreal def)
{
    Item* it = find(name);
    if (!it)
        return def;
    it->used = true;
    double v;
    if (!parseNumber(it->value, &v)) {
        m_bad.append(QStringLiteral("%1=\"%2\"").arg(it->name, it->value));
        return def;
    }
    return v;
}

// parseBool already returns def for an unreadable value; ok only decides whether to record it.
bool Attrs::boolean(QLatin1String name, bool def)
{
    Item* it = find(name);
    if (!it)
        return def;
    it->used = true;
    bool ok;
    const bool v = parseBool(it->value, def, &ok);
    if (!ok)
        m_bad.append(QStringLiteral("%1=\"%2\"").arg(it->name, it->value));
    return v;
}

// A name match, without regard to case, gives that name's position; otherwise a whole number in
// range is taken as the ordinal. With names {"a","b","c"}, "2" gives 2, while "3" or "-1" gives
// def and a bad-value note.
int Attrs::enumeration(QLatin1String name, std::initializer_list<const char*> names, int def)
{
    Item* it = find(name);
    if (!it)
        return def;
    it->used = true;
    int i = 0;
    for (const char* n : names) {
        if (it->value.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return i;
        ++i;
    }
    bool ok;
    const int ordinal = it->value.trimmed().toInt(&ok);
    if (ok && ordinal >= 0 && ordinal < int(names.size()))
        return ordinal;
    m_bad.append(QStringLiteral("%1=\"%2\"").arg(it->name, it->value));
    return def;
}

// The value must be a decimal integer; a name such as "clRed" fails toLongLong, is recorded as
// unreadable and gives def.
QColor Attrs::color(QLatin1String name, const QColor& def)
{
    Item* it = find(name);
    if (!it)
        return def;
    it->used = true;
    bool ok;
    const qint64 v = it->value.trimmed().toLongLong(&ok);
    if (!ok) {
        m_bad.append(QStringLiteral("%1=\"%2\"").arg(it->name, it->value));
        return def;
    }
    return colorFromTColor(v);
}

// Looks at used and unused items alike and marks nothing.
bool Attrs::hasPrefix(QLatin1String prefix) const
{
    for (const Item& i : m_items)
        if (i.name.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

// Marks the matching unused items used and returns their names as written, so the caller deals
// with them as a group and report() ignores them; a second call with the same prefix returns none
// of them.
QStringList Attrs::takePrefix(QLatin1String prefix)
{
    QStringList names;
    for (Item& i : m_items)
        if (!i.used && i.name.startsWith(prefix, Qt::CaseInsensitive)) {
            i.used = true;
            names.append(i.name);
        }
    return names;
}

// A handler is a case-sensitive "On" followed by an upper-case letter: "OnBeforePrint" counts,
// "Once" and a bare "On" do not. When the object has no name, its class stands in. Bad values are
// reported after the loop even though their items are marked used.
void Attrs::report(Notes& notes, const QString& className, const QString& objectName)
{
    for (Item& i : m_items) {
        if (i.used || designerOnly(i.name))
            continue;
        if (i.name.startsWith(QLatin1String("On"), Qt::CaseSensitive) && i.name.size() > 2 && i.name[2].isUpper()) {
            notes.add(QStringLiteral("%1: script handler %2=\"%3\" is not run")
                          .arg(objectName.isEmpty() ? className : objectName, i.name, i.value));
            continue;
        }
        notes.attribute(className, i.name, objectName);
    }
    for (const QString& b : std::as_const(m_bad))
        notes.add(QStringLiteral("%1: unreadable value %2, default used")
                      .arg(objectName.isEmpty() ? className : objectName, b));
}

// The first match without regard to case wins. The const_cast lets the const has() share this
// lookup with the getters, which set used through the returned pointer.
Attrs::Item* Attrs::find(QLatin1String name) const
{
    for (const Item& i : m_items)
        if (i.name.compare(name, Qt::CaseInsensitive) == 0)
            return const_cast<Item*>(&i);
    return nullptr;
}

} // namespace Reports::TemplateInternal
