/*
 * Carries out the report commands: exporting one act through its act template, exporting the list
 * of acts between optional dates through the journal template, and describing a template file. act
 * and journal each open the journal database, load a template and attach a data source under
 * Printing::ActDataSet. They then lay out the report and write the file whose suffix chose the
 * format, detaching the source before they return. check loads a template without data and prints
 * its pages, bands, variables and data sets. It then reports what the template reads that the
 * journal does not give, objects that will not be drawn, expressions nested too deeply and the
 * loader's own notes.
 */
#include "ReportCommands.h"

#include "DatabaseCommands.h"

#include "db/Database.h"
#include "db/ResultSet.h"
#include "db/Schema.h"
#include "db/SetupRow.h"
#include "printing/ActDocument.h"
#include "printing/ActTemplates.h"
#include "printing/JournalReportRows.h"
#include "printing/ResultSetDataSource.h"
#include "reports/Report.h"
#include "reports/expression/Expression.h"
#include "reports/layout/Barcode.h"
#include "reports/output/ReportExport.h"
#include "reports/output/ReportPainter.h"
#include "reports/template/BarcodeTypes.h"
#include "reports/template/PictureFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <memory>

#include <optional>

namespace ReportCommands {

namespace {

QString mm(qreal value)
{
    // Two decimals, then a trailing run of zeros and any point before it are stripped: 210.00
    // gives 210, 12.50 gives 12.5, and 0.25 stays as it is.
    return QString::number(value, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

QString bandKindName(Reports::BandKind kind)
{
    switch (kind) {
    case Reports::BandKind::ReportTitle:
        return QStringLiteral("report title");
    case Reports::BandKind::ReportSummary:
        return QStringLiteral("report summary");
    case Reports::BandKind::PageHeader:
        return QStringLiteral("page header");
    case Reports::BandKind::PageFooter:
        return QStringLiteral("page footer");
    case Reports::BandKind::ColumnHeader:
        return QStringLiteral("column header");
    case Reports::BandKind::ColumnFooter:
        return QStringLiteral("column footer");
    case Reports::BandKind::Header:
        return QStringLiteral("header");
    case Reports::BandKind::Footer:
        return QStringLiteral("footer");
    case Reports::BandKind::MasterData:
        return QStringLiteral("master data");
    case Reports::BandKind::DetailData:
        return QStringLiteral("detail data");
    case Reports::BandKind::SubdetailData:
        return QStringLiteral("subdetail data");
    case Reports::BandKind::GroupHeader:
        return QStringLiteral("group header");
    case Reports::BandKind::GroupFooter:
        return QStringLiteral("group footer");
    case Reports::BandKind::Child:
        return QStringLiteral("child");
    case Reports::BandKind::Overlay:
        return QStringLiteral("overlay");
    }
    // Reached only for a value outside the cases above; it gives the generic word.
    return QStringLiteral("band");
}

// Data set names that expressions of a text refer to: <Name."Field"> and Name."Field".
void collectDataSets(const QString& text, QSet<QString>& names)
{
    // Captures an identifier that is directly followed by a period and a double quote, so
    // [Acts."Number"] and Acts."Number" both yield Acts. The match is on text alone, with no
    // parsing, and it also matches inside plain text.
    static const QRegularExpression reference(QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)\\.\""));
    auto it = reference.globalMatch(text);
    while (it.hasNext())
        names.insert(it.next().captured(1));
}

// Tallies objects by class name for the page summary. It also gathers data set names from the
// object's text, expression and file link, plus any data set that an object is bound to through a
// field.
void countObjects(const std::vector<Reports::ReportObject>& objects, QMap<QString, int>& counts,
                  QSet<QString>& dataSets)
{
    for (const Reports::ReportObject& o : objects) {
        ++counts[o.className];
        collectDataSets(o.text, dataSets);
        collectDataSets(o.expression, dataSets);
        collectDataSets(o.fileLink, dataSets);
        if (!o.dataSetName.isEmpty() && !o.dataField.isEmpty())
            dataSets.insert(o.dataSetName);
    }
}

// What a template reads from the data sets, each with the bands and objects that read it.
class DataReferences
{
public:
    void dataSet(const QString& name, const QString& user)
    {
        // Names are trimmed before they are used, so " Acts" and "Acts" make one entry; a blank
        // name is not recorded.
        if (!name.trimmed().isEmpty())
            m_dataSets[name.trimmed()].insert(user);
    }
    void field(const QString& dataSet, const QString& field, const QString& user)
    {
        if (!dataSet.trimmed().isEmpty() && !field.trimmed().isEmpty())
            m_fields[{ dataSet.trimmed(), field.trimmed() }].insert(user);
    }
    void expression(const Reports::Expression& e, const QString& user)
    {
        // Records every field reference in the parsed tree under user. An expression the parser
        // flagged as too deep also gets one line, quoting at most 40 characters of its
        // whitespace-collapsed text, with an ellipsis when it was cut.
        if (e.root())
            walk(*e.root(), user);
        if (e.isTooDeep()) {
            constexpr int Shown = 40;
            const QString text = e.text().simplified();
            m_tooDeep << QStringLiteral("%1: [%2] nests deeper than %3 levels and prints an error")
                             .arg(user, text.size() > Shown ? text.left(Shown) + QChar(0x2026) : text)
                             .arg(Reports::MaxExpressionDepth);
        }
    }
    // Expressions refused because they nest too deeply, each with the object or variable that holds it.
    const QStringList& tooDeep() const { return m_tooDeep; }
    void text(const QString& text, const QString& open, const QString& close, const QString& user)
    {
        // The text is split at the given brackets, and only the parts inside brackets are taken as
        // expressions; plain text between them is skipped.
        for (const Reports::TextPart& part : Reports::splitText(text, open, close))
            if (part.isExpression)
                expression(part.expression, user);
    }

