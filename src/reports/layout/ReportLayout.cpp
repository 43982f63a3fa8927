#include "ReportLayout.h"

#include "layout/BandGeometry.h"
#include "layout/Barcode.h"
#include "layout/TextLayout.h"
#include "template/PictureFiles.h"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <limits>
#include <list>

namespace Reports {

using namespace LayoutInternal;

namespace {

// The data bands of a page with the headers, footers and groups that go with them.
struct DataBlock
{
    const Band* band = nullptr;
    const Band* header = nullptr;
    const Band* footer = nullptr;
    std::vector<const Band*> groupHeaders; // outer first
    std::vector<const Band*> groupFooters; // same order as the headers; null where none
    int groupFootersTaken = 0;
    std::list<DataBlock> details;
};

struct PageStructure
{
    const Page* page = nullptr;
    const Band* title = nullptr;
    const Band* summary = nullptr;
    const Band* pageHeader = nullptr;
    const Band* pageFooter = nullptr;
    const Band* columnHeader = nullptr;
    std::list<DataBlock> blocks;
    QHash<const Band*, const Band*> footerData; // footer-type band -> its data band
};

// The progress of one preparation over all its passes: the outer records laid out so far and how many
// there are in all. step() throws Stopped when the caller says stop; prepare() catches it, and the engine
// that was laying out is thrown away with its half-made pages.
struct Stopped
{
};

// The room an AutoWidth memo's lines are laid out in: wider than any sheet, so that only line breaks break.
constexpr qreal AutoWidthRoom = 1e6;

struct Steps
{
    const Progress* progress = nullptr;
    int done = 0;
    int total = 0;

    void tell(int value) const
    {
        if (!(*progress)(qMin(value, total), total))
            throw Stopped();
    }
    void step() { tell(++done); }
};

struct Aggregate
{
    QString function; // upper case
    const ExprNode* expr = nullptr;
    QString target; // lower-case data band name
    bool running = false;
    double sum = 0;
    qint64 count = 0;
    bool allInts = true;
    Value min, max;
};

// One pass of laying the report out: an Engine is made, run() once and thrown away. prepare() makes one for a
// report that does not print the page count or only reprints its sheet bands with it (replay), and two for
// one that must be built twice: the first with totalPages 0 to count the sheets, the second to print them.
// The engine is the expressions' EvalContext too: the memos read the page number, the line and the totals
// from its state while it lays the bands down.
class Engine : public EvalContext
{
public:
    // replay: the page count is printed only by fixed-height bands that read no data; they are printed
    // again with the count once all sheets exist, instead of building the whole report twice.
    // steps: told after each outer record; null when nobody listens.
    Engine(const LayoutInput& in, int totalPages, const QSet<const Band*>& replay = {}, Steps* steps = nullptr)
        : m_in(in)
        , m_totalPages(totalPages)
        , m_replayBands(replay)
        , m_steps(steps)
    {
        for (const Page& p : in.report->pages)
            m_structures.push_back(structure(p));
        for (const PageStructure& s : m_structures)
            registerAggregates(s);
    }

    PreparedReport run()
    {
        m_out.title = m_in.title;
        for (const PageStructure& s : m_structures) {
            if (!s.page->visible)
                continue;
            ReportDataSource* pageSource = s.page->dataSetName.isEmpty() ? nullptr : source(s.page->dataSetName);
            m_recordsOfBlocks = !pageSource;
            if (!pageSource) {
                layoutPage(s);
                continue;
            }
            for (pageSource->first(); !pageSource->eof(); pageSource->next()) {
                layoutPage(s);
                if (m_steps)
                    m_steps->step();
            }
        }
        if (m_sheetOpen)
            endPage(true);
        replayPageCount();
        handOnSheet();
        m_out.errors = m_errors;
        return std::move(m_out);
    }

    // The sheets laid out in this pass, those handed on included.
    int sheets() const { return m_sheets; }

    // The steps run() tells: the records of each visible page's outer data bands, or of the page's own data
    // set when the page is repeated per record. Walks those data sources once.
    int outerRecords()
    {
        auto records = [](ReportDataSource* src) {
            int n = 0;
            for (src->first(); !src->eof(); src->next())
                ++n;
            return n;
        };
        int total = 0;
        for (const PageStructure& s : m_structures) {
            if (!s.page->visible)
                continue;
            if (ReportDataSource* pageSource = s.page->dataSetName.isEmpty() ? nullptr : source(s.page->dataSetName)) {
                total += records(pageSource);
                continue;
            }
            for (const DataBlock& block : s.blocks) {
                const Band& band = *block.band;
                if (!band.visible)
                    continue;
                ReportDataSource* src = band.dataSetName.isEmpty() ? nullptr : source(band.dataSetName);
                total += src ? records(src) : qMax(0, band.rowCount);
            }
        }
        return total;
    }

    // EvalContext
    QLocale locale() const override { return m_in.locale; }
    QDateTime now() const override { return m_in.now; }

    Value field(const QString& dataSet, const QString& fieldName) override
    {
        ReportDataSource* src = source(dataSet);
        if (!src)
            return Value::error(QStringLiteral("unknown data set %1").arg(dataSet));
        if (!src->hasField(fieldName))
            return EvalContext::field(dataSet, fieldName);
        return Value::fromVariant(src->fieldValue(fieldName));
    }

    bool name(const QString& n, Value* out) override
    {
        const QString key = n.toLower();
        if (key == QLatin1String("page") || key == QLatin1String("page#")) {
            *out = Value(m_pageNo);
        } else if (key == QLatin1String("totalpages") || key == QLatin1String("totalpages#")) {
            *out = Value(m_totalPages);
        } else if (key == QLatin1String("line")) {
            *out = Value(m_line);
        } else if (key == QLatin1String("line#")) {
            *out = Value(m_lineAll);
        } else if (key == QLatin1String("date")) {
            *out = Value(QDateTime(m_in.now.date(), QTime(0, 0)));
        } else if (key == QLatin1String("time")) {
            *out = Value(QDateTime(timeOnlyDate(), m_in.now.time()));
        } else if (key == QLatin1String("copyname#")) {
            *out = Value(QString());
        } else if (m_in.variables.contains(key)) {
            if (m_variableDepth > 32) {
                *out = Value::error(QStringLiteral("variable %1 refers to itself").arg(n));
                return true;
            }
            auto it = m_variableCache.find(key);
            if (it == m_variableCache.end())
                it = m_variableCache.insert(key, Expression::parseValue(m_in.variables.value(key)));
            if (it->text().trimmed().isEmpty()) {
                *out = Value();
                return true;
            }
            // A variable named again while the one that named it is still being evaluated has the value it
            // had the first time: nothing it reads moves in between. So variables that each name the one
            // before twice cost one evaluation each, not two to the power of their number.
            const auto known = m_variableValues.constFind(key);
            if (known != m_variableValues.constEnd()) {
                *out = known.value();
                return true;
            }
            ++m_variableDepth;
            *out = it->evaluate(*this);
            --m_variableDepth;
            if (m_variableDepth == 0)
                m_variableValues.clear();
            else
                m_variableValues.insert(key, *out);
        } else {
            return false;
        }
        return true;
    }

