// Expressions inside memo texts, the number and date formats of the templates, and the rule that turns the
// organisation's texts into report variables: what a reader of the printed act sees.
#include "TestEnvironment.h"
#include "reports/expression/Expression.h"

#include <QTest>

using namespace Reports;

namespace {

// "~" stands for the no-break space the Russian locale groups thousands with.
QString nb(const char* s)
{
    return QString::fromUtf8(s).replace(QLatin1Char('~'), QChar(0x00A0));
}

// Evaluation context with fixed test data: data sets, variables, system names and a fixed clock.
// Every lookup lower-cases the name it gets, so the keys stored in these maps must be lower-case.
class TestContext : public EvalContext
{
public:
    QHash<QString, QHash<QString, QVariant>> dataSets; // lower-case names
    QHash<QString, QString> variables; // lower-case name -> expression
    // Checked before the variables in name(), and the stored Value is returned as it is, with no
    // evaluation.
    QHash<QString, Value> system;
    // now() returns this moment, so rows that read the clock have a fixed expected text: "[Date]
    // [Time]" expects 12.03.2024 14:30:05.
    QDateTime at = QDateTime(QDate(2024, 3, 12), QTime(14, 30, 5));

    QDateTime now() const override { return at; }
    // Both the data set and the field are looked up lower-cased, so "[FRXMAINDBDATASET."patient"]"
    // finds the same entry. A miss on either one defers to the base class.
    Value field(const QString& dataSet, const QString& field) override
    {
        const auto ds = dataSets.constFind(dataSet.toLower());
        if (ds == dataSets.constEnd())
            return EvalContext::field(dataSet, field);
        const auto f = ds->constFind(field.toLower());
        if (f == ds->constEnd())
            return EvalContext::field(dataSet, field);
        return Value::fromVariant(f.value());
    }
    // Returns false for a name it does not know, which the "unknown name" row expects to print as
    // an error marker.
    bool name(const QString& name, Value* out) override
    {
        const QString key = name.toLower();
        if (system.contains(key)) {
            *out = system.value(key);
            return true;
        }
        if (variables.contains(key)) {
            *out = Expression::parseValue(variables.value(key)).evaluate(*this);
            return true;
        }
        return false;
    }
};

// Builds the printed memo: literal parts are copied as they are and each expression is evaluated
// in place. An error becomes a marker at that spot, so "a[1 +]b" prints "a", the marker, then "b".
QString render(const QString& text, EvalContext& ctx)
{
    QString out;
    for (const TextPart& p : splitText(text)) {
        if (!p.isExpression) {
            out += p.literal;
            continue;
        }
        const Value v = p.expression.evaluate(ctx);
        // Values are turned into text with the context's locale, which is where the comma decimal
        // separator in the expected rows comes from.
        out += v.isError() ? errorMarker(v.errorText()) : v.toText(ctx.locale());
    }
    return out;
}

} // namespace

// Data-driven Qt Test cases: each *_data slot fills rows, and the matching slot runs once per row
// against the shared context.
class TestReportExpression : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void memoTexts_data();
    void memoTexts();
    void nestingLimit_data();
    void nestingLimit();
    void displayFormats_data();
    void displayFormats();
    void quoteReportValue_data();
    void quoteReportValue();

private:
    // Filled once in initTestCase and only read by the rows.
    TestContext m_ctx;
};