    // Lines naming each data set and field that the journal does not give a template. The act's data set
    // holds the Acts table's columns; the journal's list walks its ticked rows through a data set without
    // fields of its own. A data set the template declares under another name counts as the one it names.
    QStringList missing(const Reports::Template& t) const
    {
        // The journal's offer is built in lower case, so every lookup below ignores case: the act
        // data set holds ID and every Acts column, and the list data set holds no fields.
        QHash<QString, QSet<QString>> journal;
        QSet<QString>& act = journal[Printing::ActDataSet.toLower()];
        act.insert(QStringLiteral("id"));
        for (const ColumnInfo& c : Schema::actColumns())
            act.insert(c.name.toLower());
        journal.insert(QStringLiteral("frxmainuserdataset"), {});
        // A name resolves either directly or through a declared data set. If the template refers
        // to Q and declares Q over P.R, the name counts as R when R is a journal data set. The
        // reverse also holds: a reference that matches R counts as Q when Q is a journal data set.
        // A null result means the journal has no such data set.
        auto journalSet = [&](const QString& name) -> const QSet<QString>* {
            const QString key = name.toLower();
            if (journal.contains(key))
                return &journal[key];
            for (const Reports::DatasetRef& ref : t.datasets) {
                const QString component = ref.dataSet.mid(ref.dataSet.lastIndexOf(QLatin1Char('.')) + 1).toLower();
                if (ref.dataSetName.toLower() == key && journal.contains(component))
                    return &journal[component];
                if (component == key && journal.contains(ref.dataSetName.toLower()))
                    return &journal[ref.dataSetName.toLower()];
            }
            return nullptr;
        };
        // The users are sorted ignoring case, so the order within a line does not depend on the
        // order of the hash.
        auto users = [](const QSet<QString>& names) {
            QStringList list(names.cbegin(), names.cend());
            list.sort(Qt::CaseInsensitive);
            return list.join(QStringLiteral(", "));
        };
        QStringList lines;
        // An unknown data set gets a single line, naming both the users of the set itself and the
        // users of every field read from it. Its fields get no lines of their own, because
        // journalSet fails for them in the loop below.
        QMap<QString, QSet<QString>> unknownSets;
        for (auto it = m_dataSets.cbegin(); it != m_dataSets.cend(); ++it)
            if (!journalSet(it.key()))
                unknownSets[it.key()] += it.value();
        for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
            if (!journalSet(it.key().first))
                unknownSets[it.key().first] += it.value();
        for (auto it = unknownSets.cbegin(); it != unknownSets.cend(); ++it)
            lines << QStringLiteral("data set %1 (%2)").arg(it.key(), users(it.value()));
        for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
            const QSet<QString>* fields = journalSet(it.key().first);
            // The field name is lower-cased to match the offer, so Acts."number" finds the column
            // Number.
            if (fields && !fields->contains(it.key().second.toLower()))
                lines << QStringLiteral("field %1.\"%2\" (%3)").arg(it.key().first, it.key().second, users(it.value()));
        }
        return lines;
    }

private:
    void walk(const Reports::ExprNode& node, const QString& user)
    {
        // Visits the whole tree depth first and records the data set and field of each Field node;
        // null arguments are skipped.
        if (node.kind == Reports::ExprNode::Kind::Field)
            field(node.name, node.field, user);
        for (const auto& arg : node.args)
            if (arg)
                walk(*arg, user);
    }