    bool function(const QString& n, const QVector<Value>& args, Value* out) override
    {
        const auto it = m_in.functions.constFind(n.toLower());
        if (it == m_in.functions.constEnd())
            return false;
        *out = it.value()(args);
        return true;
    }

    bool aggregate(const ExprNode& call, Value* out) override
    {
        const auto it = m_aggregates.constFind(&call);
        if (it == m_aggregates.constEnd())
            return false;
        const Aggregate& a = it.value();
        if (a.function == QLatin1String("COUNT"))
            *out = Value(a.count);
        else if (a.function == QLatin1String("SUM"))
            *out = a.allInts ? Value(qint64(a.sum)) : Value(a.sum);
        else if (a.function == QLatin1String("AVG"))
            *out = a.count ? Value(a.sum / double(a.count)) : Value(0);
        else if (a.function == QLatin1String("MIN"))
            *out = a.min;
        else
            *out = a.max;
        return true;
    }

private:
    // ---- structure ----------------------------------------------------------------------------------

    PageStructure structure(const Page& page)
    {
        PageStructure s;
        s.page = &page;
        std::vector<const Band*> pendingGroups;
        const Band* pendingHeader = nullptr;
        std::vector<DataBlock*> stack;
        for (const Band& b : page.bands) {
            switch (b.kind) {
            case BandKind::ReportTitle:
                if (!s.title)
                    s.title = &b;
                break;
            case BandKind::ReportSummary:
                if (!s.summary)
                    s.summary = &b;
                break;
            case BandKind::PageHeader:
                if (!s.pageHeader)
                    s.pageHeader = &b;
                break;
            case BandKind::PageFooter:
                if (!s.pageFooter)
                    s.pageFooter = &b;
                break;
            case BandKind::ColumnHeader:
                if (!s.columnHeader)
                    s.columnHeader = &b;
                break;
            case BandKind::Child:
                m_children.insert(b.name.toLower(), &b);
                break;
            case BandKind::GroupHeader:
                pendingGroups.push_back(&b);
                break;
            case BandKind::Header:
                pendingHeader = &b;
                break;
            case BandKind::MasterData:
            case BandKind::DetailData:
            case BandKind::SubdetailData: {
                const int level = b.kind == BandKind::MasterData ? 1 : b.kind == BandKind::DetailData ? 2 : 3;
                DataBlock block;
                block.band = &b;
                block.header = pendingHeader;
                block.groupHeaders = pendingGroups;
                block.groupFooters.assign(pendingGroups.size(), nullptr);
                pendingHeader = nullptr;
                pendingGroups.clear();
                if (int(stack.size()) > level - 1)
                    stack.resize(size_t(level - 1));
                if (stack.empty() || level == 1) {
                    s.blocks.push_back(std::move(block));
                    stack.assign(1, &s.blocks.back());
                } else {
                    stack.back()->details.push_back(std::move(block));
                    stack.push_back(&stack.back()->details.back());
                }
                if (!m_firstDataBand)
                    m_firstDataBand = &b;
                break;
            }
            case BandKind::GroupFooter:
                for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                    DataBlock* d = *it;
                    if (d->groupFootersTaken < int(d->groupHeaders.size())) {
                        // The first group footer below the data closes the innermost group.
                        d->groupFooters[d->groupHeaders.size() - 1 - size_t(d->groupFootersTaken++)] = &b;
                        s.footerData.insert(&b, d->band);
                        break;
                    }
                }
                break;
            case BandKind::Footer:
                for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                    if (!(*it)->footer) {
                        (*it)->footer = &b;
                        s.footerData.insert(&b, (*it)->band);
                        break;
                    }
                }
                break;
            default:
                break;
            }
        }
        return s;
    }

    void registerAggregates(const PageStructure& s)
    {
        for (const Band& band : s.page->bands) {
            const Band* dataBand = s.footerData.value(&band, nullptr);
            for (const ReportObject& o : band.objects) {
                if (o.kind != ObjectKind::Memo || !o.allowExpressions)
                    continue;
                for (const TextPart& part : parts(o))
                    if (part.isExpression && part.expression.root())
                        findAggregates(*part.expression.root(), &band, dataBand);
            }
        }
    }

    void findAggregates(const ExprNode& node, const Band* owner, const Band* dataBand)
    {
        for (const auto& arg : node.args)
            findAggregates(*arg, owner, dataBand);
        if (node.kind != ExprNode::Kind::Call || !Expression::isAggregate(node.name))
            return;
        Aggregate a;
        a.function = node.name.toUpper();
        const bool count = a.function == QLatin1String("COUNT");
        const size_t bandArg = count ? 0 : 1;
        if (!count && !node.args.empty())
            a.expr = node.args[0].get();
        if (node.args.size() > bandArg && node.args[bandArg]->kind == ExprNode::Kind::Name)
            a.target = node.args[bandArg]->name.toLower();
        else if (dataBand)
            a.target = dataBand->name.toLower();
        else if (m_firstDataBand)
            a.target = m_firstDataBand->name.toLower();
        if (node.args.size() > bandArg + 1 && node.args[bandArg + 1]->kind == ExprNode::Kind::Literal)
            a.running = node.args[bandArg + 1]->literal.toInt() & 2;
        m_aggregates.insert(&node, a);
        m_aggregatesOfOwner.insert(owner, &node);
        m_aggregatesOfTarget.insert(a.target, &node);
    }

    void accumulate(const Band& dataBand)
    {
        const auto nodes = m_aggregatesOfTarget.values(dataBand.name.toLower());
        for (const ExprNode* node : nodes) {
            Aggregate& a = m_aggregates[node];
            if (a.function == QLatin1String("COUNT")) {
                ++a.count;
                continue;
            }
            if (!a.expr)
                continue;
            const Value v = Expression::evaluate(*a.expr, *this);
            if (v.isError()) {
                error(v.errorText());
                continue;
            }
            if (v.isNull())
                continue;
            bool ok;
            const double d = v.toDouble(&ok);
            if (!ok)
                continue;
            ++a.count;
            a.sum += d;
            a.allInts = a.allInts && (v.type() == Value::Type::Int || v.type() == Value::Type::Bool);
            if (a.min.isNull() || d < a.min.toDouble())
                a.min = v;
            if (a.max.isNull() || d > a.max.toDouble())
                a.max = v;
        }
    }

    void resetAggregates(const Band& owner)
    {
        const auto nodes = m_aggregatesOfOwner.values(&owner);
        for (const ExprNode* node : nodes) {
            Aggregate& a = m_aggregates[node];
            if (a.running)
                continue;
            a.sum = 0;
            a.count = 0;
            a.allInts = true;
            a.min = a.max = Value();
        }
    }

    // ---- sources, texts ------------------------------------------------------------------------------

