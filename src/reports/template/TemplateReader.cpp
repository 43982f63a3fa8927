/*
 * Turns the bytes of a TfrxReport XML template into a Template, noting each setting it passes over
 * instead of failing on it. xmlOf strips a byte order mark, cuts the text down to the root
 * element, converts it to UTF-8 and drops the XML declaration. read then merges an <inherited>
 * root with its parent files through resolveInheritance and hands the XML to Reader.
 * Reader::readRoot reads report attributes, variables and data sets, then each page; readPage
 * reads bands and objects, which share readFont, readFrame and readFill. Only a missing or wrong
 * root, an XML error or a template with no report page make the load fail, and then the Template
 * is reset to empty.
 */
#include "TemplateReader.h"

#include "template/Attributes.h"
#include "template/BarcodeTypes.h"
#include "template/Inheritance.h"
#include "template/Pictures.h"
#include "template/PropertyStream.h"
#include "template/RtfText.h"
#include "template/TextEncoding.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace Reports {

using namespace TemplateInternal;

namespace {

// Compares the whole element name case-insensitively, so TfrxHeader never matches TfrxPageHeader
// and table order does not matter. On false *kind is left untouched, and readPage then tries the
// element as an object.
bool bandKindOf(QStringView element, BandKind* kind)
{
    static const std::pair<const char*, BandKind> table[] = {
        { "TfrxReportTitle", BandKind::ReportTitle },
        { "TfrxReportSummary", BandKind::ReportSummary },
        { "TfrxPageHeader", BandKind::PageHeader },
        { "TfrxPageFooter", BandKind::PageFooter },
        { "TfrxColumnHeader", BandKind::ColumnHeader },
        { "TfrxColumnFooter", BandKind::ColumnFooter },
        { "TfrxHeader", BandKind::Header },
        { "TfrxFooter", BandKind::Footer },
        { "TfrxMasterData", BandKind::MasterData },
        { "TfrxDetailData", BandKind::DetailData },
        { "TfrxSubdetailData", BandKind::SubdetailData },
        { "TfrxGroupHeader", BandKind::GroupHeader },
        { "TfrxGroupFooter", BandKind::GroupFooter },
        { "TfrxChild", BandKind::Child },
        { "TfrxOverlay", BandKind::Overlay },
    };
    for (const auto& [name, k] : table)
        if (element.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            *kind = k;
            return true;
        }
    return false;
}

// Holds references to the stream reader and the target Template, so both must outlive it. Every
// element it cannot use becomes a line in m_notes rather than an error.
class Reader
{
public:
    Reader(QXmlStreamReader& xml, Template& t)
        : m_xml(xml)
        , m_t(t)
    {
    }

    bool readRoot(QString* error);
    QStringList notes() const { return m_notes.all(); }
    // Lets read add a note before readRoot runs, so that note comes first in the list.
    void note(const QString& n) { m_notes.add(n); }

private:
    void readRootPropData(const QString& hex);
    void readVariableItems(bool variables);
    void addVariableFragment(const QString& fragment, QString* category);
    void addDatasetFragment(const QString& fragment);
    void readPage();
    void readPageColumns(Attrs& a, Page& p);
    void readBandColumns(Attrs& a, Band& b);
    void readBand(Page& page, BandKind kind);
    bool readObject(std::vector<ReportObject>& into, const FontSpec& parentFont);
    void skipElement(const QString& what);
    FontSpec readFont(Attrs& a, const FontSpec& parent, bool isPage);
    FrameSpec readFrame(Attrs& a, const QString& owner);
    void readFrameSides(Attrs& a, FrameSpec& f);
    QColor readFill(Attrs& a, const QString& className, const QString& owner);
    void readBinding(Attrs& a, ReportObject& o);
    void readBarcode(Attrs& a, ReportObject& o, const QString& owner);

