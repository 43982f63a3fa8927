/*
 * Maps a picture link from a template to a file that must lie inside the template's own folder,
 * and reads pictures from such files or from a data field's value. resolvePictureFile runs its
 * checks in a fixed order: text checks first, then a plain path comparison, then a
 * case-insensitive lookup, then a comparison of resolved real paths. readPictureFile adds opening,
 * a size limit and decoding on top of it. pictureFromField decides whether a field holds picture
 * bytes or a file name, and reaches the file through readPictureFile.
 */
#include "PictureFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>

namespace Reports {

namespace {

// Pictures larger than this are not read: a template's logo or stamp is far smaller.
constexpr qint64 MaxPictureBytes = 32 * 1024 * 1024;

// Sets the reason when the caller asked for one and returns an empty path, so every rejection in
// resolvePictureFile is a single return.
QString failed(QString* problem, const QString& why)
{
    if (problem)
        *problem = why;
    return QString();
}

// The trailing slash keeps a sibling folder from passing as a subfolder: "/a/bc/x.png" is not
// within "/a/b", because it does not start with "/a/b/".
bool within(const QString& path, const QString& folder)
{
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// Auto-transform applies the orientation stored in the image's metadata, so the picture is
// returned the right way up.
QImage readImage(QIODevice* device, QString* problem, const QString& what)
{
    QImageReader reader(device);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull() && problem)
        *problem = QStringLiteral("%1 is not a picture that can be read (%2)").arg(what, reader.errorString());
    return image;
}

} // namespace

// The order of the checks matters: URL and ".." are rejected on the text as written, before any
// path is built or any file is touched.
QString resolvePictureFile(const QString& folder, const QString& link, QString* problem)
{
    const QString name = link.trimmed();
    if (name.isEmpty())
        return failed(problem, QStringLiteral("no picture file named"));
    // "http:", "file:", "data:"... A single letter before the colon is a Windows drive, an absolute path.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
    if (scheme.match(name).hasMatch())
        return failed(problem,
                      QStringLiteral("picture %1 is a URL; only files beside the template are read").arg(name));
    if (folder.isEmpty())
        return failed(problem, QStringLiteral("picture file %1: the template was not read from a folder").arg(name));
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Checked on the raw segments because cleanPath below would fold "a/../.." into a shorter path
    // and hide the climb.
    if (path.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return failed(
            problem,
            QStringLiteral("picture file %1 is outside the template's folder").arg(QDir::toNativeSeparators(name)));
    const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // A leading slash or a drive letter is taken as it stands. Anything else is joined to the
    // absolute, cleaned folder.
    const bool absolute
        = path.startsWith(QLatin1Char('/')) || QRegularExpression(QStringLiteral("^[A-Za-z]:")).match(path).hasMatch();
    path = QDir::cleanPath(absolute ? path : base + QLatin1Char('/') + path);
    // A textual check only: symbolic links are resolved further down.
    if (!within(path, base))
        return failed(
            problem,
            QStringLiteral("picture file %1 is outside the template's folder").arg(QDir::toNativeSeparators(name)));
    QFileInfo file(path);
    if (!file.exists()) {
        // Templates made on Windows name their files without regard to letter case.
        const QStringList matches
            = file.dir()
                  .entryList(QDir::Files | QDir::Hidden | QDir::System)
                  .filter(QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(file.fileName())),
                                             QRegularExpression::CaseInsensitiveOption));
        // None, or several names that differ only in letter case, both count as not found, so no
        // file is picked arbitrarily.
        if (matches.size() != 1)
            return failed(
                problem,
                QStringLiteral("picture file %1 is not found beside the template").arg(QDir::toNativeSeparators(name)));
        file.setFile(file.dir().filePath(matches.front()));
    }
    // canonicalFilePath resolves symbolic links and is empty for a missing path. Comparing against
    // the folder's own canonical path rejects a link inside the folder that points out of it.
    const QString canonical = file.canonicalFilePath();
    const QString canonicalBase = QFileInfo(base).canonicalFilePath();
    if (canonical.isEmpty() || canonicalBase.isEmpty() || !within(canonical, canonicalBase))
        return failed(
            problem,
            QStringLiteral("picture file %1 leads outside the template's folder").arg(QDir::toNativeSeparators(name)));
    if (!file.isFile())
        return failed(problem, QStringLiteral("picture file %1 is not a file").arg(QDir::toNativeSeparators(name)));
    return canonical;
}

QImage readPictureFile(const QString& folder, const QString& link, QString* problem)
{
    const QString path = resolvePictureFile(folder, link, problem);
    if (path.isEmpty())
        return QImage();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = QStringLiteral("picture file %1 cannot be read: %2")
                           .arg(QDir::toNativeSeparators(link.trimmed()), file.errorString());
        return QImage();
    }
    // The size is checked after opening, on the resolved file, before any byte is decoded.
    if (file.size() > MaxPictureBytes) {
        if (problem)
            *problem = QStringLiteral("picture file %1 is too large").arg(QDir::toNativeSeparators(link.trimmed()));
        return QImage();
    }
    return readImage(&file, problem, QStringLiteral("picture file %1").arg(QDir::toNativeSeparators(link.trimmed())));
}

QImage pictureFromField(const QVariant& value, const QString& folder, QString* problem)
{
    // Anything that is not a byte array is treated as the text of a file link.
    if (value.typeId() != QMetaType::QByteArray)
        return readPictureFile(folder, value.toString(), problem);
    const QByteArray bytes = value.toByteArray();
    // Delphi programs store a graphic behind its class name and length: the picture starts at one of the
    // marks of its format near the beginning.
    static const char* const marks[] = { "\xFF\xD8\xFF", "\x89PNG", "GIF8", "BM" };
    const QByteArray head = bytes.left(68);
    QList<qsizetype> starts;
    for (const char* mark : marks)
        for (qsizetype at = head.indexOf(mark); at >= 0; at = head.indexOf(mark, at + 1))
            starts << at;
    // Offsets are tried from the earliest. Each attempt decodes from that offset to the end, and
    // QImageReader detects the format from the content, so a mark at the wrong place that fails to
    // decode is passed over.
    std::sort(starts.begin(), starts.end());
    for (const qsizetype start : std::as_const(starts)) {
        QByteArray picture = bytes.mid(start);
        QBuffer buffer(&picture);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    // Not a picture's bytes: a file name stored as bytes.
    if (starts.isEmpty() && bytes.size() < 1024 && !bytes.contains('\0'))
        return readPictureFile(folder, QString::fromUtf8(bytes), problem);
    // Reached when a mark was found but nothing decoded, or when the bytes are too long or contain
    // a zero byte to be a file name.
    if (problem)
        *problem = QStringLiteral("the field holds no picture that can be read");
    return QImage();
}

} // namespace Reports
