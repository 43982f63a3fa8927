#pragma once

#include "db/SetupRow.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

struct AppContext;
class DirectoryModel;
class Printers;
class QComboBox;
class QModelIndex;
class QTableView;
class ResultSet;
class TMedicInfoForm;
struct MedicInfo;
class TResultsForm;

namespace Ui {
class TSetupForm;
}

// "Параметры программы": the settings row, the medical staff and the standard conclusions. Made once when
// the database opened and reused. One opening is all or nothing: the window keeps every change, the
// directories' included, in memory and writes them in one short transaction at "Сохранить"; closing
// without saving writes nothing. No lock is held while the user edits.
class TSetupForm : public QDialog
{
    Q_OBJECT
public:
    // printers: the system's printers when null.
    explicit TSetupForm(AppContext& ctx, QWidget* parent = nullptr, const Printers* printers = nullptr);
    ~TSetupForm() override;

    // One opening, shown modally. True when the window was closed through "Сохранить". Throws DbError
    // when the window cannot be opened.
    bool execute();

    bool changed() const { return m_changed; }
    int defaultMedic() const { return m_defaultMedic; } // DefaultMedic
    ResultSet& medics() { return *m_medics; }
    ResultSet& results() { return *m_results; }
    TMedicInfoForm* medicInfoForm() const { return m_medicInfo; }
    TResultsForm* resultsForm() const { return m_resultsInfo; }

    // FormCloseQuery, for every way of closing; then FormDeactivate.
    void done(int result) override;

    // Routines of the directory tabs.
    void UpdateSaveButton();
    void UpdateMedicButtons();
    void UpdateResultButtons();
    void CheckDefaultMedic();

    // The handlers, also for tests.
    void NewMedicSpeedButtonClick();
    void EditMedic(); // MedicsDBGridEhDblClick on a data cell, Enter in the grid
    void DeleteMedicSpeedButtonClick();
    void DefaultMedicSpeedButtonClick();
    void NewResultSpeedButtonClick();
    void EditResult(); // ResultsDBGridEhDblClick on a data cell, Enter in the grid
    void DeleteResultSpeedButtonClick();
    void ReportViewSpeedButtonClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void open(); // FormActivate
    void closeSets(); // FormDeactivate
    void finishOpening();
    void SaveAll();
    void rollbackSave();
    void postStep(ResultSet& rows);
    void postMedic(const MedicInfo& medic);
    void postResult();
    void LoadSetup();
    void StoreSetup(qint64 defaultMedic);
    void FillReportNames();
    void FillPrinters(int storedIndex);
    void FillComPorts(QComboBox* list, const QString& stored);
    void ChangeSetupValue();
    void SaveButtonClick();
    void directoryChanged();
    void setupGrid(QTableView* grid, DirectoryModel* model, ResultSet* set);
    static void showCurrent(QTableView* grid, const ResultSet& set);
    static void fitColumns(QTableView* grid);

    AppContext& m_ctx;
    std::unique_ptr<Ui::TSetupForm> m_ui;
    const Printers* m_printers;
    std::unique_ptr<Printers> m_systemPrinters;
    ResultSet* m_medics;
    ResultSet* m_results;
    ResultSet* m_sample;
    DirectoryModel* m_medicsModel;
    DirectoryModel* m_resultsModel;
    TMedicInfoForm* m_medicInfo;
    TResultsForm* m_resultsInfo;
    bool m_opened = false; // inside an opening
    bool m_changed = false;
    bool m_loading = false; // values put into the controls by the window itself do not count as edits
    int m_defaultMedic = -1;
    SetupRow m_loadedRow; // the settings row as the opening read it, checked again at the save
    QString m_loadedActNumber; // ActNumberEdit as loaded: the counter is written back only when edited
};
