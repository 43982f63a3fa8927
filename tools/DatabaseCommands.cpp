#include "DatabaseCommands.h"

#include "DemoData.h"
#include "JournalWriter.h"

#include "db/Database.h"
#include "db/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace DatabaseCommands {

namespace {

// Makes the file and runs fill inside one transaction; anything that fails removes the file again.
void createAndFill(const QString& path, const std::function<void(Database&)>& fill)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        throw CommandError(
            QStringLiteral("%1 already exists; it is left as it is").arg(QDir::toNativeSeparators(path)));
    if (!info.absoluteDir().exists())
        throw CommandError(
            QStringLiteral("the folder %1 does not exist").arg(QDir::toNativeSeparators(info.absolutePath())));

    Database db(QStringLiteral("zelkavo-admin"));
    db.createSqlite(path);
    try {
        db.beginTransaction();
        fill(db);
        db.commit();
    } catch (...) {
        if (db.inTransaction()) {
            try {
                db.rollback();
            } catch (const DbError&) {
                // The file goes anyway.
            }
        }
        db.close();
        QFile::remove(path);
        throw;
    }
    db.close();
}

void addConclusionsAndSamples(JournalWriter& writer)
{
    for (const DemoData::Conclusion& c : DemoData::standardConclusions())
        writer.addConclusion(c);
    for (const DemoData::Act& act : DemoData::sampleActs())
        writer.addSample(act);
}

} // namespace

void init(const QString& path)
{
    createAndFill(path, [](Database& db) {
        JournalWriter writer(db);
        writer.addSetup(SetupRow());
        addConclusionsAndSamples(writer);
    });
}

void demo(const QString& path, const DemoOptions& options)
{
    createAndFill(path, [&options](Database& db) {
        JournalWriter writer(db);
        const DemoData::Organisation organisation = DemoData::demoOrganisation();
        const QVector<DemoData::Medic> staff = DemoData::demoStaff(options.today);

        qint64 firstMedic = -1;
        for (const DemoData::Medic& medic : staff) {
            const qint64 id = writer.addMedic(medic);
            if (firstMedic < 0)
                firstMedic = id;
        }
        addConclusionsAndSamples(writer);

        DemoData::ActGenerator generator(options.seed, options.today, organisation.place, staff);
        const QVector<QDateTime> dates = generator.createDates(options.acts);
        int number = 1;
        const int step = std::max(1, options.acts / 20);
        for (int i = 0; i < dates.size(); ++i) {
            if (i > 0)
                number = generator.nextNumber(number);
            writer.addAct(generator.make(number, dates.at(i)));
            if (options.progress && ((i + 1) % step == 0 || i + 1 == dates.size()))
                options.progress(i + 1, int(dates.size()));
        }

        SetupRow setup;
        setup.actNumber = dates.isEmpty() ? 1 : generator.nextNumber(number);
        setup.name = organisation.name;
        setup.place = organisation.place;
        setup.address = organisation.address;
        setup.license = organisation.license;
        setup.afterSave = 2;
        setup.autoFloatTime = 15;
        setup.copies = 2;
        setup.printProperty = true;
        setup.defaultMedic = int(firstMedic);
        writer.addSetup(setup);
    });
}

} // namespace DatabaseCommands