    QXmlStreamReader& m_xml;
    Template& m_t;
    Notes m_notes;
};

// Expects the stream to be at the start of the document. Returns false with *error set when the
// root is missing or wrong.
bool Reader::readRoot(QString* error)
{
    if (!m_xml.readNextStartElement()) {
        *error = QStringLiteral("the file holds no <TfrxReport> element");
        if (m_xml.hasError())
            *error += QStringLiteral(" (%1)").arg(m_xml.errorString());
        return false;
    }
    const QString root = m_xml.name().toString();
    if (root != QLatin1String("TfrxReport")) {
        *error = QStringLiteral("the root element is <%1>, not <TfrxReport>: not a FastReport 4 template").arg(root);
        return false;
    }
    Attrs a(m_xml.attributes());
    m_t.version = a.str(QLatin1String("Version"));
    m_t.reportName = a.str(QLatin1String("ReportOptions.Name"));
    m_t.doublePass = a.boolean(QLatin1String("EngineOptions.DoublePass"), false);
    // These values are discarded; only the read itself matters, ahead of a.report below.
    a.str(QLatin1String("Name"));
    a.str(QLatin1String("DataSetName"));
    a.str(QLatin1String("Left"));
    a.str(QLatin1String("Top"));
    QString script = a.str(QLatin1String("ScriptText.Text"));
    // Removing all whitespace lets "begin\r\n  end." reduce to "beginend.", which counts as the
    // empty script and adds no note.
    script.remove(QRegularExpression(QStringLiteral("\\s")));
    if (!script.isEmpty() && script.compare(QLatin1String("beginend."), Qt::CaseInsensitive) != 0)
        m_notes.add(QStringLiteral("the report script is not run"));
    const QString propData = a.str(QLatin1String("PropData"));
    // PropData is read out before a.report, but it is parsed only after a.report has run.
    a.report(m_notes, QStringLiteral("TfrxReport"), QString());
    if (!propData.isEmpty())
        readRootPropData(propData);

    // Each branch consumes its whole child element, so the next call lands on a sibling. Styles
    // and TfrxDataPage are skipped without a note, and any other unknown child is noted.
    while (m_xml.readNextStartElement()) {
        const QStringView n = m_xml.name();
        if (n == u"Variables")
            readVariableItems(true);
        else if (n == u"Datasets")
            readVariableItems(false);
        else if (n == u"Styles" || n == u"TfrxDataPage")
            m_xml.skipCurrentElement();
        else if (n == u"TfrxReportPage")
            readPage();
        else if (n == u"TfrxDialogPage")
            skipElement(QStringLiteral("dialog page"));
        else
            skipElement(QStringLiteral("element"));
    }
    // A stream error returns false without setting *error; read builds the message from the
    // stream's error and position.
    if (m_xml.hasError())
        return false;
    return true;
}

// Must be called while the reader is on a start element, because the Name attribute and element
// name are read before skipping. For example, "dialog page" on <TfrxDialogPage Name="DialogPage1">
// gives "dialog page TfrxDialogPage DialogPage1 passed over".
void Reader::skipElement(const QString& what)
{
    const QString name = m_xml.attributes().value(QLatin1String("Name")).toString();
    m_notes.add(QStringLiteral("%1 %2%3 passed over")
                    .arg(what, m_xml.name().toString(), name.isEmpty() ? QString() : QStringLiteral(" ") + name));
    m_xml.skipCurrentElement();
}

// Decodes the hex and parses it as a property stream. If parsing stops early, the properties read
// before the damaged byte are still used. Only the Variables and Datasets properties are looked
// at, in one of two shapes: a list of attribute fragments or a collection of property sets.
void Reader::readRootPropData(const QString& hex)
{
    const QByteArray data = fromHex(hex);
    PropertyStream stream(data);
    StreamProperties props;
    if (!stream.readProperties(props))
        m_notes.add(QStringLiteral("the report's PropData is damaged at byte %1; what came before it is used")
                        .arg(stream.pos()));
    for (const auto& [name, value] : props) {
        const bool variables = name.compare(QLatin1String("Variables"), Qt::CaseInsensitive) == 0;
        const bool datasets = name.compare(QLatin1String("Datasets"), Qt::CaseInsensitive) == 0;
        if (!variables && !datasets)
            continue;
        // Declared per property, so a category header in the list applies to the variables that
        // follow it in the same list only.
        QString category;
        if (value.type == StreamValue::List) {
            for (const StreamValue& item : value.items) {
                QString fragment = item.text;
                // A nested list stands for one entry; only its first item's text is taken.
                if (item.type == StreamValue::List && !item.items.empty())
                    fragment = item.items.front().text;
                if (fragment.trimmed().isEmpty())
                    continue;
                if (variables)
                    addVariableFragment(fragment, &category);
                else
                    addDatasetFragment(fragment);
            }
        } else if (value.type == StreamValue::Collection) {
            for (const StreamProperties& item : value.collection) {
                if (datasets) {
                    DatasetRef ref;
                    // Names match case-insensitively, and when a key repeats the last value wins.
                    for (const auto& [pn, pv] : item) {
                        if (pn.compare(QLatin1String("DataSet"), Qt::CaseInsensitive) == 0)
                            ref.dataSet = pv.text;
                        else if (pn.compare(QLatin1String("DataSetName"), Qt::CaseInsensitive) == 0)
                            ref.dataSetName = pv.text;
                    }
                    // An entry with neither DataSet nor DataSetName adds nothing.
                    if (!ref.dataSet.isEmpty() || !ref.dataSetName.isEmpty())
                        m_t.datasets.push_back(ref);
                } else {
                    Variable v;
                    for (const auto& [pn, pv] : item) {
                        if (pn.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
                            v.name = pv.text;
                        else if (pn.compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0)
                            v.value = pv.text, v.hasValue = true;
                    }
                    // Variables from the collection form get no category, and those without a Name
                    // are dropped.
                    if (!v.name.isEmpty())
                        m_t.variables.push_back(v);
                }
            }
        }
    }
}

// Each stored entry is the attribute part of an <item .../> element, escapes and all.
QXmlStreamAttributes fragmentAttributes(const QString& fragment, bool* ok)
{
    // Wrapping the fragment in a made-up element lets QXmlStreamReader decode escapes such as
    // &quot; in the values. For example, 'Name="A" Value="1"' is parsed as <item Name="A"
    // Value="1"/>, and ok is false when no start element can be read.
    QXmlStreamReader x(QStringLiteral("<item ") + fragment + QStringLiteral("/>"));
    *ok = x.readNextStartElement();
    return *ok ? x.attributes() : QXmlStreamAttributes();
}

// A Name that begins with a space marks a category header: " Totals" sets *category to "Totals"
// for the entries that follow and adds no variable. hasValue tells an absent Value from an empty
// one.
void Reader::addVariableFragment(const QString& fragment, QString* category)
{
    bool ok;
    const QXmlStreamAttributes attrs = fragmentAttributes(fragment, &ok);
    if (!ok) {
        m_notes.add(QStringLiteral("unreadable variable entry passed over: %1").arg(fragment.trimmed()));
        return;
    }
    const QString name = attrs.value(QLatin1String("Name")).toString();
    if (name.startsWith(QLatin1Char(' '))) {
        *category = name.mid(1);
        return;
    }
    if (name.isEmpty())
        return;
    Variable v;
    v.name = name;
    v.category = *category;
    v.hasValue = attrs.hasAttribute(QLatin1String("Value"));
    v.value = attrs.value(QLatin1String("Value")).toString();
    m_t.variables.push_back(v);
}

void Reader::addDatasetFragment(const QString& fragment)
{
    bool ok;
    const QXmlStreamAttributes attrs = fragmentAttributes(fragment, &ok);
    if (!ok) {
        m_notes.add(QStringLiteral("unreadable data set entry passed over: %1").arg(fragment.trimmed()));
        return;
    }
    DatasetRef ref;
    ref.dataSet = attrs.value(QLatin1String("DataSet")).toString();
    ref.dataSetName = attrs.value(QLatin1String("DataSetName")).toString();
    if (!ref.dataSet.isEmpty() || !ref.dataSetName.isEmpty())
        m_t.datasets.push_back(ref);
}

// Applies the same category and data set rules as the fragment readers, but to <item> children of
// <Variables> or <Datasets>. An item that has InheritedName is noted and still read.
void Reader::readVariableItems(bool variables)
{
    QString category;
    while (m_xml.readNextStartElement()) {
        if (m_xml.name() != u"item") {
            skipElement(QStringLiteral("element"));
            continue;
        }
        const QXmlStreamAttributes attrs = m_xml.attributes();
        if (attrs.hasAttribute(QLatin1String("InheritedName")))
            m_notes.add(QStringLiteral("inherited item %1 passed over")
                            .arg(attrs.value(QLatin1String("InheritedName")).toString()));
        if (variables) {
            const QString name = attrs.value(QLatin1String("Name")).toString();
            if (name.startsWith(QLatin1Char(' '))) {
                category = name.mid(1);
            } else if (!name.isEmpty()) {
                Variable v;
                v.name = name;
                v.category = category;
                v.hasValue = attrs.hasAttribute(QLatin1String("Value"));
                v.value = attrs.value(QLatin1String("Value")).toString();
                m_t.variables.push_back(v);
            }
        } else {
            DatasetRef ref;
            ref.dataSet = attrs.value(QLatin1String("DataSet")).toString();
            ref.dataSetName = attrs.value(QLatin1String("DataSetName")).toString();
            if (!ref.dataSet.isEmpty() || !ref.dataSetName.isEmpty())
                m_t.datasets.push_back(ref);
        }
        // Leaves the item and anything inside it, so the loop moves to the next sibling.
        m_xml.skipCurrentElement();
    }
}

// Every Font. attribute is read and taken before the useParent test, so an inheriting font still
// leaves none of them for a.report to list.
FontSpec Reader::readFont(Attrs& a, const FontSpec& parent, bool isPage)
{
    const bool own = a.hasPrefix(QLatin1String("Font."));
    const QString parentFont = a.str(QLatin1String("ParentFont"));
    // Generated files sometimes give a font without saying ParentFont="False".
    const bool useParent = isPage ? false : parentFont.isEmpty() ? !own : parseBool(parentFont, true);
    FontSpec f = parent;
    const QString name = a.str(QLatin1String("Font.Name"));
    const qreal height = a.num(QLatin1String("Font.Height"), 0);
    const qreal size = a.num(QLatin1String("Font.Size"), 0);
    const QString style = a.str(QLatin1String("Font.Style"));
    const QColor color = a.color(QLatin1String("Font.Color"), QColor(Qt::black));
    // Charset falls back to the parent's value, not to a fixed one.
    const int charset = int(a.num(QLatin1String("Font.Charset"), parent.charset));
    a.takePrefix(QLatin1String("Font."));
    if (useParent)
        return f;
    if (!name.isEmpty())
        f.name = name.startsWith(QLatin1Char('@')) ? name.mid(1) : name;
    // Height wins over Size and its sign is ignored: Height=-13 gives 13 px. Size is in points at
    // 96/72: Size=10 gives 13.33, rounded to 13 px. Both are kept at least 1.
    if (height != 0)
        f.pixelSize = qMax(1, int(std::lround(std::abs(height))));
    else if (size > 0)
        f.pixelSize = qMax(1, int(std::lround(size * 96.0 / 72.0)));
    if (!style.isEmpty()) {
        bool ok;
        // A numeric style is taken as the bitmask itself. Only text that does not parse as a
        // number goes through the name checks.
        f.style = style.toInt(&ok);
        if (!ok) { // the DFM set form: [fsBold,fsItalic]
            f.style = 0;
            if (style.contains(QLatin1String("fsBold"), Qt::CaseInsensitive))
                f.style |= FontSpec::Bold;
            if (style.contains(QLatin1String("fsItalic"), Qt::CaseInsensitive))
                f.style |= FontSpec::Italic;
            if (style.contains(QLatin1String("fsUnderline"), Qt::CaseInsensitive))
                f.style |= FontSpec::Underline;
            if (style.contains(QLatin1String("fsStrikeOut"), Qt::CaseInsensitive))
                f.style |= FontSpec::StrikeOut;
        }
    } else if (own) {
        f.style = 0;
    }
    // A non-inheriting font without Font.Color gets black, not the parent's colour.
    f.color = color.isValid() ? color : QColor(Qt::black);
    f.charset = charset;
    return f;
}

// Frame.Typ may be a number or names: "ftLeft,ftTop" gives Left|Top, and an absent Typ gives no
// sides. Width defaults to 1 and shadow width to 4.
FrameSpec Reader::readFrame(Attrs& a, const QString& owner)
{
    FrameSpec f;
    const QString typ = a.str(QLatin1String("Frame.Typ"));
    bool ok;
    f.sides = typ.toInt(&ok);
    if (!ok) {
        f.sides = 0;
        if (typ.contains(QLatin1String("ftLeft"), Qt::CaseInsensitive))
            f.sides |= FrameSpec::Left;
        if (typ.contains(QLatin1String("ftRight"), Qt::CaseInsensitive))
            f.sides |= FrameSpec::Right;
        if (typ.contains(QLatin1String("ftTop"), Qt::CaseInsensitive))
            f.sides |= FrameSpec::Top;
        if (typ.contains(QLatin1String("ftBottom"), Qt::CaseInsensitive))
            f.sides |= FrameSpec::Bottom;
    }
    f.width = a.num(QLatin1String("Frame.Width"), 1);
    f.color = a.color(QLatin1String("Frame.Color"), QColor(Qt::black));
    f.style = LineStyle(a.enumeration(QLatin1String("Frame.Style"),
                                      { "fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble" }, 0));
    f.dropShadow = a.boolean(QLatin1String("Frame.DropShadow"), false);
    f.shadowWidth = a.num(QLatin1String("Frame.ShadowWidth"), 4);
    f.shadowColor = a.color(QLatin1String("Frame.ShadowColor"), QColor(Qt::black));
    // Runs before the Frame. prefix is taken, so the per-side keys are read here instead of ending
    // up among the settings passed over.
    readFrameSides(a, f);
    const QStringList unknown = a.takePrefix(QLatin1String("Frame."));
    if (!unknown.isEmpty())
        m_notes.add(
            QStringLiteral("%1: frame settings passed over (%2)").arg(owner, unknown.join(QLatin1String(", "))));
    return f;
}

// Frame.LeftLine.Width and the like: a side's own width, colour and style over the frame's.
void Reader::readFrameSides(Attrs& a, FrameSpec& f)
{
    // Pointers into f. A side's override is set only when its own key is present; otherwise it
    // stays as FrameSpec sets it.
    const std::pair<const char*, FrameSpec::SideOverride*> sides[] = {
        { "Frame.LeftLine.", &f.left },
        { "Frame.TopLine.", &f.top },
        { "Frame.RightLine.", &f.right },
        { "Frame.BottomLine.", &f.bottom },
    };
    for (const auto& [prefix, side] : sides) {
        const QByteArray width = QByteArray(prefix) + "Width";
        const QByteArray color = QByteArray(prefix) + "Color";
        const QByteArray style = QByteArray(prefix) + "Style";
        if (a.has(QLatin1String(width)))
            side->width = qMax<qreal>(0, a.num(QLatin1String(width), f.width));
        if (a.has(QLatin1String(color)))
            side->color = a.color(QLatin1String(color), f.color);
        if (a.has(QLatin1String(style)))
            side->style = LineStyle(
                a.enumeration(QLatin1String(style),
                              { "fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble" }, int(f.style)));
    }
}

// Returns Color unless the fill names its own colour, and an invalid QColor when no colour
// attribute is present at all. A brush fill, or no FillType, prefers Fill.BackColor; its pattern
// and fore colour are discarded.
QColor Reader::readFill(Attrs& a, const QString& className, const QString& owner)
{
    QColor fill = a.color(QLatin1String("Color"), QColor());
    const QString fillType = a.str(QLatin1String("FillType"));
    if (fillType.isEmpty() || fillType.compare(QLatin1String("ftBrush"), Qt::CaseInsensitive) == 0) {
        if (a.has(QLatin1String("Fill.BackColor")))
            fill = a.color(QLatin1String("Fill.BackColor"), QColor());
        a.str(QLatin1String("Fill.Style"));
        a.str(QLatin1String("Fill.ForeColor"));
    } else {
        // Gradient and glass fills: the starting colour stands for the whole.
        if (a.has(QLatin1String("Fill.StartColor")))
            fill = a.color(QLatin1String("Fill.StartColor"), QColor());
        else if (a.has(QLatin1String("Fill.Color")))
            fill = a.color(QLatin1String("Fill.Color"), QColor());
        m_notes.add(QStringLiteral("%1 (%2): %3 fill drawn as a plain colour").arg(owner, className, fillType));
    }
    // Takes whatever Fill. keys remain, so they do not reach a.report.
    a.takePrefix(QLatin1String("Fill."));
    return fill;
}

// Paper and margins default to 210 by 297 and 10 on each side.
void Reader::readPage()
{
    Page p;
    Attrs a(m_xml.attributes());
    p.name = a.str(QLatin1String("Name"));
    p.paperWidth = a.num(QLatin1String("PaperWidth"), 210);
    p.paperHeight = a.num(QLatin1String("PaperHeight"), 297);
    p.landscape = a.enumeration(QLatin1String("Orientation"), { "poPortrait", "poLandscape" }, 0) == 1;
    // Swaps only when the width is the smaller one: portrait 210 by 297 marked landscape becomes
    // 297 by 210, while a file that already stores 297 by 210 stays as it is.
    if (p.landscape && p.paperWidth < p.paperHeight)
        std::swap(p.paperWidth, p.paperHeight);
    p.leftMargin = a.num(QLatin1String("LeftMargin"), 10);
    p.rightMargin = a.num(QLatin1String("RightMargin"), 10);
    p.topMargin = a.num(QLatin1String("TopMargin"), 10);
    p.bottomMargin = a.num(QLatin1String("BottomMargin"), 10);
    p.visible = a.boolean(QLatin1String("Visible"), true);
    p.titleBeforeHeader = a.boolean(QLatin1String("TitleBeforeHeader"), true);
    p.dataSetName = a.str(QLatin1String("DataSetName"));
    // The page font starts from a default FontSpec and never inherits.
    p.font = readFont(a, FontSpec(), true);
    p.frame = readFrame(a, p.name);
    readPageColumns(a, p);
    if (a.has(QLatin1String("BackPicture.PropData"))) {
        a.str(QLatin1String("BackPicture.PropData"));
        m_notes.add(QStringLiteral("%1: background picture passed over").arg(p.name));
    }
    p.printOnPreviousPage = a.boolean(QLatin1String("PrintOnPreviousPage"), false);
    a.str(QLatin1String("Left"));
    a.str(QLatin1String("Top"));
    a.str(QLatin1String("Width"));
    a.str(QLatin1String("Height"));
    a.report(m_notes, QStringLiteral("TfrxReportPage"), p.name);

    // Children are bands, or objects placed on the page itself; anything else is skipped with a
    // note.
    while (m_xml.readNextStartElement()) {
        BandKind kind;
        if (bandKindOf(m_xml.name(), &kind))
            readBand(p, kind);
        else if (!readObject(p.objects, p.font))
            skipElement(QStringLiteral("object"));
    }
    // Bands are ordered by their design Top; a stable sort keeps file order for equal tops.
    std::stable_sort(p.bands.begin(), p.bands.end(), [](const Band& x, const Band& y) { return x.top < y.top; });
    // Checked only after every band is read, so a child may appear before or after its parent. A
    // missing child is only noted; b.child keeps the name.
    for (const Band& b : p.bands) {
        if (b.child.isEmpty())
            continue;
        const bool exists = std::any_of(p.bands.begin(), p.bands.end(), [&](const Band& c) {
            return c.name.compare(b.child, Qt::CaseInsensitive) == 0;
        });
        if (!exists)
            m_notes.add(QStringLiteral("%1: child band %2 does not exist").arg(b.name, b.child));
    }
    m_t.pages.push_back(std::move(p));
}

// The field a picture or a barcode shows: DataField of the data set named by DataSetName, or by the host's
// component in DataSet.
void Reader::readBinding(Attrs& a, ReportObject& o)
{
    o.dataField = a.str(QLatin1String("DataField")).trimmed();
    o.dataSetName = a.str(QLatin1String("DataSetName")).trimmed();
    const QString component = a.str(QLatin1String("DataSet")).trimmed();
    if (o.dataSetName.isEmpty())
        o.dataSetName = component.mid(component.lastIndexOf(QLatin1Char('.')) + 1);
    // Without a data set, the field is cleared too, so an object is never left bound to a field
    // alone.
    if (o.dataSetName.isEmpty())
        o.dataField.clear();
}

// Reads the barcode's type, text, binding and drawing options, and keeps the object even when its
// type is unsupported.
void Reader::readBarcode(Attrs& a, ReportObject& o, const QString& owner)
{
    o.barType = a.str(QLatin1String("BarType"));
    // A 2D barcode with no BarType is read as QR.
    if (o.barType.isEmpty() && o.className == QLatin1String("Tfrx2DBarCodeView"))
        o.barType = QStringLiteral("bcCodeQR");
    o.text = a.str(QLatin1String("Text"));
    o.expression = a.str(QLatin1String("Expression"));
    readBinding(a, o);
    o.showText = a.boolean(QLatin1String("ShowText"), true);
    o.calcCheckSum = a.boolean(QLatin1String("CalcCheckSum"), false);
    // The designer sizes the box by the zoom: the symbol fills the box.
    o.zoom = a.num(QLatin1String("Zoom"), 1);
    o.rotation = int(a.num(QLatin1String("Rotation"), 0));
    if (o.rotation % 90 != 0) {
        m_notes.add(QStringLiteral("%1: barcode rotation %2 drawn unrotated").arg(owner).arg(o.rotation));
        o.rotation = 0;
    }
    // Brings a right-angle rotation into 0 to 359: -90 becomes 270, and 450 becomes 90.
    o.rotation = ((o.rotation % 360) + 360) % 360;
    o.errorLevel = a.enumeration(QLatin1String("BarProperties.ErrorLevels"), { "ecL", "ecM", "ecQ", "ecH" }, 0);
    // How the bars are measured and the text placed is the library's: these say nothing more.
    for (const char* name : { "WideBarRatio", "TestLine", "HAlign", "AutoSize", "ColorBar" })
        a.str(QLatin1String(name));
    // Takes the remaining barcode keys so they do not show up in a.report's list.
    a.takePrefix(QLatin1String("BarProperties."));
    a.takePrefix(QLatin1String("BarcodeText."));
    if (!barcodeType(o.barType))
        m_notes.add(QStringLiteral("%1: barcode type %2 is not supported; nothing is drawn").arg(owner, o.barType));
}

// More columns than this make no list on any sheet; a count beyond it is a damaged file.
constexpr int MaxColumns = 64;

// The column count is kept between 1 and MaxColumns and truncated: 2.7 gives 2, and 100 gives 64.
// A negative ColumnWidth becomes 0.
void Reader::readPageColumns(Attrs& a, Page& p)
{
    const qreal count = a.num(QLatin1String("Columns"), 1);
    p.columns = count > 1 ? int(qMin<qreal>(count, MaxColumns)) : 1;
    p.columnWidth = qMax<qreal>(0, a.num(QLatin1String("ColumnWidth"), 0));
    const QString positions = a.str(QLatin1String("ColumnPositions.Text"));
    // One position per line, and a comma decimal mark is accepted: "0\r\n95,5" gives 0 and 95.5.
    const QStringList list = positions.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
    for (const QString& item : list) {
        bool ok;
        const qreal mm = QString(item).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
        // One bad entry, or one outside 0 to 10000, discards every position read so far and notes
        // the whole list.
        if (!ok || !std::isfinite(mm) || mm < 0 || mm > 10000) {
            p.columnPositions.clear();
            m_notes.add(QStringLiteral("%1: column positions %2 unreadable; the columns stand one width apart")
                            .arg(p.name, positions.simplified()));
            break;
        }
        p.columnPositions.push_back(mm);
    }
    // A single column has no use for positions, so they are dropped even when valid.
    if (p.columns == 1)
        p.columnPositions.clear();
}

// Same count clamp as the page. Only data bands keep more than one column; any other band is set
// back to 1 with a note.
void Reader::readBandColumns(Attrs& a, Band& b)
{
    const qreal count = a.num(QLatin1String("Columns"), 1);
    b.columns = count > 1 ? int(qMin<qreal>(count, MaxColumns)) : 1;
    b.columnWidth = qMax<qreal>(0, a.num(QLatin1String("ColumnWidth"), 0));
    b.columnGap = qMax<qreal>(0, a.num(QLatin1String("ColumnGap"), 0));
    if (b.columns > 1 && !b.isDataBand()) {
        m_notes.add(QStringLiteral("%1: columns of a band that is not a data band passed over").arg(b.name));
        b.columns = 1;
    }
}

// Reads the band's attributes and its objects, then adds it to the page.
void Reader::readBand(Page& page, BandKind kind)
{
    Band b;
    b.kind = kind;
    b.className = m_xml.name().toString();
    Attrs a(m_xml.attributes());
    b.name = a.str(QLatin1String("Name"));
    b.top = a.num(QLatin1String("Top"), 0);
    b.height = qMax<qreal>(0, a.num(QLatin1String("Height"), 0));
    a.str(QLatin1String("Left"));
    a.str(QLatin1String("Width"));
    b.stretched = a.boolean(QLatin1String("Stretched"), false);
    b.visible = a.boolean(QLatin1String("Visible"), true);
    b.child = a.str(QLatin1String("Child"));
    b.keepChild = a.boolean(QLatin1String("KeepChild"), false);
    b.printChildIfInvisible = a.boolean(QLatin1String("PrintChildIfInvisible"), false);
    b.startNewPage = a.boolean(QLatin1String("StartNewPage"), false);
    b.allowSplit = a.boolean(QLatin1String("AllowSplit"), false);
    b.printOnFirstPage = a.boolean(QLatin1String("PrintOnFirstPage"), true);
    b.printOnLastPage = a.boolean(QLatin1String("PrintOnLastPage"), true);
    b.reprintOnNewPage = a.boolean(QLatin1String("ReprintOnNewPage"), false);
    b.dataSetName = a.str(QLatin1String("DataSetName"));
    // Same DataSet fallback as readBinding, but the values are not trimmed.
    const QString component = a.str(QLatin1String("DataSet"));
    if (b.dataSetName.isEmpty())
        b.dataSetName = component.mid(component.lastIndexOf(QLatin1Char('.')) + 1);
    b.rowCount = int(a.num(QLatin1String("RowCount"), 0));
    b.condition = a.str(QLatin1String("Condition"));
    // A band's font inherits from the page font; its objects then inherit from the band font.
    b.font = readFont(a, page.font, false);
    b.frame = readFrame(a, b.name);
    b.fill = readFill(a, b.className, b.name);
    b.canShrink = a.boolean(QLatin1String("CanShrink"), false);
    readBandColumns(a, b);
    const QString filter = a.str(QLatin1String("Filter"));
    if (!filter.isEmpty())
        m_notes.add(QStringLiteral("%1: row filter %2 passed over").arg(b.name, filter));
    if (a.boolean(QLatin1String("ResetPageNumbers"), false))
        m_notes.add(QStringLiteral("%1: ResetPageNumbers passed over").arg(b.name));
    a.report(m_notes, b.className, b.name);
    // An overlay is read in full so its children are consumed, but it is never added to the page.
    if (kind == BandKind::Overlay)
        m_notes.add(QStringLiteral("overlay band %1 passed over").arg(b.name));

    while (m_xml.readNextStartElement())
        if (!readObject(b.objects, b.font))
            skipElement(QStringLiteral("object"));
    if (kind != BandKind::Overlay)
        page.bands.push_back(std::move(b));
}

// Returns false without consuming anything when the element is not a known object class; the
// caller then skips it. On true the whole element, children included, has been consumed and the
// object appended. owner names the object in notes, using the class when Name is empty.
bool Reader::readObject(std::vector<ReportObject>& into, const FontSpec& parentFont)
{
    const QStringView element = m_xml.name();
    ReportObject o;
    o.className = element.toString();
    const bool rich = element == u"TfrxRichView";
    if (element == u"TfrxMemoView" || element == u"TfrxSysMemoView" || rich)
        o.kind = ObjectKind::Memo;
    else if (element == u"TfrxLineView")
        o.kind = ObjectKind::Line;
    else if (element == u"TfrxShapeView" || element == u"TfrxGradientView")
        o.kind = ObjectKind::Shape;
    else if (element == u"TfrxPictureView")
        o.kind = ObjectKind::Picture;
    else if (element == u"TfrxBarCodeView" || element == u"Tfrx2DBarCodeView")
        o.kind = ObjectKind::Barcode;
    else
        return false;

    Attrs a(m_xml.attributes());
    o.name = a.str(QLatin1String("Name"));
    const QString owner = o.name.isEmpty() ? o.className : o.name;
    o.geometry = QRectF(a.num(QLatin1String("Left"), 0), a.num(QLatin1String("Top"), 0),
                        a.num(QLatin1String("Width"), 0), a.num(QLatin1String("Height"), 0));
    o.visible = a.boolean(QLatin1String("Visible"), true);
    o.printable = a.boolean(QLatin1String("Printable"), true);
    o.align = ObjectAlign(a.enumeration(
        QLatin1String("Align"), { "baNone", "baLeft", "baRight", "baCenter", "baWidth", "baBottom", "baClient" }, 0));
    o.stretchMode = StretchMode(
        a.enumeration(QLatin1String("StretchMode"), { "smDontStretch", "smActualHeight", "smMaxHeight" }, 0));
    o.shiftMode
        = ShiftMode(a.enumeration(QLatin1String("ShiftMode"), { "smAlways", "smDontShift", "smWhenOverlapped" }, 0));
    o.font = readFont(a, parentFont, false);
    o.frame = readFrame(a, owner);
    o.fill = readFill(a, o.className, owner);

    switch (o.kind) {
    case ObjectKind::Memo: {
        // Text wins over Memo.Text when both are present.
        o.text = a.has(QLatin1String("Text")) ? a.str(QLatin1String("Text")) : a.str(QLatin1String("Memo.Text"));
        if (rich) {
            const QString hex = a.str(QLatin1String("PropData"));
            PropertyStream stream(fromHex(hex));
            StreamProperties props;
            // The result is not checked; properties read before any damage are still searched. If
            // RichEdit occurs more than once, the last one found sets the text.
            stream.readProperties(props);
            bool found = false;
            for (const auto& [name, value] : props)
                if (name.compare(QLatin1String("RichEdit"), Qt::CaseInsensitive) == 0
                    && value.type == StreamValue::Binary) {
                    o.text = richTextToPlain(value.binary);
                    found = true;
                }
            // Every rich view gets a note, whether or not any content was found.
            m_notes.add(found ? QStringLiteral("%1: rich text printed as plain text").arg(owner)
                              : QStringLiteral("%1: rich text without content").arg(owner));
        }
        o.hAlign = HAlign(a.enumeration(QLatin1String("HAlign"), { "haLeft", "haRight", "haCenter", "haBlock" }, 0));
        o.vAlign = VAlign(a.enumeration(QLatin1String("VAlign"), { "vaTop", "vaBottom", "vaCenter" }, 0));
        o.wordWrap = a.boolean(QLatin1String("WordWrap"), true);
        o.gapX = a.num(QLatin1String("GapX"), 2);
        o.gapY = a.num(QLatin1String("GapY"), 1);
        o.lineSpacing = a.num(QLatin1String("LineSpacing"), 2);
        o.rotation = int(a.num(QLatin1String("Rotation"), 0));
        // Same rotation rule as barcodes: any angle that is not a right angle becomes 0 with a
        // note, and the rest are brought into 0 to 359.
        if (o.rotation % 90 != 0) {
            m_notes.add(QStringLiteral("%1: rotation %2 printed unrotated").arg(owner).arg(o.rotation));
            o.rotation = 0;
        }
        o.rotation = ((o.rotation % 360) + 360) % 360;
        o.displayFormat.kind = DisplayFormat::Kind(a.enumeration(
            QLatin1String("DisplayFormat.Kind"), { "fkText", "fkNumeric", "fkDateTime", "fkBoolean" }, 0));
        o.displayFormat.formatStr = a.str(QLatin1String("DisplayFormat.FormatStr"));
        o.displayFormat.decimalSeparator = a.str(QLatin1String("DisplayFormat.DecimalSeparator"));
        // The thousand separator is read only so it is handled; it is not stored.
        if (a.has(QLatin1String("DisplayFormat.ThousandSeparator")))
            a.str(QLatin1String("DisplayFormat.ThousandSeparator"));
        o.hideZeros = a.boolean(QLatin1String("HideZeros"), false);
        o.allowExpressions = a.boolean(QLatin1String("AllowExpressions"), true);
        o.allowHtml = a.boolean(QLatin1String("AllowHTMLTags"), false);
        o.clipped = a.boolean(QLatin1String("Clipped"), true);
        const QStringList delimiters = a.str(QLatin1String("ExpressionDelimiters")).split(QLatin1Char(','));
        // "[,]" gives "[" and "]". Anything other than exactly two non-blank parts leaves exprOpen
        // and exprClose as ReportObject sets them.
        if (delimiters.size() == 2 && !delimiters[0].trimmed().isEmpty() && !delimiters[1].trimmed().isEmpty()) {
            o.exprOpen = delimiters[0].trimmed();
            o.exprClose = delimiters[1].trimmed();
        }
        a.str(QLatin1String("DataSetName"));
        if (a.num(QLatin1String("CharSpacing"), 0) != 0)
            m_notes.add(QStringLiteral("%1: character spacing passed over").arg(owner));
        if (a.boolean(QLatin1String("Underlines"), false))
            m_notes.add(QStringLiteral("%1: underlines passed over").arg(owner));
        if (a.boolean(QLatin1String("SuppressRepeated"), false))
            m_notes.add(QStringLiteral("%1: SuppressRepeated passed over").arg(owner));
        o.autoWidth = a.boolean(QLatin1String("AutoWidth"), false);
        o.canShrink = a.boolean(QLatin1String("CanShrink"), false);
        const QString flowTo = a.str(QLatin1String("FlowTo"));
        if (!flowTo.isEmpty())
            m_notes.add(QStringLiteral("%1: text flow to %2 passed over").arg(owner, flowTo));
        const QString highlight = a.str(QLatin1String("Highlight.Condition"));
        // All Highlight. keys are taken, but only the condition text is reported.
        a.takePrefix(QLatin1String("Highlight."));
        if (!highlight.isEmpty())
            m_notes.add(QStringLiteral("%1: conditional highlight %2 passed over").arg(owner, highlight));
        break;
    }
    case ObjectKind::Line:
        o.diagonal = a.boolean(QLatin1String("Diagonal"), false);
        // Any key that starts with Arrow counts as an arrow setting and is taken with one note.
        if (a.hasPrefix(QLatin1String("Arrow"))) {
            a.takePrefix(QLatin1String("Arrow"));
            m_notes.add(QStringLiteral("%1: line arrows passed over").arg(owner));
        }
        break;
    case ObjectKind::Shape:
        // Gradient views are shapes without a frame, filled with the mean of both colours. White
        // (255,255,255) and black give (127,127,127).
        if (o.className == QLatin1String("TfrxGradientView")) {
            // Drawn as a plain fill half-way between its two colours.
            const QColor begin = a.color(QLatin1String("BeginColor"), QColor(Qt::white));
            const QColor end = a.color(QLatin1String("EndColor"), QColor(Qt::black));
            a.str(QLatin1String("Style"));
            if (begin.isValid() && end.isValid())
                o.fill = QColor((begin.red() + end.red()) / 2, (begin.green() + end.green()) / 2,
                                (begin.blue() + end.blue()) / 2);
            else
                o.fill = begin.isValid() ? begin : end;
            // The frame colour is cleared unless the file gives one, and the sides are always
            // cleared.
            if (!a.has(QLatin1String("Frame.Color")))
                o.frame.color = QColor();
            o.frame.sides = 0;
        } else {
            o.shape = ShapeKind(a.enumeration(QLatin1String("Shape"),
                                              { "skRectangle", "skRoundRectangle", "skEllipse", "skTriangle",
                                                "skDiamond", "skDiagonal1", "skDiagonal2" },
                                              0));
            o.curve = a.num(QLatin1String("Curve"), 0);
        }
        break;
    case ObjectKind::Picture: {
        o.center = a.boolean(QLatin1String("Center"), false);
        o.stretched = a.boolean(QLatin1String("Stretched"), true);
        o.keepAspectRatio = a.boolean(QLatin1String("KeepAspectRatio"), true);
        const QString hex = a.str(QLatin1String("Picture.PropData"));
        // A picture that cannot be decoded is noted with the decoder's reason; the file link and
        // binding are still read.
        if (!hex.isEmpty()) {
            QString problem;
            o.image = decodePicture(hex, &problem);
            if (o.image.isNull())
                m_notes.add(QStringLiteral("%1: picture passed over (%2)").arg(owner, problem));
        }
        o.fileLink = a.str(QLatin1String("FileLink")).trimmed();
        readBinding(a, o);
        break;
    }
    case ObjectKind::Barcode:
        readBarcode(a, o, owner);
        break;
    }
    // Runs after every kind-specific read, so only attributes no branch used are reported.
    a.report(m_notes, o.className, o.name);

    while (m_xml.readNextStartElement()) {
        if (m_xml.name() == u"Formats") {
            // Per-expression formats: nearly always empty items.
            bool any = false;
            while (m_xml.readNextStartElement()) {
                any = any || !m_xml.attributes().isEmpty();
                m_xml.skipCurrentElement();
            }
            if (any)
                m_notes.add(QStringLiteral("%1: per-expression formats passed over").arg(owner));
        } else {
            skipElement(QStringLiteral("element"));
        }
    }
    into.push_back(std::move(o));
    return true;
}

// Where the start tag <name ...> first occurs (not a longer name that begins the same, as <TfrxReportPage>).
int startTag(const QByteArray& bytes, const char* name)
{
    const QByteArray open = QByteArray("<") + name;
    for (int at = bytes.indexOf(open); at >= 0; at = bytes.indexOf(open, at + 1)) {
        const int after = at + int(open.size());
        if (after >= bytes.size() || QByteArray(" \t\r\n>/").contains(bytes.at(after)))
            return at;
    }
    return -1;
}

// The XML part of the file: junk before the declaration or the root and after the root's end cut off.
QByteArray cutToRoot(const QByteArray& bytes)
{
    const int report = startTag(bytes, "TfrxReport");
    const int inherited = startTag(bytes, "inherited");
    const bool isInherited = inherited >= 0 && (report < 0 || inherited < report);
    const int root = isInherited ? inherited : report;
    const int decl = bytes.indexOf("<?xml");
    int start = 0;
    if (root >= 0)
        start = root;
    else if (decl >= 0)
        start = decl;
    else
        start = qMax(0, int(bytes.indexOf('<')));
    QByteArray xml = bytes.mid(start);
    const char* endTag = isInherited ? "</inherited>" : "</TfrxReport>";
    const int end = xml.lastIndexOf(endTag);
    if (end >= 0)
        xml.truncate(end + int(qstrlen(endTag)));
    return xml;
}

// Looks only inside the first <?xml ... ?>. When "?>" is missing, it looks at 100 bytes from the
// declaration. The text is lowercased, so "Windows-1251" also matches.
bool declaresCp1251(const QByteArray& bytes)
{
    const int decl = bytes.indexOf("<?xml");
    if (decl < 0)
        return false;
    const int end = bytes.indexOf("?>", decl);
    const QByteArray d = bytes.mid(decl, end < 0 ? 100 : end - decl).toLower();
    return d.contains("windows-1251") || d.contains("cp1251");
}

} // namespace

// Forwards unchanged to TemplateInternal, as do the three methods below.
QByteArray TemplateReader::repairUtf8(const QByteArray& bytes, bool* repaired)
{
    return TemplateInternal::repairUtf8(bytes, repaired);
}

QString TemplateReader::decodeCp1251(const QByteArray& bytes)
{
    return TemplateInternal::decodeCp1251(bytes);
}

QString TemplateReader::richTextToPlain(const QByteArray& rtf)
{
    return TemplateInternal::richTextToPlain(rtf);
}

QImage TemplateReader::decodePicture(const QString& hexPropData, QString* problem)
{
    return TemplateInternal::decodePicture(hexPropData, problem);
}

namespace {

// A file's bytes as UTF-8 XML from its root on; null with a message when there is nothing to read.
QByteArray xmlOf(const QByteArray& input, bool* repaired, QString* error)
{
    QByteArray bytes = input;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // A file with only a byte order mark or whitespace fails here. It is the only case in which
    // the result is null.
    if (bytes.trimmed().isEmpty()) {
        *error = QStringLiteral("the template file is empty");
        return QByteArray();
    }
    const bool cp1251 = declaresCp1251(bytes);
    QByteArray xml = cutToRoot(bytes);
    if (cp1251) {
        xml = decodeCp1251(xml).toUtf8();
    } else {
        xml = repairUtf8(xml, repaired);
    }
    // The text is UTF-8 now whatever the declaration says.
    if (xml.startsWith("<?xml")) {
        const int end = xml.indexOf("?>");
        xml.remove(0, end < 0 ? xml.size() : end + 2);
    }
    // An empty but non-null result makes the parse fail with "no <TfrxReport> element" instead of
    // reading as an empty file.
    if (xml.isNull())
        xml = QByteArray("");
    return xml;
}

} // namespace

// With no path, inheritance resolution is given an empty path.
TemplateLoadResult TemplateReader::read(const QByteArray& input)
{
    return read(input, QString());
}

// Converts the bytes, resolves inheritance when the root is <inherited>, parses, then checks that
// at least one report page was read.
TemplateLoadResult TemplateReader::read(const QByteArray& input, const QString& filePath)
{
    TemplateLoadResult result;
    bool repaired = false;
    QByteArray xml = xmlOf(input, &repaired, &result.error);
    if (xml.isNull())
        return result;
    QStringList inheritanceNotes;
    if (rootElementName(xml) == QLatin1String("inherited")) {
        // The loader shares repaired, so a parent file read as windows-1251 also adds the note. A
        // file that cannot be opened gives the QFile error text.
        const auto load = [&repaired](const QString& path, QByteArray* out, QString* error) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                *error = f.errorString();
                return false;
            }
            *out = xmlOf(f.readAll(), &repaired, error);
            return !out->isNull();
        };
        Inheritance inheritance = resolveInheritance(xml, filePath, load);
        if (!inheritance.error.isEmpty()) {
            result.error = inheritance.error;
            return result;
        }
        xml = inheritance.xml;
        result.parentFiles = inheritance.parentFiles;
        inheritanceNotes = inheritance.notes;
    }

    QXmlStreamReader x(xml);
    Reader reader(x, result.report);
    if (repaired)
        reader.note(QStringLiteral("bytes that are not UTF-8 were read as windows-1251"));
    QString error;
    const bool ok = reader.readRoot(&error);
    // When readRoot gave no message, the message comes from the stream, with its line and, for
    // errors other than an early end, its column.
    if (!ok || x.hasError()) {
        if (error.isEmpty()) {
            error = x.error() == QXmlStreamReader::PrematureEndOfDocumentError
                ? QStringLiteral("the template file ends too early (line %1)").arg(x.lineNumber())
                : QStringLiteral("XML error at line %1, column %2: %3")
                      .arg(x.lineNumber())
                      .arg(x.columnNumber())
                      .arg(x.errorString());
        }
        // On failure the Template is reset, so no half-read content reaches the caller.
        result.report = Template();
        result.error = error;
        return result;
    }
    // Only TfrxReportPage elements make pages, so a template with dialog pages alone fails here.
    if (result.report.pages.empty()) {
        result.report = Template();
        result.error = QStringLiteral("the template has no report page");
        return result;
    }
    result.report.notes = reader.notes();
    // Inheritance notes follow the reader's notes, and any exact duplicate is left out.
    for (const QString& n : std::as_const(inheritanceNotes))
        if (!result.report.notes.contains(n))
            result.report.notes.append(n);
    result.ok = true;
    return result;
}

// The path goes on to read for inheritance resolution. When the file cannot be opened, the error
// names the path.
TemplateLoadResult TemplateReader::readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        TemplateLoadResult result;
        result.error = QStringLiteral("cannot open %1: %2").arg(path, f.errorString());
        return result;
    }
    return read(f.readAll(), path);
}

} // namespace Reports
