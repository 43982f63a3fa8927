#pragma once

#include <QImage>
#include <QString>

namespace Reports::TemplateInternal {

// A picture object's image from the Delphi property stream the designer writes as hex (Picture.PropData):
// JPEG, PNG, BMP or GIF. A null image otherwise, with the reason in problem.
QImage decodePicture(const QString& hexPropData, QString* problem = nullptr);

} // namespace Reports::TemplateInternal
