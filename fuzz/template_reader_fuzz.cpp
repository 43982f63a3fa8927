// Feeds arbitrary bytes to the template reader, as a damaged or foreign file on disk would reach it.
//
// Besides the sanitizers, the reader's promises are checked: it never throws, a failed read says why and
// gives no pages, a successful one has no error text, every band of a page is ordered by its designer's
// position, and the cp1251 repair always gives valid UTF-8.
#include "reports/template/TemplateReader.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));

    const Reports::TemplateLoadResult result = Reports::TemplateReader::read(bytes);
    if (result.ok) {
        check(result.error.isEmpty());
        for (const Reports::Page& page : result.report.pages) {
            for (size_t i = 1; i < page.bands.size(); ++i)
                check(page.bands[i - 1].top <= page.bands[i].top);
        }
    } else {
        check(!result.error.isEmpty());
        check(result.report.pages.empty());
    }

    bool repaired = false;
    const QByteArray repairedBytes = Reports::TemplateReader::repairUtf8(bytes, &repaired);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(repairedBytes);
    check(!utf8.hasError());
    return 0;
}