    ReportDataSource* source(const QString& name) const
    {
        const QString key = name.trimmed().toLower();
        if (ReportDataSource* s = m_in.dataSources.value(key, nullptr))
            return s;
        // The template may name the host's component rather than its alias, or the other way round.
        for (const DatasetRef& ref : m_in.report->datasets) {
            const QString component = ref.dataSet.mid(ref.dataSet.lastIndexOf(QLatin1Char('.')) + 1).toLower();
            if (ref.dataSetName.toLower() == key)
                if (ReportDataSource* s = m_in.dataSources.value(component, nullptr))
                    return s;
            if (component == key)
                if (ReportDataSource* s = m_in.dataSources.value(ref.dataSetName.toLower(), nullptr))
                    return s;
        }
        return nullptr;
    }

    const QVector<TextPart>& parts(const ReportObject& o)
    {
        auto it = m_parts.find(&o);
        if (it == m_parts.end()) {
            QString text = o.text;
            // The designer often leaves a line break at the end: it makes no extra line.
            if (text.endsWith(QLatin1String("\r\n")))
                text.chop(2);
            else if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
                text.chop(1);
            QVector<TextPart> p;
            if (o.allowExpressions) {
                p = splitText(text, o.exprOpen, o.exprClose);
            } else {
                TextPart literal;
                literal.literal = text;
                p.append(literal);
            }
            it = m_parts.insert(&o, p);
        }
        return it.value();
    }

    void error(const QString& message)
    {
        if (!m_errorSet.contains(message)) {
            m_errorSet.insert(message);
            m_errors.append(message);
        }
    }

    // The text of parts as printed: each expression's value written by format. A failed expression is
    // told; a memo prints its error marker in its place, a picture link or barcode text (stopAtError) is
    // then empty as a whole.
    template <typename Format>
    QString printParts(const ReportObject& o, const QVector<TextPart>& textParts, bool stopAtError, Format format)
    {
        QString out;
        for (const TextPart& part : textParts) {
            if (!part.isExpression) {
                out += part.literal;
                continue;
            }
            const Value v = part.expression.evaluate(*this);
            if (v.isError()) {
                error(QStringLiteral("%1: %2").arg(o.name, v.errorText()));
                if (stopAtError)
                    return QString();
                out += errorMarker(v.errorText());
                continue;
            }
            out += format(v);
        }
        return out;
    }

    QString memoText(const ReportObject& o)
    {
        return printParts(o, parts(o), false, [&](const Value& v) {
            return formatForDisplay(v, o.displayFormat, o.hideZeros, m_in.locale);
        });
    }

    // ---- pictures and barcodes -----------------------------------------------------------------------

    // A text with [expressions] (a picture's file link, a barcode's text) as a memo prints it; empty, with
    // the failure told, when an expression fails.
    QString expandText(const ReportObject& o, const QString& text)
    {
        auto it = m_expanded.find(text);
        if (it == m_expanded.end())
            it = m_expanded.insert(text, splitText(text));
        return printParts(o, it.value(), true, [&](const Value& v) { return v.toText(m_in.locale); });
    }

    // The value of the field a picture or a barcode is bound to; invalid, with the reason told, when the
    // data set or the field is not there.
    QVariant boundField(const ReportObject& o)
    {
        ReportDataSource* src = source(o.dataSetName);
        if (!src) {
            error(QStringLiteral("%1: unknown data set %2").arg(o.name, o.dataSetName));
            return QVariant();
        }
        if (!src->hasField(o.dataField)) {
            error(QStringLiteral("%1: unknown field %2.\"%3\"").arg(o.name, o.dataSetName, o.dataField));
            return QVariant();
        }
        return src->fieldValue(o.dataField);
    }

    // A picture from its data field or its linked file; null (the box stays empty) when there is none or it
    // cannot be read, which is told once.
    QImage linkedPicture(const ReportObject& o)
    {
        QString problem;
        QImage image;
        if (!o.dataField.isEmpty()) {
            const QVariant v = boundField(o);
            if (v.isNull() || (v.typeId() != QMetaType::QByteArray && v.toString().trimmed().isEmpty()))
                return QImage();
            image = pictureFromField(v, m_in.report->folder, &problem);
        } else {
            const QString link = expandText(o, o.fileLink).trimmed();
            if (link.isEmpty())
                return QImage();
            auto it = m_pictureFiles.find(link);
            if (it == m_pictureFiles.end()) {
                const QImage read = readPictureFile(m_in.report->folder, link, &problem);
                it = m_pictureFiles.insert(link, { read, problem });
            }
            image = it->first;
            problem = it->second;
        }
        if (image.isNull() && !problem.isEmpty())
            error(QStringLiteral("%1: %2").arg(o.name, problem));
        return image;
    }

    // A barcode's symbol for its value in this printing: from its data field, else its expression, else its
    // text. Null when the value is empty or does not fit the symbology (told once).
    std::shared_ptr<const BarcodeSymbol> barcodeOf(const ReportObject& o)
    {
        QString value;
        if (!o.dataField.isEmpty()) {
            value = Value::fromVariant(boundField(o)).toText(m_in.locale);
        } else if (!o.expression.trimmed().isEmpty()) {
            auto it = m_expressions.find(o.expression);
            if (it == m_expressions.end()) {
                QString text = o.expression.trimmed();
                if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
                    text = text.mid(1, text.size() - 2);
                it = m_expressions.insert(o.expression, Expression::parse(text));
            }
            const Value v = it->evaluate(*this);
            if (v.isError()) {
                error(QStringLiteral("%1: %2").arg(o.name, v.errorText()));
                return nullptr;
            }
            value = v.toText(m_in.locale);
        } else {
            value = expandText(o, o.text);
        }
        if (value.trimmed().isEmpty())
            return nullptr;
        const QString key = QString::number(quintptr(&o)) + QLatin1Char('\t') + value;
        auto it = m_barcodes.find(key);
        if (it == m_barcodes.end()) {
            QString problem;
            BarcodeSymbol symbol = encodeBarcode(o, value, o.geometry.size(), &problem);
            if (symbol.isNull()) {
                if (!problem.isEmpty())
                    error(QStringLiteral("%1: %2").arg(o.name, problem));
                it = m_barcodes.insert(key, nullptr);
            } else {
                it = m_barcodes.insert(key, std::make_shared<const BarcodeSymbol>(std::move(symbol)));
            }
        }
        return it.value();
    }

    // ---- one band ------------------------------------------------------------------------------------