void TestReportExpression::initTestCase()
{
    TestEnvironment::setUp();
    // The key is lower-case while memos write frxMainDBDataset. Price feeds the unary-minus row,
    // Birthday is a midnight value, and Empty is a null QVariant that prints as nothing.
    m_ctx.dataSets[QStringLiteral("frxmaindbdataset")] = {
        { QStringLiteral("number"), QVariant(qlonglong(15)) },
        { QStringLiteral("patient"), QStringLiteral("Иванов Иван") },
        { QStringLiteral("createdate"), QDateTime(QDate(2024, 1, 5), QTime(9, 7)) },
        { QStringLiteral("birthday"), QDateTime(QDate(1980, 2, 29), QTime(0, 0)) },
        { QStringLiteral("empty"), QVariant() },
        { QStringLiteral("price"), 1234.5 },
    };
    // The key contains a blank, which the "[SQL Mestre."NUMERO"]" row needs.
    m_ctx.dataSets[QStringLiteral("sql mestre")] = { { QStringLiteral("numero"), 7 } };
    // The names keep their '#'. Line# is 3, so in the precedence row 3 mod 2 = 0 is false and 3 =
    // 3 is true, giving "да".
    m_ctx.system = { { QStringLiteral("page#"), Value(2) },
                     { QStringLiteral("totalpages#"), Value(5) },
                     { QStringLiteral("line#"), Value(3) } };
    // Each value is expression text. QuoteReportValue turns plain text into a string literal.
    // SetupLicense contains a line feed and so stays raw text, which reads as no expression and
    // prints itself. LicenseExpression also spans lines but parses, so it is evaluated.
    // BrokenValue is one line that fails to parse.
    m_ctx.variables
        = { { QStringLiteral("setupname"), QuoteReportValue(QStringLiteral("ООО \"Здоровье\" O'Neil")) },
            { QStringLiteral("copies"), QStringLiteral("1 + 1") },
            { QStringLiteral("org"), QStringLiteral("<SetupName>") },
            { QStringLiteral("имя организации"), QStringLiteral("'ЦРБ'") },
            { QStringLiteral("setuplicense"), QuoteReportValue(QStringLiteral("ЛО-62-01-002345\nот 01.02.2020")) },
            { QStringLiteral("windowslicense"), QuoteReportValue(QStringLiteral("ЛО-62\r\nот 2020 [1]")) },
            { QStringLiteral("licenseexpression"), QStringLiteral("'ЛО-1'\n+ ' от 2020'") },
            { QStringLiteral("brokenvalue"), QStringLiteral("'ЛО-1' +") },
            { QStringLiteral("itself"), QStringLiteral("<Itself> + 1") } };
}

