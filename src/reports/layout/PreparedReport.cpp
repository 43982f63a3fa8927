#include "PreparedReport.h"

#include <atomic>

namespace Reports {

namespace {

std::atomic<int> pagesAlive{ 0 };
std::atomic<int> mostPagesAlive{ 0 };

} // namespace

void PageCount::raise()
{
    const int now = ++pagesAlive;
    int most = mostPagesAlive.load();
    while (now > most && !mostPagesAlive.compare_exchange_weak(most, now)) { }
}

PageCount::~PageCount()
{
    --pagesAlive;
}

int PageCount::alive()
{
    return pagesAlive.load();
}

int PageCount::most()
{
    return mostPagesAlive.load();
}

void PageCount::resetMost()
{
    mostPagesAlive.store(pagesAlive.load());
}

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