    Placed measure(const ReportObject& o, bool stretch)
    {
        Placed p;
        p.o = &o;
        p.rect = o.geometry;
        p.designBottom = o.geometry.bottom();
        if (o.kind == ObjectKind::Picture && (!o.fileLink.isEmpty() || !o.dataField.isEmpty()))
            p.image = linkedPicture(o);
        if (o.kind == ObjectKind::Barcode)
            p.barcode = barcodeOf(o);
        if (o.kind != ObjectKind::Memo)
            return p;
        const QString text = memoText(o);
        QString plain;
        std::vector<StyledRun> runs;
        if (o.allowHtml) {
            parseHtml(text, o.font, &plain, &runs);
        } else {
            plain = text;
            runs.push_back({ 0, int(text.size()), o.font });
        }
        const bool sideways = o.rotation == 90 || o.rotation == 270;
        const qreal localWidth = sideways ? o.geometry.height() : o.geometry.width();
        if (o.autoWidth && !sideways) {
            // As wide as its widest line, each paragraph on one line; the edge its text is aligned to stays.
            p.block = layoutText(plain, runs, o, AutoWidthRoom, m_fonts);
            const qreal width = p.block.maxWidth + 2 * o.gapX;
            if (o.hAlign == HAlign::Right)
                p.rect.setLeft(o.geometry.right() - width);
            else if (o.hAlign == HAlign::Center)
                p.rect.setLeft(o.geometry.center().x() - width / 2);
            p.rect.setWidth(width);
        } else {
            p.block = layoutText(plain, runs, o, qMax<qreal>(1, localWidth - 2 * o.gapX), m_fonts);
        }
        // A memo that takes the band's height grows with its own text as well: a row whose cells all do
        // so is as tall as its tallest cell.
        if (stretch && o.stretchMode != StretchMode::DontStretch && !sideways)
            p.rect.setHeight(qMax(o.geometry.height(), p.block.height + 2 * o.gapY));
        // One that may shrink gives up what its text does not need, all of it when there is no text.
        if (o.canShrink && !sideways) {
            const bool empty = plain.trimmed().isEmpty();
            const qreal needed = empty ? 0 : p.block.height + 2 * o.gapY;
            if (needed < p.rect.height())
                p.rect.setHeight(needed);
            p.vanished = empty;
        }
        return p;
    }

    // How far an object moves up: as far as the nearest objects above it, across its width, moved their
    // bottoms up (nothing when any of them holds its place).
    static qreal shrinkAbove(const std::vector<Placed>& placed, const std::vector<size_t>& done, const QRectF& design)
    {
        qreal nearest = -1;
        for (size_t j : done) {
            const Placed& s = placed[j];
            const QRectF d = s.o->geometry;
            if (s.designBottom <= design.top() + 0.01 && d.right() > design.left() && d.left() < design.right())
                nearest = qMax(nearest, s.designBottom);
        }
        if (nearest < 0)
            return 0;
        qreal shift = -std::numeric_limits<qreal>::infinity();
        for (size_t j : done) {
            const Placed& s = placed[j];
            const QRectF d = s.o->geometry;
            if (s.designBottom >= nearest - 0.01 && s.designBottom <= design.top() + 0.01 && d.right() > design.left()
                && d.left() < design.right())
                shift = qMax(shift, s.rect.bottom() - s.designBottom);
        }
        return qMin<qreal>(0, shift);
    }

    BandImage renderBand(const Band& band, qreal width)
    {
        std::vector<Placed> placed;
        for (const ReportObject& o : band.objects)
            if (o.visible && o.printable)
                placed.push_back(measure(o, band.stretched));

        const bool shrinks = std::any_of(placed.begin(), placed.end(),
                                         [](const Placed& p) { return p.rect.height() < p.o->geometry.height(); });
        if (band.stretched || shrinks) {
            // Objects move down by as much as the objects above them grew, and up by as much as the objects
            // right above them shrank.
            std::vector<size_t> order(placed.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                return placed[a].o->geometry.top() < placed[b].o->geometry.top();
            });
            std::vector<size_t> done;
            for (size_t i : order) {
                Placed& p = placed[i];
                const QRectF design = p.o->geometry;
                qreal shift = 0;
                if (p.o->shiftMode != ShiftMode::DontShift) {
                    for (size_t j : done) {
                        const Placed& s = placed[j];
                        if (s.designBottom > design.top() + 0.01)
                            continue;
                        const qreal growth = s.rect.bottom() - s.designBottom;
                        if (growth <= 0)
                            continue;
                        if (p.o->shiftMode == ShiftMode::WhenOverlapped
                            && (s.rect.right() <= design.left() || s.rect.left() >= design.right()))
                            continue;
                        shift = qMax(shift, growth);
                    }
                    if (shift == 0)
                        shift = shrinkAbove(placed, done, design);
                }
                p.rect.moveTop(design.top() + shift);
                done.push_back(i);
            }
        }
        BandImage img;
        img.height = band.height;
        if (band.stretched)
            for (const Placed& p : placed)
                img.height = qMax(img.height, p.rect.bottom());
        if (band.canShrink) {
            // The band ends under its lowest object when that lies above the band's foot.
            qreal lowest = 0;
            for (const Placed& p : placed)
                if (!p.vanished)
                    lowest = qMax(lowest, p.rect.bottom());
            img.height = qMin(img.height, lowest);
        }
        for (Placed& p : placed) {
            if (p.o->stretchMode == StretchMode::MaxHeight)
                p.rect.setHeight(qMax<qreal>(0, img.height - p.rect.top()));
            if (band.stretched && p.o->align == ObjectAlign::Bottom)
                p.rect.moveTop(img.height - p.rect.height());
            else if (band.stretched && p.o->align == ObjectAlign::Client)
                p.rect = QRectF(0, 0, width, img.height);
        }