void TestReportExpression::memoTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The text arrives as a UTF-8 char pointer because of the Cyrillic; the expected value is
    // already a QString.
    auto row = [](const char* tag, const char* text, const QString& expected) {
        QTest::newRow(tag) << QString::fromUtf8(text) << expected;
    };
    // References
    row("bare field", "[frxMainDBDataset.\"Number\"]", QStringLiteral("15"));
    row("angle field", "Пациент: [<frxMainDBDataset.\"Patient\">]", QStringLiteral("Пациент: Иванов Иван"));
    row("names in any case", "[FRXMAINDBDATASET.\"patient\"]", QStringLiteral("Иванов Иван"));
    row("alias with a blank", "[SQL Mestre.\"NUMERO\"]", QStringLiteral("7"));
    // The angle brackets outside the square brackets are literal text, so the null field leaves
    // just "<>".
    row("null field prints nothing", "<[frxMainDBDataset.\"Empty\"]>", QStringLiteral("<>"));
    row("variable", "[SetupName]", QStringLiteral("ООО \"Здоровье\" O'Neil"));
    row("variable through another", "[Org]", QStringLiteral("ООО \"Здоровье\" O'Neil"));
    row("variable expression", "[<Copies> * 10]", QStringLiteral("20"));
    row("variable name with a blank", "[Имя организации] / [<Имя организации>]", QStringLiteral("ЦРБ / ЦРБ"));
    // A value in lines that reads as no expression is the text itself; one that reads as one is evaluated.
    row("variable in two lines", "Лицензия: [SetupLicense].",
        QStringLiteral("Лицензия: ЛО-62-01-002345\nот 01.02.2020."));
    row("variable in two lines, CR LF", "[<WindowsLicense>]", QStringLiteral("ЛО-62\r\nот 2020 [1]"));
    // 15 characters for the number, 1 for the line feed and 13 for "от 01.02.2020" make 29.
    row("variable in two lines inside an expression", "[Length(SetupLicense)]", QStringLiteral("29"));
    row("expression in two lines", "[LicenseExpression]", QStringLiteral("ЛО-1 от 2020"));
    row("page numbers", "Страница [Page#] из [TotalPages#]", QStringLiteral("Страница 2 из 5"));
    row("date and time", "[Date] [Time]", QStringLiteral("12.03.2024 14:30:05"));
    row("text apostrophes outside", "O'Neil [frxMainDBDataset.\"Number\"]", QStringLiteral("O'Neil 15"));
    row("unclosed bracket is text", "a [b", QStringLiteral("a [b"));
    row("brackets inside a string", "[IIF(<frxMainDBDataset.\"Number\"> = 0, '[нет]', 'есть')]",
        QStringLiteral("есть"));
    // Operators
    row("precedence", "[2 + 3 * 4] [(2 + 3) * 4]", QStringLiteral("14 20"));
    // 7 div 2 is 3 and 7 mod 2 is 1. The result of / is 3.5, printed with the locale's comma.
    row("div mod slash", "[7 div 2] [7 mod 2] [7 / 2]", QStringLiteral("3 1 3,5"));
    row("number plus field", "Акт № [<frxMainDBDataset.\"Number\"> + 1]", QStringLiteral("Акт № 16"));
    row("text plus number", "[<frxMainDBDataset.\"Number\"> + ' шт.']", QStringLiteral("15 шт."));
    row("concatenation", "['Акт ' + '№ ' + IntToStr(<frxMainDBDataset.\"Number\">)]", QStringLiteral("Акт № 15"));
    row("unary minus", "[-<frxMainDBDataset.\"Price\">]", QStringLiteral("-1234,5"));
    row("quote doubled, double quotes", "['O''Neil' + \" \" + \"x\"]", QStringLiteral("O'Neil x"));
    // 'a', then #13 and #10 as two characters, then 'b' join into one 4-character string.
    row("char codes", "[Length('a'#13#10'b')]", QStringLiteral("4"));
    row("comparison and IIF", "[IIF(<frxMainDBDataset.\"Number\"> > 10, 'больше', 'меньше')]",
        QStringLiteral("больше"));
    row("null equals empty text", "[IIF(<frxMainDBDataset.\"Empty\"> = '', 'пусто', 'нет')]", QStringLiteral("пусто"));
    row("text order", "[IIF('abc' < 'abd', 1, 0)][IIF('b' >= 'a', 1, 0)][IIF('a' <> 'a', 1, 0)]",
        QStringLiteral("110"));
    row("and binds before =, so brackets", "[IIF((<Line#> mod 2 = 0) or (<Line#> = 3), 'да', 'нет')]",
        QStringLiteral("да"));
    row("not", "[IIF(not (1 = 2), 'да', 'нет')]", QStringLiteral("да"));
    row("dates compare", "[IIF(<frxMainDBDataset.\"CreateDate\"> > EncodeDate(2024, 1, 1), 'new', 'old')]",
        QStringLiteral("new"));
    // 5 January plus 30 days is 4 February.
    row("date arithmetic", "[FormatDateTime('dd.mm.yyyy', <frxMainDBDataset.\"CreateDate\"> + 30)]",
        QStringLiteral("04.02.2024"));
    // Functions
    row("FormatDateTime", "[FormatDateTime('dd.mm.yyyy hh:mm', <frxMainDBDataset.\"CreateDate\">)]",
        QStringLiteral("05.01.2024 09:07"));
    row("FormatDateTime month name", "[FormatDateTime('d mmmm yyyy г.', <frxMainDBDataset.\"CreateDate\">)]",
        QStringLiteral("5 января 2024 г."));
    // Upper-case letters work too, nn means minutes, '/' prints as '.', and a single H gives 9
    // without a leading zero.
    row("FormatDateTime upper case, nn", "[FormatDateTime('DD/MM/YY H:NN', <frxMainDBDataset.\"CreateDate\">)]",
        QStringLiteral("05.01.24 9:07"));
    row("FormatDateTime of null", "[FormatDateTime('dd.mm.yyyy', <frxMainDBDataset.\"Empty\">)]", QString());
    row("FormatFloat fixed", "[FormatFloat('0.00', 1234.5)]", QStringLiteral("1234,50"));
    // A comma anywhere in the pattern turns on grouping, which uses no-break spaces.
    row("FormatFloat grouped", "[FormatFloat(',0.00', 1234567.891)]", nb("1~234~567,89"));
    // With no mandatory integer digit, 0.5 prints without its leading zero.
    row("FormatFloat no integer digit", "[FormatFloat('#.##', 0.5)]", QStringLiteral(",5"));
    // Two mandatory places give 1,20. The optional third place keeps 1.2345 as 1,235 after
    // rounding.
    row("FormatFloat optional decimals", "[FormatFloat('0.00#', 1.2)] [FormatFloat('0.00#', 1.2345)]",
        QStringLiteral("1,20 1,235"));
    row("FormatFloat spaced places", "[FormatFloat(\"### ### ###.##\", 1234.5)]", QStringLiteral("1 234,5"));
    // Sections split by ';' are for positive, negative and zero values; zero takes the third
    // section, a single space.
    row("FormatFloat zero section", "<[FormatFloat(',0.00; -,0.00; ', 0)]>", QStringLiteral("< >"));
    // The negative section brings its own leading space and minus, so the result has exactly one
    // minus.
    row("FormatFloat negative section", "[FormatFloat(',0.00; -,0.00; ', -1234.5)]", nb(" -1~234,50"));
    // 2.5 rounds to 3, and 0.04 at one place becomes 0,0.
    row("FormatFloat rounds half away", "[FormatFloat('0', 2.5)] [FormatFloat('0.0', 0.04)]", QStringLiteral("3 0,0"));
    row("FormatFloat literal suffix", "[FormatFloat('0.00 руб.', 5)]", QStringLiteral("5,00 руб."));
    // -0.001 rounds to zero and prints with no minus.
    row("FormatFloat tiny negative", "[FormatFloat('0.00', -0.001)]", QStringLiteral("0,00"));
    // Copy counts from 1: three characters from position 2 of "Иванов Иван" give "ван". A start
    // past the end gives empty text, leaving only the space between.
    row("Copy", "[Copy(<frxMainDBDataset.\"Patient\">, 2, 3)] [Copy('abc', 5, 1)]", QStringLiteral("ван "));
    row("Trim Upper Lower", "<[Trim('  a b  ')]> [UpperCase('иван')] [LowerCase('ИВАН')]",
        QStringLiteral("<a b> ИВАН иван"));
    row("IntToStr Length", "[IntToStr(42)] [Length('Акт')] [Length(<frxMainDBDataset.\"Empty\">)]",
        QStringLiteral("42 3 0"));
    row("function names in any case", "[iif(TRUE, 'y', 'n')][formatfloat('0', 1)]", QStringLiteral("y1"));
    // Failures print a marker in the memo and the rest of the text stays.
    row("unknown function", "Итого: [SummaToText(5)] руб.",
        QStringLiteral("Итого: {ERROR: unknown function SummaToText} руб."));
    row("unknown name", "[NoSuchVariable]", QStringLiteral("{ERROR: unknown name NoSuchVariable}"));
    row("unknown field", "[frxMainDBDataset.\"Nope\"]",
        QStringLiteral("{ERROR: unknown field frxMainDBDataset.\"Nope\"}"));
    // The marker quotes the expression's source in brackets.
    row("syntax error", "a[1 +]b", QStringLiteral("a{ERROR: expression ends too early in [1 +]}b"));
    // A one-line value that fails to parse is not taken as plain text; its syntax error is shown.
    row("variable in one line that reads as no expression", "[BrokenValue]",
        QStringLiteral("{ERROR: expression ends too early in ['ЛО-1' +]}"));
    row("division by zero", "[1 / 0]", QStringLiteral("{ERROR: division by zero}"));
    row("wrong argument count", "[Trim('a', 'b')]", QStringLiteral("{ERROR: Trim takes 1 argument(s), 2 given}"));
    row("text is not a number", "[FormatFloat('0', 'abc')]",
        QStringLiteral("{ERROR: FormatFloat: \"abc\" is not a number}"));
}

