#include "PreparedReport.h"

namespace Reports {

QFont toQFont(const FontSpec& spec)
{
    QFont f(spec.name);
    f.setPixelSize(qMax(1, spec.pixelSize));
    f.setBold(spec.style & FontSpec::Bold);
    f.setItalic(spec.style & FontSpec::Italic);
    f.setUnderline(spec.style & FontSpec::Underline);
    f.setStrikeOut(spec.style & FontSpec::StrikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    const QString n = spec.name.toLower();
    if (n.contains(QLatin1String("times")) || n.contains(QLatin1String("serif"))
        || n.contains(QLatin1String("georgia")))
        f.setStyleHint(QFont::Serif);
    else if (n.contains(QLatin1String("courier")) || n.contains(QLatin1String("mono"))
             || n.contains(QLatin1String("console")))
        f.setStyleHint(QFont::TypeWriter);
    else
        f.setStyleHint(QFont::SansSerif);
    return f;
}

} // namespace Reports