        const QRectF bandRect(0, 0, width, img.height);
        emitFill(band.name, bandRect, band.fill, img.items);
        for (const Placed& p : placed)
            emitObject(p, img.items);
        emitFrame(band.name, bandRect, band.frame, img.items);
        // Exporters that rebuild rows and cells tell one printing of a band from the next by this.
        for (PreparedItem& i : img.items) {
            i.band = m_bandNo;
            i.running = m_running;
        }
        ++m_bandNo;
        return img;
    }

    // ---- pages ---------------------------------------------------------------------------------------

    qreal px(qreal mm) const { return mm * PixelsPerMm; }

    bool footerOnThisSheet(bool last) const
    {
        const Band* f = m_s->pageFooter;
        if (!f || !f->visible)
            return false;
        if (m_pageNo == m_firstSheet && !f->printOnFirstPage)
            return false;
        if (last && !f->printOnLastPage)
            return false;
        return true;
    }

    void place(BandImage& img, qreal y)
    {
        const QPointF d(px(m_s->page->leftMargin) + m_x, y);
        for (PreparedItem& i : img.items) {
            translate(i, d);
            m_page->items.push_back(std::move(i));
        }
    }

    // Places a band, remembering where it went when it prints the page count.
    void placeBand(const Band& band, BandImage& img, qreal y)
    {
        if (!m_replayBands.contains(&band)) {
            place(img, y);
            return;
        }
        Replay r{ m_s, &band,  int(m_out.pages.size()) - 1, int(m_page->items.size()), 0, y, m_pageNo, m_running,
                  m_x, m_width };
        place(img, y);
        r.end = int(m_page->items.size());
        m_replays.push_back(r);
    }

    void replayPageCount()
    {
        if (m_replays.empty())
            return;
        m_totalPages = int(m_out.pages.size());
        // From the last so that the item positions of earlier ones stay valid.
        for (auto it = m_replays.rbegin(); it != m_replays.rend(); ++it) {
            m_s = it->structure;
            m_pageNo = it->pageNo;
            const Sheet sheet(this, it->running);
            BandImage img = renderBand(*it->band, it->width);
            // Through the page store: on a long report the sheet may be on file by now.
            std::vector<PreparedItem>& items = m_out.pages.edit(size_t(it->page)).items;
            items.erase(items.begin() + it->begin, items.begin() + it->end);
            const QPointF d(px(m_s->page->leftMargin) + it->x, it->y);
            for (PreparedItem& i : img.items)
                translate(i, d);
            items.insert(items.begin() + it->begin, std::make_move_iterator(img.items.begin()),
                         std::make_move_iterator(img.items.end()));
        }
    }

    // Hands the finished sheet to the page sink, when there is one: nothing touches a sheet once the next has
    // begun.
    void handOnSheet()
    {
        if (!m_in.pageSink || m_out.pages.empty())
            return;
        PreparedPage done = std::move(m_out.pages.back());
        m_out.pages.clear();
        m_page = nullptr;
        if (!m_in.pageSink(std::move(done), m_totalPages))
            throw Stopped();
    }

    void startPage(bool headers)
    {
        const Page& page = *m_s->page;
        handOnSheet();
        ++m_sheets;
        m_out.pages.emplace_back();
        m_page = &m_out.pages.back();
        m_page->widthMm = page.paperWidth;
        m_page->heightMm = page.paperHeight;
        ++m_pageNo;
        if (m_firstSheet == 0)
            m_firstSheet = m_pageNo;
        m_y = px(page.topMargin);
        m_limit = px(page.paperHeight - page.bottomMargin);
        m_sheetOf = m_s;
        m_sheetFooter = footerOnThisSheet(false);
        m_sheetOpen = true;
        if (m_sheetFooter)
            m_limit -= m_s->pageFooter->height;
        m_fresh = true;
        m_inColumns = false;
        m_column = 0;
        m_x = 0;
        m_rowBand = nullptr;

        // Objects lying on the page itself, and the frame of the printable area.
        const QRectF area(px(page.leftMargin), px(page.topMargin), page.printableWidth(),
                          px(page.paperHeight - page.topMargin - page.bottomMargin));
        for (const ReportObject& o : page.objects) {
            if (!o.visible || !o.printable)
                continue;
            Placed p = measure(o, false);
            std::vector<PreparedItem> items;
            emitObject(p, items);
            for (PreparedItem& i : items) {
                i.running = PreparedItem::Running::SheetHeader;
                translate(i, area.topLeft());
                m_page->items.push_back(std::move(i));
            }
        }
        std::vector<PreparedItem> frame;
        emitFrame(page.name, area, page.frame, frame);
        for (PreparedItem& i : frame) {
            i.running = PreparedItem::Running::SheetHeader;
            m_page->items.push_back(std::move(i));
        }

        if (headers)
            printPageHeaders();
        m_freshTop = m_y;
    }

    void printPageHeaders()
    {
        const Sheet sheet(this, PreparedItem::Running::SheetHeader);
        if (m_s->pageHeader && (m_pageNo != m_firstSheet || m_s->pageHeader->printOnFirstPage))
            printBand(*m_s->pageHeader, false);
        if (m_s->columnHeader)
            printBand(*m_s->columnHeader, false);
        for (const Band* h : m_reprint)
            printBand(*h, false);
    }

    // Ends the sheet with the footer of the page that began it.
    void endPage(bool last)
    {
        m_sheetOpen = false;
        if (!m_sheetFooter || (last && !m_sheetOf->pageFooter->printOnLastPage))
            return;
        const PageStructure* page = m_s;
        m_s = m_sheetOf;
        m_x = 0;
        m_width = m_s->page->printableWidth();
        const Band& f = *m_s->pageFooter;
        const Sheet sheet(this, PreparedItem::Running::SheetFooter);
        BandImage img = renderBand(f, m_width);
        placeBand(f, img, px(m_s->page->paperHeight - m_s->page->bottomMargin) - img.height);
        resetAggregates(f);
        m_s = page;
    }

    void newPage()
    {
        endPage(false);
        startPage(true);
    }

    // content: the band counts as the page's own (a page that has only headers takes a band that does not fit).
    void printBand(const Band& band, bool content = true)
    {
        if (!band.visible) {
            if (band.printChildIfInvisible)
                printChild(band, content);
            return;
        }
        if (content && band.startNewPage && !m_fresh)
            newPage();
        // Records of a band with columns go beside the previous one while its row has a free column.
        const bool acrossColumns = band.columns > 1 && band.isDataBand();
        if (acrossColumns && content && m_rowBand == &band && m_rowColumn + 1 < band.columns && placeBesideInRow(band))
            return;
        m_rowBand = nullptr;
        enterArea(band);
        const qreal width = acrossColumns ? bandColumnWidth(band) : areaWidth(band);
        BandImage img = renderBand(band, width);
        // A band that may split begins on this sheet when a useful part of it fits here; so does one that
        // no sheet could hold whole, rather than leave this one empty.
        const bool splits = content && !m_replayBands.contains(&band) && !acrossColumns;
        const bool tallerThanASheet = img.height > m_limit - m_freshTop + 0.01;
        if (content && m_y + img.height > m_limit + 0.01 && !m_fresh
            && !(splits && (band.allowSplit || tallerThanASheet) && m_limit - m_y >= MinSplitPart)) {
            nextColumnOrPage();
            enterArea(band);
            img = renderBand(band, width);
        }
        // What does not fit goes on over as many sheets as it needs: a long text is never lost below
        // the sheet's edge.
        while (splits && m_y + img.height > m_limit + 0.01 && m_limit - m_y >= MinSplitPart) {
            BandImage rest = splitBandImage(img, m_limit - m_y);
            if (rest.items.empty())
                break; // only blank space left over: the band ends on this sheet
            m_width = width;
            placeBand(band, img, m_y);
            m_fresh = false;
            nextColumnOrPage();
            enterArea(band);
            img = std::move(rest);
        }
        m_width = width;
        placeBand(band, img, m_y);
        if (acrossColumns && content) {
            m_rowBand = &band;
            m_rowColumn = 0;
            m_rowTop = m_y;
            m_rowX = m_x;
        }
        m_y += img.height;
        if (content)
            m_fresh = false;
        resetAggregates(band);
        printChild(band, content);
    }

    // ---- columns -------------------------------------------------------------------------------------
    // Page columns: the data bands with their headers, footers and groups fill a column down to the sheet's
    // foot and go on at the top of the next one; titles, summaries and sheet headers span the sheet. Band
    // columns: the records of one data band go across its columns, then on to the next row of them.

    int pageColumns() const { return qMax(1, m_s->page->columns); }

    qreal pageColumnWidth() const
    {
        const Page& page = *m_s->page;
        return page.columnWidth > 0 ? px(page.columnWidth) : page.printableWidth() / pageColumns();
    }

    qreal pageColumnX(int column) const
    {
        const Page& page = *m_s->page;
        if (int(page.columnPositions.size()) >= pageColumns())
            return px(page.columnPositions[size_t(column)]);
        return column * pageColumnWidth();
    }

    bool inPageColumns(const Band& band) const
    {
        if (pageColumns() < 2)
            return false;
        switch (band.kind) {
        case BandKind::ReportTitle:
        case BandKind::ReportSummary:
        case BandKind::PageHeader:
        case BandKind::PageFooter:
        case BandKind::Overlay:
            return false;
        case BandKind::Child:
            return m_inColumns; // with the band it belongs to
        default:
            return true;
        }
    }

    qreal areaWidth(const Band& band) const
    {
        return inPageColumns(band) ? pageColumnWidth() : m_s->page->printableWidth();
    }

    qreal bandColumnWidth(const Band& band) const
    {
        const qreal area = areaWidth(band);
        if (band.columnWidth > 0)
            return band.columnWidth;
        return qMax<qreal>(1, (area - band.columnGap * (band.columns - 1)) / band.columns);
    }

    // Where the band goes across: into the current column, or over the sheet's width below all columns.
    void enterArea(const Band& band)
    {
        if (inPageColumns(band)) {
            if (!m_inColumns) {
                m_inColumns = true;
                m_column = 0;
                m_columnTop = m_y;
                m_columnsBottom = m_y;
            }
            m_x = pageColumnX(m_column);
        } else {
            leaveColumns();
            m_x = 0;
        }
    }

    void leaveColumns()
    {
        if (!m_inColumns)
            return;
        m_y = qMax(m_y, m_columnsBottom);
        m_inColumns = false;
        m_column = 0;
        m_x = 0;
    }

    // What does not fit in this column goes on at the top of the next one, or on the next sheet.
    void nextColumnOrPage()
    {
        if (!m_inColumns || m_column + 1 >= pageColumns()) {
            newPage();
            return;
        }
        m_columnsBottom = qMax(m_columnsBottom, m_y);
        ++m_column;
        m_y = m_columnTop;
        m_x = pageColumnX(m_column);
        m_fresh = true;
        // Each column has the column header and the headers printed again on a new sheet.
        if (m_s->columnHeader)
            printBand(*m_s->columnHeader, false);
        for (const Band* h : m_reprint)
            printBand(*h, false);
        m_freshTop = m_y;
    }

    // A record beside the previous one in the band's row of columns; false when it does not fit there.
    bool placeBesideInRow(const Band& band)
    {
        const qreal width = bandColumnWidth(band);
        BandImage img = renderBand(band, width);
        if (m_rowTop + img.height > m_limit + 0.01)
            return false;
        ++m_rowColumn;
        const qreal x = m_x;
        m_x = m_rowX + m_rowColumn * (width + band.columnGap);
        m_width = width;
        placeBand(band, img, m_rowTop);
        m_x = x;
        m_y = qMax(m_y, m_rowTop + img.height);
        m_fresh = false;
        resetAggregates(band);
        printChild(band, true);
        return true;
    }

    // A child goes with its parent: the child of a sheet header is part of the sheet header.
    void printChild(const Band& band, bool content)
    {
        if (band.child.isEmpty())
            return;
        const Band* child = m_children.value(band.child.toLower(), nullptr);
        // A chain of children that leads back to a band already printing stops there.
        if (!child || child == &band
            || std::find(m_childChain.begin(), m_childChain.end(), child) != m_childChain.end())
            return;
        m_childChain.push_back(child);
        printBand(*child, content);
        m_childChain.pop_back();
    }

    void printBlock(const DataBlock& block)
    {
        const Band& band = *block.band;
        if (!band.visible)
            return;
        // Only the outer bands' records are steps of the progress; their details are part of them.
        const bool outer = m_steps && m_recordsOfBlocks && m_blockDepth == 0;
        ++m_blockDepth;
        const auto leave = qScopeGuard([this] { --m_blockDepth; });
        ReportDataSource* src = band.dataSetName.isEmpty() ? nullptr : source(band.dataSetName);
        if (!src && !band.dataSetName.isEmpty())
            error(QStringLiteral("%1: unknown data set %2").arg(band.name, band.dataSetName));
        if (!src && band.rowCount <= 0)
            return;

        int counted = 0;
        auto startRows = [&]() {
            if (src)
                src->first();
        };
        auto atEnd = [&]() { return src ? src->eof() : counted >= band.rowCount; };
        auto advance = [&]() {
            ++counted;
            if (src)
                src->next();
        };
        startRows();
        if (atEnd())
            return;

        const int savedLine = m_line, savedLineAll = m_lineAll;
        m_line = m_lineAll = 0;
        if (block.header) {
            printBand(*block.header);
            if (block.header->reprintOnNewPage)
                m_reprint.push_back(block.header);
        }
        const size_t groups = block.groupHeaders.size();
        std::vector<Value> conditions(groups);
        std::vector<Expression> conditionExpr;
        for (const Band* g : block.groupHeaders)
            conditionExpr.push_back(Expression::parse(g->condition));
        bool firstRow = true;
        const size_t reprintBase = m_reprint.size();
        while (!atEnd()) {
            size_t changed = groups;
            for (size_t k = 0; k < groups; ++k) {
                Value v = conditionExpr[k].isValid() ? conditionExpr[k].evaluate(*this) : Value();
                if (v.isError()) {
                    error(QStringLiteral("%1: %2").arg(block.groupHeaders[k]->name, v.errorText()));
                    v = Value();
                }
                if ((firstRow || v != conditions[k]) && changed == groups)
                    changed = k;
                conditions[k] = v;
            }
            if (changed < groups) {
                if (!firstRow)
                    closeGroups(block, changed, reprintBase);
                for (size_t k = changed; k < groups; ++k) {
                    printBand(*block.groupHeaders[k]);
                    if (block.groupHeaders[k]->reprintOnNewPage)
                        m_reprint.push_back(block.groupHeaders[k]);
                }
                m_line = 0;
            }
            firstRow = false;
            ++m_line;
            ++m_lineAll;
            printBand(band);
            accumulate(band);
            for (const DataBlock& detail : block.details)
                printBlock(detail);
            advance();
            if (outer)
                m_steps->step();
        }
        closeGroups(block, 0, reprintBase);
        if (block.header && block.header->reprintOnNewPage && !m_reprint.empty())
            m_reprint.pop_back();
        if (block.footer)
            printBand(*block.footer);
        m_line = savedLine;
        m_lineAll = savedLineAll;
    }

    // Group footers from the innermost group out to level `from`; their headers stop reprinting.
    void closeGroups(const DataBlock& block, size_t from, size_t reprintBase)
    {
        for (size_t k = block.groupHeaders.size(); k-- > from;) {
            if (block.groupFooters[k])
                printBand(*block.groupFooters[k]);
        }
        size_t keep = reprintBase;
        for (size_t k = 0; k < from; ++k)
            if (block.groupHeaders[k]->reprintOnNewPage)
                ++keep;
        if (m_reprint.size() > keep)
            m_reprint.resize(keep);
    }

    void layoutPage(const PageStructure& s)
    {
        // A page printed on the previous page's last sheet goes on below what that holds; the sheet keeps
        // the previous page's header and footer.
        const bool continues = s.page->printOnPreviousPage && m_sheetOpen;
        if (m_sheetOpen && !continues)
            endPage(true);
        m_s = &s;
        m_reprint.clear();
        if (continues) {
            m_firstSheet = m_pageNo;
            leaveColumns();
            m_rowBand = nullptr;
            if (s.title)
                printBand(*s.title);
        } else {
            m_firstSheet = 0;
            const bool titleFirst = s.page->titleBeforeHeader;
            startPage(!titleFirst);
            if (s.title)
                printBand(*s.title);
            // A title that ran onto further sheets has had their headers printed with them already.
            if (titleFirst && m_pageNo == m_firstSheet)
                printPageHeaders();
        }
        for (const DataBlock& block : s.blocks)
            printBlock(block);
        if (s.summary)
            printBand(*s.summary);
        // The sheet stays open for a next page that goes on on it; run() or the next page ends it.
    }

    // ---- state ---------------------------------------------------------------------------------------
    // For each group: what the members mean, which functions change them and which only read them. Nothing
    // here outlives the pass: each pass has an engine of its own.

    // The pass's input. m_in: the template, data sources, variables, functions, date and locale; never
    // changed. m_totalPages: what TotalPages evaluates to (read by name()); set by the constructor (the count
    // in the second of two passes, else 0) and by replayPageCount(), which sets it to the number of sheets
    // laid out before it prints the replayed bands again.
    const LayoutInput& m_in;
    int m_totalPages;
    // The result. m_out gets its title and errors in run(), a new sheet in startPage() and items through
    // m_page (startPage(), place()); replayPageCount() swaps the items of replayed bands for new ones.
    // m_errors / m_errorSet: each expression failure once, in order; written only by error(), copied to
    // m_out by run().
    // With a page sink m_out holds only the sheet being filled; m_sheets counts every sheet begun.
    PreparedReport m_out;
    int m_sheets = 0;
    QStringList m_errors;
    QSet<QString> m_errorSet;
    // The template's shape, made by the constructor (structure(), registerAggregates()) and only read after:
    // the page structures (run() walks them), children by lower-case name (printChild()), and the first
    // data band, which an aggregate that names no band and lies in no footer counts (findAggregates()).
    std::list<PageStructure> m_structures;
    QHash<QString, const Band*> m_children;
    const Band* m_firstDataBand = nullptr;
    // Caches that change no result: a memo's text split into literals and expressions (parts()), fonts and
    // their measures (measure()), variables' parsed expressions and the depth of variables evaluating
    // variables, which stops a variable that refers to itself (both name()).
    QHash<const ReportObject*, QVector<TextPart>> m_parts;
    FontCache m_fonts;
    QHash<QString, Expression> m_variableCache;
    int m_variableDepth = 0;
    // The values of variables evaluated while an outer variable is being evaluated, by lower-case name:
    // written by name() and cleared by it once the outermost variable has its value.
    QHash<QString, Value> m_variableValues;
    // Pictures and barcodes: texts with expressions split once (expandText()), linked files read once with
    // what went wrong (linkedPicture()), barcodes' expressions parsed once and each object's symbol for each
    // value (both barcodeOf()).
    QHash<QString, QVector<TextPart>> m_expanded;
    QHash<QString, Expression> m_expressions;
    QHash<QString, std::pair<QImage, QString>> m_pictureFiles;
    QHash<QString, std::shared_ptr<const BarcodeSymbol>> m_barcodes;
    // Aggregates (SUM, COUNT, ...) by their call in an expression, by the band that prints them and by the
    // data band they count. Registered by findAggregates() (from the constructor); the values are raised by
    // accumulate() after each data row and cleared by resetAggregates() once the band printing them is laid
    // down (printBand(), endPage()); aggregate() reads them for the expressions.
    QHash<const ExprNode*, Aggregate> m_aggregates;
    QMultiHash<const Band*, const ExprNode*> m_aggregatesOfOwner;
    QMultiHash<QString, const ExprNode*> m_aggregatesOfTarget;

    // Where the layout stands.
    // m_s: the template page being laid out; set by layoutPage() for each page (and each of its records when
    // the page has a data set), and by replayPageCount() for each band it prints again.
    // m_page: the sheet items go to; set only by startPage().
    // m_pageNo: the sheet's number counted through the report (Page in expressions, read by name()); raised by
    // startPage(), set back by replayPageCount() to the sheet of the band it prints again.
    // m_bandNo: the printings of bands so far, stamped on their items; raised only by renderBand().
    // m_firstSheet: the number of the template page's first sheet (sheet headers and footers that skip the
    // first sheet compare with it); cleared by layoutPage(), set by the first startPage() after that.
    const PageStructure* m_s = nullptr;
    PreparedPage* m_page = nullptr;
    // Whether the bands being rendered are the sheet's header or footer rather than the report's text
    // (stamped on their items by renderBand()): set for their time by a Sheet in printPageHeaders(),
    // endPage() and replayPageCount().
    PreparedItem::Running m_running = PreparedItem::Running::No;
    struct Sheet
    {
        Sheet(Engine* e, PreparedItem::Running running)
            : engine(e)
            , saved(e->m_running)
        {
            e->m_running = running;
        }
        ~Sheet() { engine->m_running = saved; }
        Sheet(const Sheet&) = delete;
        Sheet& operator=(const Sheet&) = delete;
        Engine* engine;
        PreparedItem::Running saved;
    };
    int m_pageNo = 0;
    int m_bandNo = 0;
    int m_firstSheet = 0;
    // The sheet's room, in report pixels from its top edge. m_y: where the next band goes; set to the top
    // margin by startPage(), moved down past each band by printBand(). m_limit: where bands must end, above
    // the bottom margin and the sheet footer; set only by startPage(). m_freshTop: set only by startPage().
    // m_fresh: the sheet holds no content yet, only headers; set by startPage(), cleared by printBand() once a
    // content band is laid down (a band that does not fit on a fresh sheet stays on it rather than leave it
    // empty). All four are read by printBand().
    qreal m_y = 0;
    qreal m_limit = 0;
    qreal m_freshTop = 0; // where a sheet's own content begins, below its headers
    bool m_fresh = true;
    // Line and Line# of expressions (read by name()): the row's number in its group (m_line) and in its data
    // band (m_lineAll). Written only by printBlock(), which gives an outer band its numbers back once its
    // detail bands are done.
    int m_line = 0;
    int m_lineAll = 0;
    // The children being printed, outermost first, so that a chain leading back to itself stops: pushed and
    // popped only by printChild().
    std::vector<const Band*> m_childChain;
    // Headers printed again at the top of each new sheet (ReprintOnNewPage), read by printPageHeaders().
    // Cleared by layoutPage(), pushed and popped by printBlock(), cut back by closeGroups().
    std::vector<const Band*> m_reprint;

    // Bands printed again once the page count is known. m_replayBands: which ones (given to the constructor,
    // read by printBand() and placeBand()); such a band is never split. m_replays: each printing of them,
    // appended by placeBand() and read by replayPageCount() at the end of run().
    struct Replay
    {
        const PageStructure* structure;
        const Band* band;
        int page; // index of the sheet in m_out.pages
        int begin; // the band's items on that sheet: [begin, end)
        int end;
        qreal y;
        int pageNo;
        PreparedItem::Running running;
        qreal x; // from the left margin: the column's
        qreal width;
    };
    const QSet<const Band*> m_replayBands;
    std::vector<Replay> m_replays;

    // The sheet being filled and the page that began it, whose footer ends it (set by startPage(), read by
    // endPage()); m_sheetOpen: a sheet is begun and not yet ended, so a page printed on the previous page's
    // sheet can go on on it (layoutPage()).
    const PageStructure* m_sheetOf = nullptr;
    bool m_sheetFooter = false;
    bool m_sheetOpen = false;
    // Page columns (enterArea(), leaveColumns(), nextColumnOrPage()): whether bands go into a column now,
    // which one, where the columns begin on this sheet and how far down the columns left behind reach.
    // m_x: where what is placed now begins, from the left margin; m_width: how wide it was laid out (both
    // read by placeBand() for a band printed again with the page count).
    bool m_inColumns = false;
    int m_column = 0;
    qreal m_columnTop = 0;
    qreal m_columnsBottom = 0;
    qreal m_x = 0;
    qreal m_width = 0;
    // The row of a band with columns being filled: the band, its last column used, the row's top and left
    // (set by printBand(), raised by placeBesideInRow(), dropped when any other band is printed or a sheet
    // begins).
    const Band* m_rowBand = nullptr;
    int m_rowColumn = 0;
    qreal m_rowTop = 0;
    qreal m_rowX = 0;

    // The progress, null when nobody listens (given to the constructor). Steps are counted by run() per
    // record of a page with a data set, else by printBlock() per record of an outer data band: whether the
    // page being laid out is of the second kind is m_recordsOfBlocks (set by run()), and how deep the
    // bands being printed lie is m_blockDepth (raised and lowered by printBlock()).
    Steps* m_steps = nullptr;
    bool m_recordsOfBlocks = true;
    int m_blockDepth = 0;
};

