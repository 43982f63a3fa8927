/*
 * Name lookups over a template's pages, bands, objects and variables, all case-insensitive and
 * returning the first match in page order. Also converts a stored TColor value to a QColor.
 */
#include "Template.h"

namespace Reports {

Band* Template::findBand(const QString& name)
{
    for (Page& page : pages)
        for (Band& band : page.bands)
            if (band.name.compare(name, Qt::CaseInsensitive) == 0)
                return &band;
    return nullptr;
}

const Band* Template::findBand(const QString& name) const
{
    // Reuses the non-const search. The pointer it returns is handed back as const.
    return const_cast<Template*>(this)->findBand(name);
}

const ReportObject* Template::findObject(const QString& name) const
{
    for (const Page& page : pages) {
        // On each page, objects placed on the page itself are searched before objects on its
        // bands.
        for (const ReportObject& o : page.objects)
            if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                return &o;
        for (const Band& band : page.bands)
            for (const ReportObject& o : band.objects)
                if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                    return &o;
    }
    return nullptr;
}

bool Template::hasObject(const QString& name) const
{
    // Bands, objects and page names share one namespace here.
    if (findBand(name) || findObject(name))
        return true;
    for (const Page& page : pages)
        if (page.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const Variable* Template::findVariable(const QString& name) const
{
    for (const Variable& v : variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

QColor colorFromTColor(qint64 value)
{
    if (value == 0x1FFFFFFF || value == 0x20000000)
        return QColor(); // clNone, clDefault
    if (value < 0) {
        // System colours by their COLOR_* index, as a current Windows paints them.
        static const QRgb system[] = {
            0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
            0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
            0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
            0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
        };
        // Only the low byte selects the entry: -2147483643 is 0xFFFFFFFF80000005 in 64 bits, so
        // its index is 5. An index past the table gives black.
        const int index = int(value & 0xFF);
        if (index < int(sizeof system / sizeof system[0]))
            return QColor(system[index]);
        return QColor(Qt::black);
    }
    // The bytes are read in the order red, green, blue from the low end: 0x00FF8000 gives red
    // 0x00, green 0x80 and blue 0xFF.
    const auto v = quint32(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

} // namespace Reports