void TestReportExpression::memoTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(render(text, m_ctx), expected);
}

// The rows are built around MaxExpressionDepth: sums, brackets, signs and calls at the limit and
// one step past it. Each refused row expects the marker that names the expression.
void TestReportExpression::nestingLimit_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    const int limit = MaxExpressionDepth;
    auto sum = [](int terms) {
        QStringList ones;
        for (int i = 0; i < terms; ++i)
            ones << QStringLiteral("1");
        return ones.join(QLatin1Char('+'));
    };
    auto bracketed = [](int levels) {
        return QString(levels, QLatin1Char('(')) + QStringLiteral("7") + QString(levels, QLatin1Char(')'));
    };
    const QString tooDeep = QStringLiteral("expression nested deeper than %1 levels").arg(limit);
    // A refused expression is named by its first 60 characters.
    auto refused = [&](const QString& e) {
        // Only the first 60 characters are kept, and the ellipsis is appended whatever the length.
        return errorMarker(tooDeep + QStringLiteral(" in [%1]").arg(e.left(60) + QChar(0x2026)));
    };
    // limit terms still evaluate, giving limit, while limit + 1 terms are refused.
    QTest::newRow("sum at the limit") << sum(limit) << QString::number(limit);
    QTest::newRow("sum past the limit") << sum(limit + 1) << refused(sum(limit + 1));
    QTest::newRow("sum of 20000 terms") << sum(20000) << refused(sum(20000));
    // limit - 1 bracket pairs evaluate; limit pairs are refused.
    QTest::newRow("brackets at the limit") << bracketed(limit - 1) << QStringLiteral("7");
    QTest::newRow("brackets past the limit") << bracketed(limit) << refused(bracketed(limit));
    QTest::newRow("20000 brackets") << bracketed(20000) << refused(bracketed(20000));
    QTest::newRow("signs at the limit") << QString(limit - 1, QLatin1Char('-')) + QStringLiteral("7")
                                        << QStringLiteral("-7");
    QTest::newRow("signs past the limit") << QString(limit, QLatin1Char('-')) + QStringLiteral("7")
                                          << refused(QString(limit, QLatin1Char('-')) + QStringLiteral("7"));
    QTest::newRow("calls past the limit")
        << QStringLiteral("Trim(").repeated(limit) + QStringLiteral("'a'") + QString(limit, QLatin1Char(')'))
        << refused(QStringLiteral("Trim(").repeated(limit) + QStringLiteral("'a'") + QString(limit, QLatin1Char(')')));
    // A variable that names itself goes deeper at each step while it is evaluated.
    QTest::newRow("variable naming itself") << QStringLiteral("<Itself>") << errorMarker(tooDeep);
}