bool mentionsPageCount(const ReportObject& o)
{
    return o.kind == ObjectKind::Memo && o.text.contains(QLatin1String("TotalPages"), Qt::CaseInsensitive);
}

// Reads nothing but the page number, the page count, the date and the time.
bool readsOnlyPageValues(const ExprNode& node)
{
    if (node.kind == ExprNode::Kind::Field)
        return false;
    if (node.kind == ExprNode::Kind::Call && Expression::isAggregate(node.name))
        return false;
    if (node.kind == ExprNode::Kind::Name) {
        static const QStringList allowed
            = { QStringLiteral("page"),        QStringLiteral("page#"), QStringLiteral("totalpages"),
                QStringLiteral("totalpages#"), QStringLiteral("date"),  QStringLiteral("time") };
        if (!allowed.contains(node.name.toLower()))
            return false;
    }
    for (const auto& arg : node.args)
        if (!readsOnlyPageValues(*arg))
            return false;
    return true;
}

// The bands that print the page count, when each can simply be printed again once the count is known;
// false when the report must be built twice.
bool pageCountBands(const Template& t, QSet<const Band*>* bands)
{
    for (const Page& p : t.pages) {
        if (std::any_of(p.objects.begin(), p.objects.end(), mentionsPageCount))
            return false;
        for (const Band& b : p.bands) {
            if (std::none_of(b.objects.begin(), b.objects.end(), mentionsPageCount))
                continue;
            const bool sheetBand
                = b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter || b.kind == BandKind::ColumnHeader;
            if (!sheetBand || b.stretched || !b.child.isEmpty())
                return false;
            for (const ReportObject& o : b.objects) {
                if (o.kind != ObjectKind::Memo || !o.allowExpressions)
                    continue;
                for (const TextPart& part : splitText(o.text, o.exprOpen, o.exprClose))
                    if (part.isExpression && (!part.expression.root() || !readsOnlyPageValues(*part.expression.root())))
                        return false;
            }
            bands->insert(&b);
        }
    }
    return true;
}