    QMap<QString, QSet<QString>> m_dataSets;
    QMap<QPair<QString, QString>, QSet<QString>> m_fields;
    QStringList m_tooDeep;
};

void referencesOf(const std::vector<Reports::ReportObject>& objects, DataReferences& refs)
{
    // Barcode texts and picture file links always use square brackets. A memo is read with its own
    // brackets, and only when expressions are allowed in it.
    const QString open = QStringLiteral("["), close = QStringLiteral("]");
    for (const Reports::ReportObject& o : objects) {
        // An object with no name is reported under its class name.
        const QString user = o.name.isEmpty() ? o.className : o.name;
        if (o.kind == Reports::ObjectKind::Memo && o.allowExpressions)
            refs.text(o.text, o.exprOpen, o.exprClose, user);
        if (o.kind == Reports::ObjectKind::Barcode) {
            refs.text(o.text, open, close, user);
            refs.expression(Reports::Expression::parse(o.expression), user);
        }
        if (o.kind == Reports::ObjectKind::Picture)
            refs.text(o.fileLink, open, close, user);
        // A bound field records its data set as well, so a set that is used only through bound
        // fields still shows up as referenced.
        if (!o.dataField.isEmpty()) {
            refs.dataSet(o.dataSetName, user);
            refs.field(o.dataSetName, o.dataField, user);
        }
    }
}

// Pictures linked to a fixed file and barcodes with a fixed value that will not be drawn, and why.
void notDrawn(const Reports::Template& t, const std::vector<Reports::ReportObject>& objects, QStringList& lines)
{
    // Only fixed content is tried. A picture with no bound field, whose file link holds no
    // bracket, is read from the template's folder. A barcode of a known type with no field, no
    // expression and a non-blank text without brackets is encoded at the object's size. Whatever
    // those calls leave in problem becomes a line; the picture or code they make is not kept.
    for (const Reports::ReportObject& o : objects) {
        const QString name = o.name.isEmpty() ? o.className : o.name;
        QString problem;
        if (o.kind == Reports::ObjectKind::Picture && o.dataField.isEmpty() && !o.fileLink.isEmpty()
            && !o.fileLink.contains(QLatin1Char('[')))
            Reports::readPictureFile(t.folder, o.fileLink, &problem);
        if (o.kind == Reports::ObjectKind::Barcode && Reports::barcodeType(o.barType) && o.dataField.isEmpty()
            && o.expression.trimmed().isEmpty() && !o.text.contains(QLatin1Char('[')) && !o.text.trimmed().isEmpty())
            Reports::encodeBarcode(o, o.text, o.geometry.size(), &problem);
        if (!problem.isEmpty())
            lines << QStringLiteral("%1: %2").arg(name, problem);
    }
}

Reports::ExportFormat formatOf(const QString& output, bool journal)
{
    // The suffix is lower-cased, so .PDF is taken as .pdf. act and journal call this before
    // opening the database, so an unknown suffix fails before anything is read.
    const QString suffix = QFileInfo(output).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return Reports::ExportFormat::Pdf;
    if (suffix == QLatin1String("rtf"))
        return Reports::ExportFormat::Rtf;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return Reports::ExportFormat::Html;
    // XLS is accepted only when journal is true, and the error text lists the suffixes for
    // whichever kind of output was asked for.
    if (journal && suffix == QLatin1String("xls"))
        return Reports::ExportFormat::Xls;
    throw CommandError(
        QStringLiteral("cannot tell the format of %1: the file must end in %2")
            .arg(QDir::toNativeSeparators(output),
                 journal ? QStringLiteral(".pdf, .rtf, .html or .xls") : QStringLiteral(".pdf, .rtf or .html")));
}

} // namespace