// However deep an expression nests, the memo prints its value or an error marker, and the program goes on.
void TestReportExpression::nestingLimit()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    // Brackets make render treat the whole text as a single expression.
    QCOMPARE(render(QStringLiteral("[") + expression + QStringLiteral("]"), m_ctx), expected);
    // isTooDeep must hold exactly for the rows refused at parse time, that is the markers carrying
    // " in [". The self-naming variable parses shallowly.
    QCOMPARE(Expression::parse(expression).isTooDeep(), expected.contains(QLatin1String(" in [")));
}

void TestReportExpression::displayFormats_data()
{
    QTest::addColumn<QVariant>("value");
    // The kind is stored as an int column and cast back to DisplayFormat::Kind in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("hideZeros");
    QTest::addColumn<QString>("expected");
    const int numeric = int(DisplayFormat::Kind::Numeric);
    const int date = int(DisplayFormat::Kind::DateTime);
    const QDateTime created(QDate(2024, 1, 5), QTime(9, 7));
    // %n groups thousands with no-break spaces; %f below prints 1234,50 without grouping.
    QTest::newRow("%2.2n groups") << QVariant(1234.5) << numeric << QStringLiteral("%2.2n") << false << nb("1~234,50");
    QTest::newRow("%2.2f") << QVariant(1234.5) << numeric << QStringLiteral("%2.2f") << false
                           << QStringLiteral("1234,50");
    QTest::newRow("%g") << QVariant(5) << numeric << QStringLiteral("%g") << false << QStringLiteral("5");
    QTest::newRow("%1.0f rounds") << QVariant(2.5) << numeric << QStringLiteral("%1.0f") << false
                                  << QStringLiteral("3");
    // %% prints a single percent sign. Rows whose format contains it are left out of the
    // point-separator pass.
    QTest::newRow("literal percent") << QVariant(12.5) << numeric << QStringLiteral("%2.1n%%") << false
                                     << QStringLiteral("12,5%");
    QTest::newRow("FormatFloat pattern") << QVariant(1234.5) << numeric << QStringLiteral(",0.###") << false
                                         << nb("1~234,5");
    // hideZeros blanks a zero under a numeric format and under the text kind alike. A text value
    // under a numeric format still prints as it is.
    QTest::newRow("hide zeros formatted") << QVariant(0.0) << numeric << QStringLiteral("%2.2n") << true << QString();
    QTest::newRow("hide zeros plain") << QVariant(0) << int(DisplayFormat::Kind::Text) << QString() << true
                                      << QString();
    QTest::newRow("zero shown") << QVariant(0) << numeric << QStringLiteral("%2.2n") << false << QStringLiteral("0,00");
    QTest::newRow("text under a number format")
        << QVariant(QStringLiteral("нет")) << numeric << QStringLiteral("%2.2n") << true << QStringLiteral("нет");
    QTest::newRow("date") << QVariant(created) << date << QStringLiteral("dd.mm.yyyy") << false
                          << QStringLiteral("05.01.2024");
    QTest::newRow("long date") << QVariant(created) << date << QStringLiteral("dd mmmm yyyy") << false
                               << QStringLiteral("05 января 2024");
    QTest::newRow("time") << QVariant(created) << date << QStringLiteral("hh:mm") << false << QStringLiteral("09:07");
    // With no format a date-time prints its date and H:mm:ss time, but a midnight value prints
    // only the date.
    QTest::newRow("date without format") << QVariant(created) << int(DisplayFormat::Kind::Text) << QString() << false
                                         << QStringLiteral("05.01.2024 9:07:00");
    QTest::newRow("midnight prints the date")
        << QVariant(QDateTime(QDate(1980, 2, 29), QTime(0, 0))) << int(DisplayFormat::Kind::Text) << QString() << false
        << QStringLiteral("29.02.1980");
    // The two texts are for false and true, so true picks "Да".
    QTest::newRow("boolean") << QVariant(true) << int(DisplayFormat::Kind::Boolean) << QStringLiteral("Нет,Да") << false
                             << QStringLiteral("Да");
}

