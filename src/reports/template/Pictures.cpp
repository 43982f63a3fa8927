/*
 * Turns the hex PropData of a picture object into an image. The hex is read as a property stream,
 * the Data binary property is split into a length-prefixed class name and the image bytes, and Qt
 * decodes the bytes.
 */
#include "Pictures.h"

#include "template/PropertyStream.h"

namespace Reports::TemplateInternal {

QImage decodePicture(const QString& hexPropData, QString* problem)
{
    auto fail = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return QImage();
    };
    const QByteArray data = fromHex(hexPropData);
    PropertyStream stream(data);
    StreamProperties props;
    stream.readProperties(props); // a damaged tail after the picture does not matter
    QByteArray payload;
    // When several properties match, the last one wins.
    for (const auto& [name, value] : props)
        if (name.compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0 && value.type == StreamValue::Binary)
            payload = value.binary;
    if (payload.isEmpty())
        return fail(QStringLiteral("no picture data"));
    // The first byte is the class name's length: with 10, the name is bytes 1 to 10 and the rest
    // starts at offset 11.
    const int classLen = uchar(payload[0]);
    if (1 + classLen > payload.size())
        return fail(QStringLiteral("damaged picture data"));
    const QString className = QString::fromLatin1(payload.mid(1, classLen));
    QByteArray rest = payload.mid(1 + classLen);

    auto sniff = [](const QByteArray& b) {
        return b.startsWith("\xFF\xD8") || b.startsWith("\x89PNG") || b.startsWith("BM") || b.startsWith("GIF8");
    };
    // When the bytes do not start with a format mark, a four-byte little-endian length is assumed
    // in front of them. It is dropped, and the bytes are cut to that length only when the length
    // fits.
    if (!sniff(rest) && rest.size() > 4) {
        const quint32 len = quint32(uchar(rest[0])) | quint32(uchar(rest[1])) << 8 | quint32(uchar(rest[2])) << 16
            | quint32(uchar(rest[3])) << 24;
        rest = rest.mid(4);
        if (len <= quint32(rest.size()))
            rest.truncate(int(len));
    }
    if (!sniff(rest))
        return fail(QStringLiteral("%1 pictures are not supported").arg(className));
    QImage image = QImage::fromData(rest);
    if (image.isNull())
        return fail(QStringLiteral("damaged %1 picture").arg(className));
    return image;
}

} // namespace Reports::TemplateInternal