Folders programFolders()
{
    Folders folders = Folders::system();
    // If a Jurnal.frx lies in ../src next to the executable, that folder replaces the program
    // folder given by Folders::system.
    const QString inBuildTree = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../src"));
    if (QFileInfo(QDir(inBuildTree).filePath(QStringLiteral("Jurnal.frx"))).isFile())
        folders.programFolder = QDir::toNativeSeparators(inBuildTree);
    return folders;
}

QString programTemplatePath(const QString& fileName)
{
    return programFolders().shippedFile(fileName);
}

QString programActTemplate(const QString& reportName)
{
    return Printing::findActTemplate(programFolders().actTemplateFolders(), reportName);
}

QString act(const ActOptions& options)
{
    const Reports::ExportFormat format = formatOf(options.output, false);
    Database db(QStringLiteral("zelkavo-admin-report"));
    DatabaseCommands::openJournal(db, options.database);
    const QString journal = DatabaseCommands::journalName(options.database);

    // An empty settings table reads as empty texts.
    const SetupRow setup = SetupRow::read(db);
    const QString templatePath
        = options.templatePath.isEmpty() ? programActTemplate(setup.reportName) : options.templatePath;
    ResultSet acts(db);
    if (options.number)
        acts.open(QStringLiteral("SELECT * FROM Acts WHERE Number=? ORDER BY ID"), { *options.number });
    else
        acts.open(QStringLiteral("SELECT * FROM Acts WHERE ID=?"), { options.id.value_or(0) });
    // Numbers may repeat (a typed number is not checked against the others): the act must be told apart.
    if (options.number && acts.rowCount() > 1) {
        QStringList ids;
        for (int row = 0; row < acts.rowCount(); ++row)
            ids << acts.value(row, QStringLiteral("ID")).toString();
        throw CommandError(QStringLiteral("%1 acts carry number %2 in %3 (IDs %4); pick one with --id")
                               .arg(acts.rowCount())
                               .arg(*options.number)
                               .arg(journal, ids.join(QStringLiteral(", "))));
    }

    // CurrentRow makes the source show only the row the result set stands on; first() below puts
    // it on the one act found.
    Printing::ResultSetDataSource source(Printing::ActDataSet, &acts, Printing::ResultSetDataSource::Range::CurrentRow);
    Reports::Report report;
    QString loadError;
    if (!Printing::prepareActDocument(report, templatePath, source, { setup.name, setup.address, setup.license },
                                      QString(), &loadError))
        throw CommandError(QStringLiteral("cannot load the act template %1: %2")
                               .arg(QDir::toNativeSeparators(templatePath), loadError));
    // The template is loaded before this test, so a template that fails to load is reported even
    // when the act does not exist.
    if (acts.isEmpty())
        throw CommandError(options.number
                               ? QStringLiteral("no act with number %1 in %2").arg(*options.number).arg(journal)
                               : QStringLiteral("no act with ID %1 in %2").arg(options.id.value_or(0)).arg(journal));
    acts.first();
    report.setTitle(Printing::actTitle(acts.fieldValue(QStringLiteral("Number")).toString(),
                                       acts.fieldValue(QStringLiteral("Patient")).toString()));

    // The source is detached once the report is laid out, and only prepared is passed to the
    // export.
    const Reports::PreparedReport prepared = report.prepare();
    report.removeDataSource(Printing::ActDataSet);
    QString error;
    if (!Reports::exportReport(format, prepared, options.output, &error))
        throw CommandError(error);
    return templatePath;
}