bool printsPageCount(const Template& t)
{
    for (const Page& p : t.pages) {
        for (const Band& b : p.bands)
            if (std::any_of(b.objects.begin(), b.objects.end(), mentionsPageCount))
                return true;
        if (std::any_of(p.objects.begin(), p.objects.end(), mentionsPageCount))
            return true;
    }
    return false;
}

} // namespace

std::optional<PreparedReport> ReportLayout::prepare(const LayoutInput& input)
{
    if (!input.report)
        return PreparedReport();
    QSet<const Band*> replay;
    const bool twice = printsPageCount(*input.report) && !pageCountBands(*input.report, &replay);
    if (twice)
        replay.clear();
    Steps steps;
    Steps* told = input.progress ? &steps : nullptr;
    if (input.pageSink) {
        // Page by page: sheets already handed on cannot take the count afterwards, so a report that prints it
        // is laid out once to count its sheets, throwing each away, and again to hand them on.
        const bool counts = printsPageCount(*input.report);
        const bool apart = counts && input.countingProgress;
        try {
            int total = 0;
            if (counts) {
                LayoutInput counting = input;
                counting.pageSink = [](PreparedPage&&, int) { return true; };
                Steps countingSteps;
                Steps* countingTold = apart ? &countingSteps : told;
                Engine first(counting, 0, {}, countingTold);
                if (countingTold) {
                    countingTold->progress = apart ? &input.countingProgress : &input.progress;
                    countingTold->total = first.outerRecords() * (apart ? 1 : 2);
                    countingTold->tell(0);
                }
                first.run();
                if (apart)
                    countingSteps.tell(countingSteps.total);
                total = first.sheets();
            }
            Engine engine(input, total, {}, told);
            if (told && (!counts || apart)) {
                steps.progress = &input.progress;
                steps.total = engine.outerRecords();
                steps.tell(0);
            }
            PreparedReport out = engine.run();
            if (told)
                steps.tell(steps.total);
            return out;
        } catch (const Stopped&) {
            return std::nullopt;
        }
    }
    try {
        Engine first(input, 0, replay, told);
        if (told) {
            steps.progress = &input.progress;
            steps.total = first.outerRecords() * (twice ? 2 : 1);
            steps.tell(0);
        }
        PreparedReport out = first.run();
        // The first build counts the sheets, the second prints the count.
        if (twice)
            out = Engine(input, int(out.pages.size()), {}, told).run();
        if (told)
            steps.tell(steps.total);
        return out;
    } catch (const Stopped&) {
        return std::nullopt;
    }
}

} // namespace Reports
