#pragma once

#include <QByteArray>
#include <QString>

namespace Reports::TemplateInternal {

// The text of an RTF document (a rich-text object's content), without its formatting.
QString richTextToPlain(const QByteArray& rtf);

} // namespace Reports::TemplateInternal