int journal(const JournalOptions& options, QString* templateUsed)
{
    const Reports::ExportFormat format = formatOf(options.output, true);
    if (options.from.isValid() && options.to.isValid() && options.to < options.from)
        throw CommandError(QStringLiteral("--to is before --from"));
    Database db(QStringLiteral("zelkavo-admin-journal"));
    DatabaseCommands::openJournal(db, options.database);

    const QString templatePath
        = options.templatePath.isEmpty() ? programTemplatePath(QStringLiteral("Jurnal.frx")) : options.templatePath;
    const QString band = QStringLiteral("JurnalMasterData");
    Reports::Report report;
    if (!report.loadFromFile(templatePath))
        throw CommandError(QStringLiteral("cannot load the journal template %1: %2")
                               .arg(QDir::toNativeSeparators(templatePath), report.errorString()));
    if (!report.hasObject(band))
        throw CommandError(
            QStringLiteral("the journal template %1 has no band %2").arg(QDir::toNativeSeparators(templatePath), band));

    // The journal's own order: by the act's date, then by its ID.
    QStringList conditions;
    QVariantList params;
    if (options.from.isValid()) {
        conditions << QStringLiteral("CreateDate>=?");
        params << QVariant(options.from);
    }
    // The --to date is inclusive: acts are kept while CreateDate is before the next day, so acts
    // made at any time on the last day are listed.
    if (options.to.isValid()) {
        conditions << QStringLiteral("CreateDate<?");
        params << QVariant(options.to.addDays(1));
    }
    QString sql = QStringLiteral("SELECT * FROM Acts");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY CreateDate, ID");
    // PDF and XLS are written page by page as the acts are read, one at a time: a journal of any length
    // takes the memory of a page. The other formats need every page at once, and read the acts whole.
    const bool byPage = Reports::pageWriter(format, QString(), QString()) != nullptr;
    // acts is declared outside both branches, because the whole-read source holds a pointer to it
    // and the returned count reads it.
    ResultSet acts(db);
    std::unique_ptr<Reports::ReportDataSource> source;
    if (byPage) {
        source = std::make_unique<Printing::JournalReportRows>(Printing::ActDataSet, db, sql, params);
    } else {
        acts.open(sql, params);
        source = std::make_unique<Printing::ResultSetDataSource>(Printing::ActDataSet, &acts,
                                                                 Printing::ResultSetDataSource::Range::AllRows);
    }
    report.addDataSource(source.get());
    // Binding fails when the named object is not a data band, and that is reported as an error.
    if (!report.bindDataBand(band, Printing::ActDataSet))
        throw CommandError(
            QStringLiteral("%1 in %2 is not a data band").arg(band, QDir::toNativeSeparators(templatePath)));
    report.setTitle(QStringLiteral("Журнал актов медицинского освидетельствования от ")
                    + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    // Each stage tells the caller how far it has come; an answer of false stops it, and is remembered.
    bool stopped = false;
    // Without a caller's callback, each stage gets an empty Progress. Otherwise every report of
    // done and total is passed on under the stage's name, and the last answer is kept in stopped.
    auto stage = [&options, &stopped](const QString& name) -> Reports::Progress {
        if (!options.progress)
            return Reports::Progress();
        return [&options, &stopped, name](int done, int total) {
            stopped = !options.progress(name, done, total);
            return !stopped;
        };
    };
    const QString interrupted
        = QStringLiteral("interrupted; %1 is not written").arg(QDir::toNativeSeparators(options.output));
    QString error;
    if (byPage) {
        const bool written
            = report.exportByPage(format, options.output, &error, band, stage(QStringLiteral("laying out acts")),
                                  stage(QStringLiteral("writing ") + QFileInfo(options.output).fileName()));
        report.removeDataSource(Printing::ActDataSet);
        // A failure after the callback answered false is reported as the interruption and not as
        // the writer's error text.
        if (!written)
            throw CommandError(stopped ? interrupted : error);
    } else {
        const std::optional<Reports::PreparedReport> prepared
            = report.prepare(stage(QStringLiteral("laying out acts")));
        report.removeDataSource(Printing::ActDataSet);
        // An empty prepare result is reported as an interruption, and no file is written.
        if (!prepared)
            throw CommandError(interrupted);
        if (!Reports::exportReport(format, *prepared, options.output, &error, &report.reportTemplate(), band,
                                   stage(QStringLiteral("writing ") + QFileInfo(options.output).fileName())))
            throw CommandError(stopped ? interrupted : error);
    }
    if (templateUsed)
        *templateUsed = templatePath;
    // The count comes from the source that read the acts: the page-by-page reader's own row count,
    // or the result set that was read whole.
    return byPage ? static_cast<Printing::JournalReportRows*>(source.get())->rowCount() : acts.rowCount();
}

void check(const QString& path, QTextStream& out)
{
    Reports::Report report;
    if (!report.loadFromFile(path))
        throw CommandError(
            QStringLiteral("cannot load %1: %2").arg(QDir::toNativeSeparators(path), report.errorString()));
    const Reports::Template& t = report.reportTemplate();

    out << "Template " << QDir::toNativeSeparators(path) << '\n';
    if (!t.version.isEmpty())
        out << "Version " << t.version << '\n';
    QSet<QString> dataSets;
    DataReferences refs;
    QStringList unusable;
    // Only variables with a value hold an expression to parse, and the variable's name serves as
    // the user in any line about it.
    for (const Reports::Variable& v : t.variables)
        if (v.hasValue)
            refs.expression(Reports::Expression::parse(v.value), v.name);
    for (const Reports::Page& page : t.pages) {
        refs.dataSet(page.dataSetName, page.name);
        referencesOf(page.objects, refs);
        notDrawn(t, page.objects, unusable);
        for (const Reports::Band& band : page.bands) {
            refs.dataSet(band.dataSetName, band.name);
            if (!band.condition.trimmed().isEmpty())
                refs.expression(Reports::Expression::parse(band.condition), band.name);
            referencesOf(band.objects, refs);
            notDrawn(t, band.objects, unusable);
        }
        // Paper size and margins go through mm, so whole millimetres print without decimals.
        out << "Page " << page.name << ": " << mm(page.paperWidth) << " x " << mm(page.paperHeight) << " mm "
            << (page.landscape ? "landscape" : "portrait") << ", margins left " << mm(page.leftMargin) << ", right "
            << mm(page.rightMargin) << ", top " << mm(page.topMargin) << ", bottom " << mm(page.bottomMargin) << " mm"
            << (page.visible ? "" : ", not printed") << '\n';
        if (!page.dataSetName.isEmpty()) {
            out << "  repeated for every record of " << page.dataSetName << '\n';
            dataSets.insert(page.dataSetName);
        }
        QMap<QString, int> counts;
        for (const Reports::Band& band : page.bands) {
            out << "  " << bandKindName(band.kind) << ' ' << band.name << ", height " << mm(band.height) << " px";
            if (!band.dataSetName.isEmpty()) {
                out << ", data set " << band.dataSetName;
                dataSets.insert(band.dataSetName);
            }
            if (band.stretched)
                out << ", stretched";
            if (band.reprintOnNewPage)
                out << ", on every page";
            if (!band.child.isEmpty())
                out << ", child " << band.child;
            if (!band.visible)
                out << ", hidden";
            out << ", " << band.objects.size() << (band.objects.size() == 1 ? " object\n" : " objects\n");
            countObjects(band.objects, counts, dataSets);
            collectDataSets(band.condition, dataSets);
        }
        // Objects placed on the page outside any band are counted too, into the same map as the
        // band objects.
        countObjects(page.objects, counts, dataSets);
        QStringList parts;
        // The counts map is ordered by class name, so the summary lists classes in that order.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            parts << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
        out << "  objects: " << (parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "))) << '\n';
    }

    QStringList variables;
    for (const Reports::Variable& v : t.variables)
        variables << (v.hasValue ? QStringLiteral("%1 = %2").arg(v.name, v.value) : v.name);
    out << "Variables: " << (variables.isEmpty() ? QStringLiteral("none") : variables.join(QStringLiteral(", ")))
        << '\n';

    QStringList declared;
    for (const Reports::DatasetRef& d : t.datasets)
        declared << d.dataSetName;
    out << "Data sets declared: " << (declared.isEmpty() ? QStringLiteral("none") : declared.join(QStringLiteral(", ")))
        << '\n';
    // These are the names gathered by text pattern, sorted ignoring case so the listing has a
    // stable order.
    QStringList referenced(dataSets.cbegin(), dataSets.cend());
    referenced.sort(Qt::CaseInsensitive);
    out << "Data sets referenced: "
        << (referenced.isEmpty() ? QStringLiteral("none") : referenced.join(QStringLiteral(", "))) << '\n';

    // Unlike the pattern list above, this list comes from parsed expressions and bound fields, and
    // it resolves declared aliases against the journal.
    const QStringList missing = refs.missing(t);
    if (missing.isEmpty()) {
        out << "Not in the journal: nothing\n";
    } else {
        out << "Not in the journal:\n";
        for (const QString& line : missing)
            out << "  " << line << '\n';
    }
    if (!unusable.isEmpty()) {
        out << "Not drawn:\n";
        for (const QString& line : unusable)
            out << "  " << line << '\n';
    }
    if (!refs.tooDeep().isEmpty()) {
        out << "Expressions too deep:\n";
        for (const QString& line : refs.tooDeep())
            out << "  " << line << '\n';
    }

    const QStringList notes = report.notes();
    if (notes.isEmpty()) {
        out << "Passed over: nothing\n";
    } else {
        out << "Passed over:\n";
        for (const QString& note : notes)
            out << "  " << note << '\n';
    }
    out.flush();
}

} // namespace ReportCommands