void TestReportExpression::displayFormats()
{
    QFETCH(QVariant, value);
    QFETCH(int, kind);
    QFETCH(QString, format);
    QFETCH(bool, hideZeros);
    QFETCH(QString, expected);
    DisplayFormat f;
    f.kind = DisplayFormat::Kind(kind);
    f.formatStr = format;
    QCOMPARE(formatForDisplay(Value::fromVariant(value), f, hideZeros), expected);
    // Numeric rows are checked a second time with "." as the decimal separator, expecting each
    // comma to become a point while the group spaces stay.
    if (f.kind == DisplayFormat::Kind::Numeric && !format.contains(QLatin1String("%%"))) {
        f.decimalSeparator = QStringLiteral(".");
        QCOMPARE(formatForDisplay(Value::fromVariant(value), f, hideZeros),
                 QString(expected).replace(QLatin1Char(','), QLatin1Char('.')));
    }
}

void TestReportExpression::quoteReportValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    // A value is wrapped in apostrophes with inner apostrophes doubled. Text with only a carriage
    // return is quoted too, but text with a line feed comes back unchanged.
    QTest::newRow("apostrophe") << QStringLiteral("O'Neil") << QStringLiteral("'O''Neil'");
    QTest::newRow("empty") << QString() << QStringLiteral("''");
    QTest::newRow("brackets and quotes") << QStringLiteral("ООО \"Мед\" [лиц. № 1] <a>")
                                         << QStringLiteral("'ООО \"Мед\" [лиц. № 1] <a>'");
    QTest::newRow("carriage return only") << QStringLiteral("a\rb") << QStringLiteral("'a\rb'");
    QTest::newRow("line feed: unchanged")
        << QStringLiteral("Лицензия\r\nот 2020") << QStringLiteral("Лицензия\r\nот 2020");
}

void TestReportExpression::quoteReportValue()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(QuoteReportValue(text), quoted);
    // The engine evaluates a variable's value: a quoted value, and a text in lines that reads as no
    // expression, give back exactly the text.
    const Value v = Expression::parseValue(quoted).evaluate(m_ctx);
    QCOMPARE(v.toText(), text);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestReportExpression)
#include "tst_reportexpression.moc"
